/*
 * Moves real files to the trash and checks both halves of the result: the item under files/ and
 * its record under info/. MoveToTrash returns the two paths, or an error and a reason. ReadRecord
 * parses the record, and Restore follows it back to the original place, which shows that the
 * record alone is enough to undo the move. Most tests use the home trash in the fixture's
 * temporary folder, and one uses the trash at the top of /dev/shm. Permanent deletion is checked
 * at the end.
 */
#include "platform/system/Trash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "platform/base/Errors.h"
#include "platform/system/PercentEncoding.h"
#include "tests/support/Commands.h"
#include "tests/support/Env.h"
#include "tests/support/Files.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"
#include "tests/support/TrashHome.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadFileText;
using test_support::ScopedEnv;
using test_support::TempDir;
using test_support::WriteFileText;

// The keys of a trash record, after checking its group line.
std::map<std::string, std::string> ReadRecord(const std::string& path) {
    // The group line has to come first and is read apart from the keys. A missing key is noticed
    // later, when at() throws and fails the test.
    std::istringstream lines(ReadFileText(path));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "[Trash Info]");
    std::map<std::string, std::string> keys;
    while (std::getline(lines, line)) {
        // Only the first equals sign divides the line, so a value may hold more of them. Lines
        // without one are skipped.
        const size_t equals = line.find('=');
        if (equals != std::string::npos) keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return keys;
}

// Restores an item as a file manager does: the record's decoded path, relative to `top` when not absolute.
void Restore(const platform::TrashOutcome& outcome, const std::string& top = "") {
    const auto keys = ReadRecord(outcome.infoPath);
    const auto original = platform::PercentDecode(keys.at("Path"));
    // The assertion leaves only this helper, so the test goes on and fails again when it looks for
    // the restored file.
    ASSERT_TRUE(original.has_value());
    const std::string target = original->front() == '/' ? *original : top + "/" + *original;
    // A rename works only within one file system, which holds here because an item is trashed on
    // the one it came from. The record goes last, so a failed rename keeps the way back.
    fs::rename(outcome.trashedPath, target);
    fs::remove(outcome.infoPath);
}

using TrashTest = test_support::TrashHomeTest;

TEST(PercentEncodingTest, EncodesEverythingButPlainPathCharacters) {
    const std::string path = "/home/ann/My Photos/100%/été #1;$(x)?.jpg";
    // Slashes stay as they are, so the path keeps its structure. Other characters are encoded byte
    // by byte: "é" is two bytes in UTF-8 and becomes %C3%A9, and the percent sign itself becomes
    // %25.
    EXPECT_EQ(platform::PercentEncodePath(path),
              "/home/ann/My%20Photos/100%25/%C3%A9t%C3%A9%20%231%3B%24%28x%29%3F.jpg");
    EXPECT_EQ(platform::PercentDecode(platform::PercentEncodePath(path)), std::optional(path));
    // An escape needs two hex digits after the percent sign. One that is cut short or holds other
    // characters makes the whole text invalid, and no partly decoded text is returned.
    EXPECT_EQ(platform::PercentDecode("a%2"), std::nullopt);
    EXPECT_EQ(platform::PercentDecode("a%zz"), std::nullopt);
    EXPECT_EQ(platform::PercentDecode("%"), std::nullopt);
}

TEST_F(TrashTest, FileGoesToTheHomeTrashWithARecordThatRestoresIt) {
    const std::string original = dir_ / "My Photos/été 1.jpg";
    fs::create_directories(dir_ / "My Photos");
    WriteFileText(original, "picture");
    const auto outcome = platform::MoveToTrash(original);
    ASSERT_TRUE(outcome.moved) << outcome.reason;
    EXPECT_FALSE(fs::exists(original));
    // Only the path inside the record is encoded. The names in files/ and info/ keep their spaces
    // and accents, and the record's name is the item's name with .trashinfo added.
    EXPECT_EQ(outcome.trashedPath, trash_ + "/files/été 1.jpg");
    EXPECT_EQ(outcome.infoPath, trash_ + "/info/été 1.jpg.trashinfo");
    EXPECT_EQ(ReadFileText(outcome.trashedPath), "picture");
    const auto keys = ReadRecord(outcome.infoPath);
    EXPECT_EQ(platform::PercentDecode(keys.at("Path")), std::optional(original));
    // DeletionDate is local time as YYYY-MM-DDThh:mm:ss.
    ASSERT_EQ(keys.at("DeletionDate").size(), 19u);
    EXPECT_EQ(keys.at("DeletionDate")[10], 'T');
    struct stat info {};
    ASSERT_EQ(stat(trash_.c_str(), &info), 0);
    // The trash folder is open to its owner alone, since its records and files show what the user
    // deleted.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    Restore(outcome);
    EXPECT_EQ(ReadFileText(original), "picture");
}

