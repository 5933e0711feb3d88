// Saving an edited picture as JPEG: the EXIF block is kept in one well-formed APP1 segment (exiftool reads it
// back), and a save that fails leaves the user's file exactly as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "media/image/ImgBlock.h"
#include "media/items/ImageItem.h"
#include "media/tests/items_test_util.h"
#include "tests/support/FileSizeLimit.h"

namespace {

std::unique_ptr<CDIB> Picture(int width, int height) {
    const int rgb[3] = {30, 140, 220};
    return CDIB::CreateFilled(rgb, width, height, 32);
}

int FilesIn(const std::string& folder) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

// Walks the marker segments up to the start of scan; false when a length does not land on a marker.
bool SegmentsChainToScan(const std::vector<unsigned char>& bytes) {
    size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xFF) return false;
        const unsigned char marker = bytes[at + 1];
        if (marker == 0xDA) return true;
        at += 2 + ((size_t(bytes[at + 2]) << 8) | bytes[at + 3]);
    }
    return false;
}

}  // namespace

TEST(ImageItemSave, KeepsExifInOneWellFormedSegment) {
    ItemsTempDir dir;
    const std::string path = dir.File("photo.jpg");
    ASSERT_TRUE(MakePicture(path, 200, 150));
    ASSERT_TRUE(RunQuiet(
        "exiftool -overwrite_original -DateTimeOriginal='2008:07:04 12:00:00' -Make=Canon '" + path + "'"));
    ::chmod(path.c_str(), 0640);
    CImageItem item(path.c_str());
    auto picture = Picture(100, 80);
    ASSERT_EQ(item.SaveAsJpeg(picture.get(), nullptr, 85), 1);
    EXPECT_EQ(item.fileType, 1);

    const auto bytes = FileBytes(path);
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_EQ(bytes[3], 0xE1);
    EXPECT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 10), "Exif");
    EXPECT_TRUE(SegmentsChainToScan(bytes));
    EXPECT_EQ(CommandOutput("exiftool -s3 -DateTimeOriginal -Make '" + path + "'"),
              "2008:07:04 12:00:00\nCanon\n");
    EXPECT_EQ(DjpegSize(dir.Path(), bytes.data(), bytes.size()), (DecodedSize{100, 80}));

    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the photo keeps its permissions";
    EXPECT_EQ(FilesIn(dir.Path()), 2) << "the photo and djpeg's probe, no temporary file";
}

// The edited picture is upright at its own size: the EXIF says so, and the XMP and the comment go with it.
TEST(ImageItemSave, KeepsXmpAndCommentAndMarksTheExifUpright) {
    ItemsTempDir dir;
    const std::string path = dir.File("photo.jpg");
    ASSERT_TRUE(MakePicture(path, 200, 150));
    const std::string stored = dir.File("stored-thumbnail.jpg");
    ASSERT_TRUE(Magick("convert", "-size 160x120 xc:red '" + stored + "'"));
    ASSERT_TRUE(RunQuiet("exiftool -q -overwrite_original '-ThumbnailImage<=" + stored + "' '" + path + "'"));
    ASSERT_TRUE(
        RunQuiet("exiftool -q -overwrite_original -n -Orientation=8 -ExifImageWidth=200 "
                 "-ExifImageHeight=150 -XMP-dc:Title=Harbour -Comment=Quay '" +
                 path + "'"));
    CImageItem item(path.c_str());
    auto picture = Picture(100, 80);
    ASSERT_EQ(item.SaveAsJpeg(picture.get(), nullptr, 85), 1);
    EXPECT_EQ(CommandOutput("exiftool -s3 -n -Orientation -ExifImageWidth -ExifImageHeight -XMP-dc:Title "
                            "-Comment '" +
                            path + "'"),
              "1\n100\n80\nHarbour\nQuay\n");
    EXPECT_TRUE(SegmentsChainToScan(FileBytes(path)));
    // The EXIF thumbnail shows the saved picture (the source's showed the photo before the edit, sideways).
    const std::string thumbnail = CommandOutput("exiftool -b -ThumbnailImage '" + path + "'");
    EXPECT_EQ(
        DjpegSize(dir.Path(), reinterpret_cast<const unsigned char*>(thumbnail.data()), thumbnail.size()),
        (DecodedSize{100, 80}));
}

TEST(ImageItemSave, ToAnotherFileAndWithoutExif) {
    ItemsTempDir dir;
    const std::string source = dir.File("plain.jpg");
    ASSERT_TRUE(MakePicture(source, 64, 48));
    const auto original = FileBytes(source);
    CImageItem item(source.c_str());
    auto picture = Picture(64, 48);
    const std::string copy = dir.File("copy.jpg");
    ASSERT_EQ(item.SaveAsJpeg(picture.get(), copy.c_str(), 90), 1);
    EXPECT_EQ(FileBytes(source), original);
    const auto bytes = FileBytes(copy);
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_NE(bytes[3], 0xE1) << "no EXIF segment without EXIF data";
    EXPECT_TRUE(SegmentsChainToScan(bytes));
    EXPECT_EQ(DjpegSize(dir.Path(), bytes.data(), bytes.size()), (DecodedSize{64, 48}));
}

TEST(ImageItemSave, FailureNeverTouchesTheExistingFile) {
    ItemsTempDir dir;
    const std::string path = dir.File("keep.jpg");
    ASSERT_TRUE(MakePicture(path, 120, 90));
    ASSERT_TRUE(RunQuiet("exiftool -overwrite_original -Make=Canon '" + path + "'"));
    const auto original = FileBytes(path);
    CImageItem item(path.c_str());

    // Nothing to encode, a picture the encoder refuses, a folder that does not exist.
    EXPECT_EQ(item.SaveAsJpeg(nullptr, nullptr, 90), 0);
    CYUV unusable(16, 16, 99);  // no such planar layout: gives no pixels
    EXPECT_EQ(item.SaveAsJpeg(&unusable, nullptr, 90), 0);
    auto picture = Picture(40, 30);
    EXPECT_EQ(item.SaveAsJpeg(picture.get(), dir.File("no/such/folder/out.jpg").c_str(), 90), 0);
    {
        // A disk that fills up after the first kilobyte of the new file.
        const test_support::FileSizeLimit full(1024);
        auto large = Picture(400, 300);
        EXPECT_EQ(item.SaveAsJpeg(large.get(), nullptr, 95), 0);
    }

    EXPECT_EQ(FileBytes(path), original);
    EXPECT_EQ(FilesIn(dir.Path()), 1) << "no temporary file is left behind";
}

// A photo reached through a link (an album of links into the camera folder) is saved where it lives; the
// link stays a link.
TEST(ImageItemSave, ThroughALinkTheLinkedPhotoIsSaved) {
    ItemsTempDir dir;
    std::filesystem::create_directory(dir.File("camera"));
    const std::string photo = dir.File("camera/photo.jpg");
    ASSERT_TRUE(MakePicture(photo, 120, 90));
    const std::string link = dir.File("album.jpg");
    ASSERT_EQ(::symlink("camera/photo.jpg", link.c_str()), 0);

    CImageItem item(link.c_str());
    auto picture = Picture(60, 40);
    ASSERT_EQ(item.SaveAsJpeg(picture.get(), nullptr, 90), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    const auto bytes = FileBytes(photo);
    EXPECT_EQ(DjpegSize(dir.Path(), bytes.data(), bytes.size()), (DecodedSize{60, 40}));
    EXPECT_EQ(FilesIn(dir.File("camera")), 1) << "no temporary file is left behind";
}
