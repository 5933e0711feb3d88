// Replacing a file through a temporary sibling: the content, mode and owner carried over, and the old file
// byte for byte when anything fails, with no temporary left behind.
#include "platform/base/ReplaceFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "platform/base/tests/TestSupport.h"
#include "tests/support/FileSizeLimit.h"

namespace {

using platform::ReplaceFile;
using platform::ReplacementSink;
using platform::testing::ReadText;
using platform::testing::TempDir;
using platform::testing::WriteText;
using test_support::FileSizeLimit;

// Gives bare names of what lies directly in the folder, without "." and "..". Tests compare the
// whole set, so a leftover temporary shows up whatever it is called and in whatever order the
// folder is listed.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The mask drops the file type but keeps the set-id and sticky bits, so 02755 compares as 02755.
// Links are followed, giving the mode of the target.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The umask can only be read by setting it, so it is zero for a moment and then put back. It
// belongs to the whole process: a file created by another thread in between would get too wide a
// mode.
mode_t CurrentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

class ReplaceFileTest : public ::testing::Test {
  protected:
    // Must stay above file_, whose initializer uses it; members are initialized in the order they
    // are declared.
    TempDir dir_;
    std::string file_ = dir_ / "photo.jpg";
    // 3007 bytes with a distinct ending, so both a cut file and a partly overwritten one differ
    // from it.
    const std::string original_ = std::string(3000, 'o') + "old end";
};

TEST_F(ReplaceFileTest, ContentAndModeOfTheOldFileCarriedOver) {
    struct Case {
        mode_t mode;
        const char* content;
    };
    // Modes the umask would cut, a read-only file, an executable, a set-id file.
    for (const Case& c : {Case{0666, "shared"}, Case{0600, "private"}, Case{0444, ""},
                          Case{0751, "#!/bin/sh\n"}, Case{02755, "set-group-id"}}) {
        WriteText(file_, original_);
        // chmod is not subject to the umask, so the old file really has the mode under test. With
        // a umask of 022 a newly created file would get 0644 where the first case demands 0666.
        ASSERT_EQ(chmod(file_.c_str(), c.mode), 0);
        ASSERT_EQ(ReplaceFile(file_, c.content), 0) << std::oct << c.mode;
        EXPECT_EQ(ReadText(file_), c.content);
        EXPECT_EQ(ModeOf(file_), c.mode) << std::oct << c.mode;
        EXPECT_EQ(Names(dir_.path()), std::set<std::string>{"photo.jpg"});
    }
}

TEST_F(ReplaceFileTest, NewFileGetsTheDefaultModeAndTheWritersBytes) {
    // The chain stops at the first failed write and returns false, which makes the replacement
    // fail too. The large middle piece checks that pieces of very different sizes are joined in
    // order.
    const int result = ReplaceFile(file_, [](ReplacementSink& sink) {
        return sink.Write("first ") && sink.Write(std::string(100000, 'x')) && sink.Write(" last");
    });
    ASSERT_EQ(result, 0);
    EXPECT_EQ(ReadText(file_), "first " + std::string(100000, 'x') + " last");
    // With no old file to copy from, the umask applies as for any new file: 022 gives 0644.
    EXPECT_EQ(ModeOf(file_), 0666 & ~CurrentUmask());
    EXPECT_EQ(Names(dir_.path()), std::set<std::string>{"photo.jpg"});
}

TEST_F(ReplaceFileTest, OwnerOfTheOldFileKept) {
    WriteText(file_, original_);
    // Root can give the file away; anyone else keeps their own, which must still survive.
    const uid_t owner = geteuid() == 0 ? 4321 : geteuid();
    const gid_t group = geteuid() == 0 ? 4321 : getegid();
    // Giving a file to its present owner is allowed, so this also succeeds without root. Only a
    // run as root shows an owner different from the process being put back on the new file.
    ASSERT_EQ(chown(file_.c_str(), owner, group), 0);
    ASSERT_EQ(ReplaceFile(file_, "new"), 0);
    struct stat st {};
    ASSERT_EQ(stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
}

TEST_F(ReplaceFileTest, WriterSetsTheModeOfACopy) {
    WriteText(file_, original_);
    ASSERT_EQ(chmod(file_.c_str(), 0600), 0);
    ASSERT_EQ(ReplaceFile(file_,
                          [](ReplacementSink& sink) {
                              // A mode set by the writer wins over the one carried over: the old
                              // 0600 would otherwise remain.
                              sink.SetMode(0644);
                              return sink.Write("copied");
                          }),
              0);
    EXPECT_EQ(ModeOf(file_), 0644u);
}

TEST_F(ReplaceFileTest, WriterFailingMidwayLeavesTheOldFile) {
    WriteText(file_, original_);
    ASSERT_EQ(chmod(file_.c_str(), 0640), 0);
    const int result = ReplaceFile(file_, [](ReplacementSink& sink) {
        // The result of this write is ignored on purpose: the return value alone must abandon the
        // replacement. As no system call failed, the caller gets ECANCELED.
        sink.Write(std::string(5000, 'n'));
        return false;  // the encoder gave up after writing part of the file
    });
    EXPECT_EQ(result, ECANCELED);
    EXPECT_EQ(ReadText(file_), original_);
    EXPECT_EQ(ModeOf(file_), 0640u);
    EXPECT_EQ(Names(dir_.path()), std::set<std::string>{"photo.jpg"});
}

TEST_F(ReplaceFileTest, FullDiskLeavesTheOldFile) {
    WriteText(file_, original_);
    // Four times the limit set below, so both replacements run into it partway; EFBIG is the error
    // for a file grown past its permitted size.
    const std::string bigger(64 * 1024, 'b');
    int result = 0;
    bool writerSawTheFailure = true;
    {
        const FileSizeLimit limit(16 * 1024);
        result = ReplaceFile(file_, bigger);
        EXPECT_EQ(ReplaceFile(dir_ / "streamed.jpg",
                              [&](ReplacementSink& sink) {
                                  // The sink keeps its first error, so the result is EFBIG and not
                                  // the ECANCELED of a writer that gives up by itself. The target
                                  // did not exist before, and the folder check at the end shows
                                  // that it was not created.
                                  writerSawTheFailure = !sink.Write(bigger) && sink.Error() == EFBIG;
                                  return sink.Write("more");  // later writes stay failed
                              }),
                  EFBIG);
    }
    EXPECT_EQ(result, EFBIG);
    EXPECT_TRUE(writerSawTheFailure);
    EXPECT_EQ(ReadText(file_), original_);
    EXPECT_EQ(Names(dir_.path()), std::set<std::string>{"photo.jpg"});
}

// A stream keeps the last bytes in its buffer until it closes: a write failing there still keeps the old
// file.
TEST_F(ReplaceFileTest, StreamWhoseBufferFailsToReachTheFileLeavesTheOldFile) {
    WriteText(file_, original_);
    int result = 0;
    {
        // The text is 25 bytes, over the limit of 10, yet fputs reports success because the bytes
        // only reach the stream's buffer. The error appears when the buffer is flushed, so a
        // successful callback is not enough to put the new file in place.
        const FileSizeLimit limit(10);
        result = platform::ReplaceFileThroughStream(
            file_, [](std::FILE* stream) { return std::fputs("buffered, not yet written", stream) >= 0; });
    }
    EXPECT_EQ(result, EFBIG);
    EXPECT_EQ(ReadText(file_), original_);
    EXPECT_EQ(Names(dir_.path()), std::set<std::string>{"photo.jpg"});

    // The same call without the limit succeeds, so the failure left nothing behind that blocks a
    // later attempt.
    EXPECT_EQ(platform::ReplaceFileThroughStream(
                  file_, [](std::FILE* stream) { return std::fputs("new", stream) >= 0; }),
              0);
    EXPECT_EQ(ReadText(file_), "new");
    EXPECT_EQ(Names(dir_.path()), std::set<std::string>{"photo.jpg"});
}

TEST_F(ReplaceFileTest, LinkedFileReplacedAndTheLinkKept) {
    std::filesystem::create_directory(dir_ / "real");
    WriteText(dir_ / "real/photo.jpg", original_);
    // A relative target counts from the folder of the link, not from the working directory.
    // Renaming a temporary onto the link's own path would turn the link into a regular file, so
    // the target has to be found first.
    ASSERT_EQ(symlink("real/photo.jpg", file_.c_str()), 0);
    // A chain of links, the last one naming a file that does not exist yet.
    ASSERT_EQ(symlink((dir_ / "hop").c_str(), (dir_ / "first").c_str()), 0);
    ASSERT_EQ(symlink("real/later.jpg", (dir_ / "hop").c_str()), 0);

    ASSERT_EQ(ReplaceFile(file_, "through the link"), 0);
    ASSERT_EQ(ReplaceFile(dir_ / "first", "made through two links"), 0);

    EXPECT_TRUE(std::filesystem::is_symlink(file_));
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "first"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "hop"));
    EXPECT_EQ(ReadText(dir_ / "real/photo.jpg"), "through the link");
    EXPECT_EQ(ReadText(dir_ / "real/later.jpg"), "made through two links");
    // The targets' folder must hold the two files and no temporary.
    EXPECT_EQ(Names(dir_ / "real"), (std::set<std::string>{"photo.jpg", "later.jpg"}));
}