TEST_F(TrashTest, FolderGoesWholeAndRelativePathsBecomeAbsolute) {
    fs::create_directories(dir_ / "album/inner");
    WriteFileText(dir_ / "album/inner/a.png", "a");
    const fs::path before = fs::current_path();
    // The path is given relative to the current folder and with a slash at its end, and the record
    // must hold the absolute path without that slash. The old folder is restored before the
    // assertions, so that a failure cannot leave later tests in a folder that is about to be
    // deleted.
    fs::current_path(dir_.Path());
    const auto outcome = platform::MoveToTrash("album/");
    fs::current_path(before);
    ASSERT_TRUE(outcome.moved) << outcome.reason;
    EXPECT_FALSE(fs::exists(dir_ / "album"));
    EXPECT_EQ(ReadFileText(trash_ + "/files/album/inner/a.png"), "a");
    // A folder has a single record for everything inside it, and its path is that of the folder
    // itself.
    EXPECT_EQ(platform::PercentDecode(ReadRecord(outcome.infoPath).at("Path")),
              std::optional(dir_ / "album"));
    Restore(outcome);
    EXPECT_EQ(ReadFileText(dir_ / "album/inner/a.png"), "a");
}

TEST_F(TrashTest, NameClashesGetFreeNames) {
    struct Case {
        std::string name;
        std::string second, third;
    };
    // The number goes in front of the extension, as in photo.2.jpg, and at the end when there is
    // none. The leading dot of .hidden does not start an extension, so the result is .hidden.2.
    // Counting begins at 2, as the first item keeps its plain name.
    for (const Case& c : {Case{"photo.jpg", "photo.2.jpg", "photo.3.jpg"},
                          Case{"notes", "notes.2", "notes.3"}, Case{".hidden", ".hidden.2", ".hidden.3"}}) {
        std::vector<std::string> names;
        for (int i = 0; i < 3; ++i) {
            // Three folders supply items with the same name, so the records differ in their paths
            // although the names clash.
            fs::create_directories(dir_ / ("from" + std::to_string(i)));
            const std::string path = dir_ / ("from" + std::to_string(i) + "/" + c.name);
            WriteFileText(path, std::to_string(i));
            const auto outcome = platform::MoveToTrash(path);
            ASSERT_TRUE(outcome.moved) << outcome.reason;
            names.push_back(fs::path(outcome.trashedPath).filename().string());
            EXPECT_EQ(platform::PercentDecode(ReadRecord(outcome.infoPath).at("Path")), std::optional(path));
        }
        EXPECT_EQ(names, (std::vector<std::string>{c.name, c.second, c.third}));
        // Each file holds its own index, so "2" shows that the third item landed under the third
        // name and was not mixed up with an earlier one.
        EXPECT_EQ(ReadFileText(trash_ + "/files/" + c.third), "2");
    }
    // An item left in files/ without its record is not overwritten either.
    WriteFileText(trash_ + "/files/orphan.txt", "old");
    WriteFileText(dir_ / "orphan.txt", "new");
    const auto outcome = platform::MoveToTrash(dir_ / "orphan.txt");
    ASSERT_TRUE(outcome.moved);
    EXPECT_EQ(outcome.trashedPath, trash_ + "/files/orphan.2.txt");
    EXPECT_EQ(ReadFileText(trash_ + "/files/orphan.txt"), "old");
    // The name is free in info/ but taken in files/. Whatever was tried for it, no record may
    // remain, or it would claim the old orphan as the new file.
    EXPECT_FALSE(fs::exists(trash_ + "/info/orphan.txt.trashinfo"));
}

