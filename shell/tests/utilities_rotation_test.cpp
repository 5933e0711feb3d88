// Rotating a medium's file: pixels against ImageMagick's rotation, EXIF kept (exiftool), the library row
// updated (sqlite3), and the original kept byte for byte, with its mode and links, whenever a step fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/db/MediaEntries.h"
#include "media/items/MediaObjectMaker.h"
#include "shell/app/FileReplacement.h"
#include "shell/app/MediaImages.h"
#include "shell/app/MediaRotation.h"
#include "shell/tests/utilities_test_util.h"
#include "tests/support/Files.h"

namespace {

using test_support::Quote;

class UtilitiesRotationTest : public utilities_test::LibrarySandbox {
  protected:
    // Count of pixels that differ by more than JPEG's re-encoding from ImageMagick's rotation of the source.
    long DifferenceFromMagick(const std::string& source, const std::string& rotated, int degrees) {
        // PNG is lossless, so the reference adds no coding error of its own to the comparison.
        // Each call overwrites it.
        const std::string reference = m_temp / "reference.png";
        test_support::Magick("convert",
                             Quote(source) + " -rotate " + std::to_string(degrees) + " " + Quote(reference));
        return test_support::CountDifferentPixels(rotated, reference, "4%");
    }
    // With three -s options exiftool prints bare values without tag names, so the answers for two
    // files can be compared as whole strings.
    std::string Exif(const std::string& path) {
        return test_support::CommandOutput("exiftool -s -s -s -Make -Model -Artist -DateTimeOriginal " +
                                           Quote(path));
    }
    // Rotation works through temporary files in this folder, so anything left here after a call is
    // a file it did not clean up.
    bool TempFolderIsEmpty() const { return std::filesystem::is_empty(TempFolder()); }
};

TEST_F(UtilitiesRotationTest, PixelsTurnAsImageMagickTurnsThemAndExifStays) {
    struct Case {
        bool counterClockwise;
        int magickDegrees;
    };
    for (const Case test : {Case{false, 90}, Case{true, -90}}) {
        SCOPED_TRACE(test.counterClockwise ? "counter-clockwise" : "clockwise");
        // The picture is made anew in each pass; otherwise the second turn would start from the
        // result of the first.
        const std::string photo = MakePicture("photo.jpg", 160, 120);
        ASSERT_TRUE(
            test_support::RunQuiet("exiftool -q -overwrite_original -Make=Vistrelle -Model=Bench "
                                   "-Artist='A. Tester' -DateTimeOriginal='2009:05:06 07:08:09' " +
                                   Quote(photo)));
        // The copy lies beside the temp folder, not in it, so it does not disturb the emptiness
        // check. The second pass finds the copy of the first, hence overwrite_existing.
        const std::string original = m_temp / "original.jpg";
        std::filesystem::copy_file(photo, original, std::filesystem::copy_options::overwrite_existing);
        const std::string exifBefore = Exif(photo);
        // Guards the later comparison: if exiftool had written or read nothing, two empty answers
        // would also be equal.
        ASSERT_NE(exifBefore.find("A. Tester"), std::string::npos);

        // Starting from -1 shows that the call itself writes the result, as it must set 0 on
        // success.
        BOOL failed = -1;
        auto thumbnail = RotateMediaFile(photo.c_str(), 0, test.counterClockwise, &failed, -1);
        EXPECT_EQ(failed, 0);
        ASSERT_TRUE(thumbnail);
        // The turned 120 x 160 picture already fits a 320 x 320 thumbnail, so it is not enlarged.
        EXPECT_EQ(thumbnail->width, 120);
        EXPECT_EQ(thumbnail->height, 160);
        EXPECT_EQ(test_support::MagickOutput("identify", "-format %wx%h " + Quote(photo)), "120x160");
        EXPECT_EQ(DifferenceFromMagick(original, photo, test.magickDegrees), 0);
        // Both quarter turns give 120 x 160, so the size cannot tell them apart; only the
        // gradient's direction does.
        EXPECT_NE(DifferenceFromMagick(original, photo, -test.magickDegrees), 0);  // the direction matters
        EXPECT_EQ(Exif(photo), exifBefore);
        EXPECT_TRUE(TempFolderIsEmpty());
    }
}

TEST_F(UtilitiesRotationTest, LibraryRowGetsSwappedSizesAndNewThumbnails) {
    const std::string photo = MakePicture("beach.jpg", 800, 600);
    const std::int64_t id = Import(photo);
    ASSERT_GT(id, 0);
    const std::string where = " where media_id=" + std::to_string(id) + ";";
    ASSERT_EQ(Sql("select width||'x'||height from Tbl_Attrib" + where), "800x600\n");
    // The dump holds the thumbnail data as text, so comparing two dumps shows whether any stored
    // thumbnail changed.
    const std::string thumbsBefore = Sql(".dump Tbl_Thumb", "thumbdb");

    BOOL failed = -1;
    // With a library id the new thumbnail goes into the library and the return value is null even
    // on success. Only `failed` tells the outcome.
    EXPECT_FALSE(RotateMediaFile(photo.c_str(), id, false, &failed, -1));
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(Sql("select width||'x'||height from Tbl_Attrib" + where), "600x800\n");
    // The rewritten file need not have its old length, so the row must carry the size found on
    // disk after the rotation.
    EXPECT_EQ(Sql("select file_size from Tbl_Attrib" + where),
              std::to_string(std::filesystem::file_size(photo)) + "\n");
    EXPECT_NE(Sql(".dump Tbl_Thumb", "thumbdb"), thumbsBefore);
    // The stored thumbnail is the turned picture.
    auto stored = LoadMediaImage(MediaObjectMaker::WithoutVideo(), nullptr, photo.c_str(), id, 320, 320, -1);
    // The turned picture is 600 x 800, and min(320/600, 320/800) = 0.4 gives 240 x 320. A stale
    // thumbnail would still be 320 x 240.
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->width, 240);
    EXPECT_EQ(stored->height, 320);
}