TEST_F(ReplaceFileTest, WhatIsNotARegularFileIsRefused) {
    std::filesystem::create_directory(dir_ / "folder");
    WriteText(dir_ / "folder/inside", "kept");
    EXPECT_EQ(ReplaceFile(dir_ / "folder", "x"), EISDIR);
    // A link naming itself can never be resolved, which the system reports as ELOOP.
    ASSERT_EQ(symlink("loop", (dir_ / "loop").c_str()), 0);
    EXPECT_EQ(ReplaceFile(dir_ / "loop", "x"), ELOOP);
    // A missing parent folder is an error and is not created, as the listing below confirms.
    EXPECT_EQ(ReplaceFile(dir_ / "missing/file", "x"), ENOENT);
    EXPECT_EQ(ReadText(dir_ / "folder/inside"), "kept");
    EXPECT_EQ(Names(dir_.path()), (std::set<std::string>{"folder", "loop"}));
}

TEST_F(ReplaceFileTest, StaleTemporariesOfTheFileOnlyAreRemoved) {
    WriteText(file_, original_);
    const std::set<std::string> kept = {
        "photo.jpg",
        "other.jpg.tmpAbC123",   // another file's
        "photo.jpg.tmpAbC12",    // too short
        "photo.jpg.tmpAbC1234",  // too long
        "photo.jpg.tmpAbC-23",   // not a letter or digit
        "photo.jpg.bakAbC123",   // another kind
        "xphoto.jpg.tmpAbC123",  // a longer name
    };
    for (const auto& name : kept)
        if (name != "photo.jpg") WriteText(dir_ / name, "someone's");
    WriteText(dir_ / "photo.jpg.tmpAbC123", "cut");
    WriteText(dir_ / "photo.jpg.tmp000000", "cut");
    // "Folder" and "LinkAa" are six letters each, so both names fit the pattern of a temporary and
    // only their type can save them. The link leads to a regular file, so it must be judged
    // without being followed.
    std::filesystem::create_directory(dir_ / "photo.jpg.tmpFolder");  // not a file: kept
    ASSERT_EQ(symlink("photo.jpg", (dir_ / "photo.jpg.tmpLinkAa").c_str()), 0);

    // The result counts the files removed: the two written with "cut".
    EXPECT_EQ(platform::RemoveStaleReplacements(file_), 2);
    auto expected = kept;
    expected.insert({"photo.jpg.tmpFolder", "photo.jpg.tmpLinkAa"});
    EXPECT_EQ(Names(dir_.path()), expected);
    EXPECT_EQ(ReadText(file_), original_);
}