// GLib's own trash (`gio trash`) and ours share one home trash: each reads the other's records and neither
// takes a name the other holds.
TEST_F(TrashTest, SharesTheHomeTrashWithGio) {
    // Without gio the test fails and is not skipped, so a machine that lacks it cannot pass by
    // accident.
    ASSERT_TRUE(test_support::HaveProgram("gio")) << "gio (libglib2.0-bin) is needed";
    // The name mixes a space, a percent sign, an accent and brackets, so both sides have to agree
    // on the encoding as well as on the layout.
    const std::string name = "x y #%;é (1).jpg";
    fs::create_directories(dir_ / "gio");
    WriteFileText(dir_ / ("gio/" + name), "by gio");
    ASSERT_TRUE(test_support::RunQuiet("gio trash " + test_support::Quote(dir_ / ("gio/" + name))));
    const auto gioRecord = ReadRecord(trash_ + "/info/" + name + ".trashinfo");
    EXPECT_EQ(platform::PercentDecode(gioRecord.at("Path")), std::optional(dir_ / ("gio/" + name)));

    WriteFileText(dir_ / name, "by us");
    const auto outcome = platform::MoveToTrash(dir_ / name);
    ASSERT_TRUE(outcome.moved) << outcome.reason;
    // gio holds the plain name already, so ours gets the number in front of the extension, after
    // the "(1)" that belongs to the name.
    EXPECT_EQ(outcome.trashedPath, trash_ + "/files/x y #%;é (1).2.jpg");
    EXPECT_EQ(ReadFileText(trash_ + "/files/" + name), "by gio");
    // Both records carry the deletion date in the same form.
    EXPECT_EQ(ReadRecord(outcome.infoPath).at("DeletionDate").size(), gioRecord.at("DeletionDate").size());
}

TEST_F(TrashTest, SymbolicLinkGoesItselfNotItsTarget) {
    WriteFileText(dir_ / "target.txt", "kept");
    // The link holds an absolute path, so it still points at the target after the move. is_symlink
    // looks at the trashed item itself and does not follow it.
    fs::create_symlink(dir_ / "target.txt", dir_ / "link.txt");
    const auto outcome = platform::MoveToTrash(dir_ / "link.txt");
    ASSERT_TRUE(outcome.moved);
    EXPECT_TRUE(fs::is_symlink(outcome.trashedPath));
    EXPECT_EQ(ReadFileText(dir_ / "target.txt"), "kept");
}

TEST_F(TrashTest, ItemReachedThroughALinkedFolderIsRecordedAtItsRealPlace) {
    fs::create_directories(dir_ / "real");
    fs::create_directory_symlink(dir_ / "real", dir_ / "linked");
    WriteFileText(dir_ / "real/a.jpg", "a");
    const auto outcome = platform::MoveToTrash(dir_ / "linked/a.jpg");
    ASSERT_TRUE(outcome.moved) << outcome.reason;
    // Links are resolved in the folder part of the path only. The last part is kept as given, or
    // the link in the test above could not have been trashed itself. Here linked/a.jpg is recorded
    // as real/a.jpg, which stays right even if the link is removed later.
    EXPECT_EQ(platform::PercentDecode(ReadRecord(outcome.infoPath).at("Path")),
              std::optional(dir_ / "real/a.jpg"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "linked"));
}