TEST_F(UtilitiesRotationTest, IdZeroReturnsTheThumbnailAndTouchesNoRow) {
    const std::int64_t id = Import(MakePicture("kept.jpg", 400, 300));
    ASSERT_GT(id, 0);
    // This file is not imported. The row of kept.jpg is there so that an update to the wrong row
    // would show in the dumps.
    const std::string other = MakePicture("loose.jpg", 400, 300);
    const std::string dumpQuery = "select * from Tbl_Attrib; select * from Tbl_Media;";
    const std::string rowsBefore = Sql(dumpQuery);
    const std::string thumbsBefore = Sql(".dump Tbl_Thumb", "thumbdb");

    BOOL failed = -1;
    auto thumbnail = RotateMediaFile(other.c_str(), 0, true, &failed, -1);
    EXPECT_EQ(failed, 0);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->width, 240);
    EXPECT_EQ(thumbnail->height, 320);
    EXPECT_EQ(Sql(dumpQuery), rowsBefore);
    EXPECT_EQ(Sql(".dump Tbl_Thumb", "thumbdb"), thumbsBefore);
}

TEST_F(UtilitiesRotationTest, FailedRotationLeavesTheOriginalByteForByte) {
    const std::string broken = Picture("broken.jpg");
    // The text begins with JPEG's start marker but no image follows. The blank after \xD8 also
    // ends the hex escape, which would take in a following hex digit.
    test_support::WriteFileText(broken, "\xFF\xD8 not a picture at all");
    // An animation cannot be turned frame by frame: it is refused like a broken file.
    const std::string animation = Picture("animation.gif");
    test_support::Magick("convert", "-delay 10 -size 40x30 xc:red xc:blue -loop 0 " + Quote(animation));
    for (const std::string& path : {broken, animation}) {
        SCOPED_TRACE(path);
        const auto before = test_support::ReadFileBytes(path);
        // Here the flag starts at 0, so the 1 expected below can only come from the call.
        BOOL failed = 0;
        EXPECT_FALSE(RotateMediaFile(path.c_str(), 0, false, &failed, -1));
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(test_support::ReadFileBytes(path), before);
        EXPECT_TRUE(TempFolderIsEmpty());
    }
}

TEST_F(UtilitiesRotationTest, RotatedPhotoKeepsItsModeAndItsLink) {
    // A private photo stays private, and a photo reached through a link stays a link to the turned file.
    const std::string photo = MakePicture("private.jpg", 64, 48);
    ASSERT_EQ(chmod(photo.c_str(), 0600), 0);
    const std::string link = Picture("link.jpg");
    std::filesystem::create_symlink(photo, link);

    BOOL failed = -1;
    // The call gets the link's path. Moving the new file over that path would replace the link by
    // a plain file, so the replacement has to land on the link's target.
    EXPECT_TRUE(RotateMediaFile(link.c_str(), 0, false, &failed, -1));
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(test_support::MagickOutput("identify", "-format %wx%h " + Quote(photo)), "48x64");
    struct stat info {};
    ASSERT_EQ(stat(photo.c_str(), &info), 0);
    // The mask covers the set-id and sticky bits as well as the permissions, so none of them may
    // appear either.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// The return value is 1 when the target was replaced and 0 when it was not. After a 0, the target
// and an existing new file must both be as before.
TEST_F(UtilitiesRotationTest, ReplacementThatCannotReadTheNewFileKeepsBoth) {
    const std::string target = Picture("target.bin");
    test_support::WriteFileText(target, "old content");
    EXPECT_EQ(ReplaceFileKeepingBackup(target.c_str(), (TempFolder() + "/missing").c_str()), 0);
    EXPECT_EQ(test_support::ReadFileText(target), "old content");

    const std::string newFile = TempFolder() + "/new.bin";
    test_support::WriteFileText(newFile, "new content");
    const std::string folderTarget = Picture("a-folder");
    std::filesystem::create_directories(folderTarget);
    // A folder cannot be replaced by a file, so this fails on the target's side, while the call
    // above fails on the source's.
    EXPECT_EQ(ReplaceFileKeepingBackup(folderTarget.c_str(), newFile.c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(folderTarget));
    EXPECT_EQ(test_support::ReadFileText(newFile), "new content");

    // The same two files now succeed together: the content arrives in the target and the new file
    // is used up.
    EXPECT_EQ(ReplaceFileKeepingBackup(target.c_str(), newFile.c_str()), 1);
    EXPECT_EQ(test_support::ReadFileText(target), "new content");
    EXPECT_FALSE(std::filesystem::exists(newFile));
}

// The number goes before the extension and starts at 1: with "IMG 1.jpg" and "IMG 1(1).jpg"
// present, the next name is "IMG 1(2).jpg". Only the last part of the given path is used, and a
// name without extension stays as it is.
TEST_F(UtilitiesRotationTest, TemporaryNamesCountUpWhileTaken) {
    const std::string folder = TempFolder() + "/";
    EXPECT_EQ(MakeTempFileName("/photos/IMG 1.jpg"), folder + "IMG 1.jpg");
    test_support::WriteFileText(folder + "IMG 1.jpg", "");
    test_support::WriteFileText(folder + "IMG 1(1).jpg", "");
    EXPECT_EQ(MakeTempFileName("/photos/IMG 1.jpg"), folder + "IMG 1(2).jpg");
    EXPECT_EQ(MakeTempFileName("/photos/README"), folder + "README");
}

}  // namespace