// The temporary's name is cut to fit beside a target whose name is at the file system's limit; a writer
// killed midway leaves one that the clean-up still knows as the target's.
TEST_F(ReplaceFileTest, NamesAtTheLimitAreReplacedAndTheirTemporariesKnown) {
    // The suffix ".tmp" and six characters take 10 bytes. With a NAME_MAX of 255, a name of 245
    // still fits with the suffix, 246 is the first that must be cut, and 255 is the longest
    // possible.
    for (const int length : {NAME_MAX - 10, NAME_MAX - 9, NAME_MAX}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(static_cast<std::size_t>(length) - 4, 'n') + ".jpg";
        const std::string file = dir_ / name;
        ASSERT_EQ(ReplaceFile(file, "first"), 0);
        ASSERT_EQ(ReplaceFile(file, "second"), 0);
        EXPECT_EQ(ReadText(file), "second");
        EXPECT_EQ(Names(dir_.path()), std::set<std::string>{name});

        // The name a killed writer would leave: at 245 the whole target name stays in front of the
        // suffix, at 246 the final "g" is lost, and at 255 only the letters "n" remain.
        const std::string stale = name.substr(0, NAME_MAX - 10) + ".tmpAbC123";
        WriteText(dir_ / stale, "cut");
        EXPECT_EQ(platform::RemoveStaleReplacements(file), 1);
        EXPECT_EQ(Names(dir_.path()), std::set<std::string>{name});
        // The next length expects to find its own file alone in the folder.
        std::filesystem::remove(file);
    }
}

}  // namespace