TEST_F(TrashTest, MissingPathFailsAndTouchesNothing) {
    const auto outcome = platform::MoveToTrash(dir_ / "missing.jpg");
    EXPECT_FALSE(outcome.moved);
    EXPECT_EQ(outcome.error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The error is given twice, in the outcome and as the thread's last error, for callers that
    // follow the Windows habit.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // An empty path and the root folder name nothing that could be moved, so both are refused.
    EXPECT_FALSE(platform::MoveToTrash("").moved);
    EXPECT_FALSE(platform::MoveToTrash("/").moved);
}

TEST_F(TrashTest, HomeTrashThatCannotBeMadeFailsAndKeepsTheFile) {
    // The data folder is a file: no home trash can exist, and the item is on the same file system as the
    // place the home trash would be, so there is no other trash to use.
    WriteFileText(dir_ / "data", "not a folder");
    WriteFileText(dir_ / "keep.jpg", "keep");
    const auto outcome = platform::MoveToTrash(dir_ / "keep.jpg");
    EXPECT_FALSE(outcome.moved);
    // The reason is text meant for people, and a failure must not leave it empty.
    EXPECT_FALSE(outcome.reason.empty());
    EXPECT_EQ(ReadFileText(dir_ / "keep.jpg"), "keep");
}

// An item on another file system (/dev/shm is a tmpfs) goes to that file system's top-directory trash with a
// record relative to the top folder; when that trash cannot be made the item stays. One test, as both
// cases share /dev/shm/.Trash-$uid.
TEST_F(TrashTest, OtherFileSystemUsesItsTopDirectoryTrashOrFails) {
    struct stat shm {
    }, tmp{};
    ASSERT_EQ(stat("/dev/shm", &shm), 0) << "the test needs /dev/shm";
    ASSERT_EQ(stat(dir_.Path().c_str(), &tmp), 0);
    // If both folders were on one file system, the item would go to the home trash and the test
    // would prove nothing.
    ASSERT_NE(shm.st_dev, tmp.st_dev)
        << "the test needs /dev/shm on another file system than " << dir_.Path();
    const std::string topTrash = "/dev/shm/.Trash-" + std::to_string(getuid());
    // The trash in /dev/shm is shared with the user's real session. Its state is noted before the
    // first move, because that move creates it when it is missing.
    const bool hadTopTrash = fs::exists(topTrash);
    // mkdtemp replaces the six X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/dev/shm/vistrelle-trash-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    WriteFileText(folder + "/clip.mp4", "clip");

    const auto outcome = platform::MoveToTrash(folder + "/clip.mp4");
    ASSERT_TRUE(outcome.moved) << outcome.reason;
    // The item lies at <top trash>/files/clip.mp4, so two steps up give the trash folder itself.
    EXPECT_EQ(fs::path(outcome.trashedPath).parent_path().parent_path().string(), topTrash);
    const std::string recorded = ReadRecord(outcome.infoPath).at("Path");
    // The record starts below /dev/shm, as in "vistrelle-trash-XXXXXX/clip.mp4" with the X
    // characters filled in. Such a record still holds when the file system is mounted somewhere
    // else.
    EXPECT_EQ(platform::PercentDecode(recorded),
              std::optional(fs::path(folder).filename().string() + "/clip.mp4"));
    // The relative path has to be joined to the top folder again, which is what the second
    // argument is for.
    Restore(outcome, "/dev/shm");
    EXPECT_EQ(ReadFileText(folder + "/clip.mp4"), "clip");

    // This part deletes the whole top trash, so it runs only when the test itself brought it into
    // being. A trash that was there before may hold the user's files.
    if (!hadTopTrash) {
        // A file where the top-directory trash would be: no trash at all, and the item stays.
        fs::remove_all(topTrash);
        WriteFileText(topTrash, "in the way");
        const auto refused = platform::MoveToTrash(folder + "/clip.mp4");
        EXPECT_FALSE(refused.moved);
        // The home trash is no way out here: a rename cannot cross file systems, so the move is
        // refused with that error, and the reason names the place.
        EXPECT_EQ(refused.error, static_cast<DWORD>(ERROR_NOT_SAME_DEVICE));
        EXPECT_NE(refused.reason.find("/dev/shm"), std::string::npos) << refused.reason;
        EXPECT_EQ(ReadFileText(folder + "/clip.mp4"), "clip");
        // The blocking file is removed again, or later moves from /dev/shm would fail too.
        fs::remove(topTrash);
    }
    fs::remove_all(folder);
}

TEST_F(TrashTest, PermanentDeleteRemovesFilesFoldersAndLinksOnly) {
    fs::create_directories(dir_ / "gone/deep/deeper");
    WriteFileText(dir_ / "gone/deep/deeper/x", "x");
    WriteFileText(dir_ / "outside.txt", "outside");
    // The link lies inside the folder and points to a file outside it. Deleting must remove the
    // link itself and not follow it, so outside.txt has to survive.
    fs::create_symlink(dir_ / "outside.txt", dir_ / "gone/link");
    EXPECT_TRUE(platform::DeletePermanently(dir_ / "gone"));
    EXPECT_FALSE(fs::exists(dir_ / "gone"));
    EXPECT_EQ(ReadFileText(dir_ / "outside.txt"), "outside");
    EXPECT_TRUE(platform::DeletePermanently(dir_ / "outside.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "outside.txt"));
    // The trash folder was never made, which shows that nothing passed through it on the way.
    EXPECT_FALSE(fs::exists(trash_));
}

}  // namespace
