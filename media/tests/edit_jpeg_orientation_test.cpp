// Photos whose EXIF orientation turns or mirrors them: they are shown upright by every loading path (the
// comparison is ImageMagick's -auto-orient), and the program's own quarter turn of the file agrees with the
// orientation, is lossless where the JPEG allows (decoded equal to jpegtran's) and leaves a file that every
// other viewer shows the same way (orientation normal, EXIF size swapped, XMP and ICC kept; exiftool reads
// it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/services/MemStream.h"
#include "media/edit/ImageFileRotation.h"
#include "media/files/Factory.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/items/ImageItem.h"
#include "media/tests/files_kit_test_util.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/Pnm.h"

using namespace readers_test;

namespace {

const std::vector<uint8_t> kStartOfImage = {0xFF, 0xD8}, kBaselineFrame = {0xFF, 0xC0};

// The jpegtran options that show a picture stored with the orientation upright.
const char* const kUprightOptions[9] = {
    "",           "",           "-flip horizontal", "-rotate 180", "-flip vertical",
    "-transpose", "-rotate 90", "-transverse",      "-rotate 270"};

// A picture whose every turn and mirror looks different: a red corner top left, a blue one bottom right and
// a green bar along the top. 4:2:0 sampling, so the MCU is 16 x 16.
void MakeOrientedPhoto(const std::string& path, int width, int height, int orientation) {
    ASSERT_TRUE(Magick("convert", "-size " + std::to_string(width) + "x" + std::to_string(height) +
                                      " xc:white -fill red -draw 'rectangle 0,0 20,14' -fill blue -draw "
                                      "'rectangle " +
                                      std::to_string(width - 18) + "," + std::to_string(height - 12) + " " +
                                      std::to_string(width) + "," + std::to_string(height) +
                                      "' -fill green -draw 'rectangle 24,0 " + std::to_string(width - 4) +
                                      ",3' -sampling-factor 2x2 -quality 85 " + Quote(path)));
    MustRun("exiftool -q -overwrite_original -n -Orientation=" + std::to_string(orientation) +
            " -Make=Vistrelle -ExifImageWidth=" + std::to_string(width) +
            " -ExifImageHeight=" + std::to_string(height) + " -XMP-dc:Title=Harbour " + Quote(path));
}

// An ICC profile segment (APP2) with a recognisable body, put right after the start of image.
std::string AddIccSegment(const std::string& path) {
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    std::string body(128, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = char(i * 7 + 3);
    const std::string payload = std::string("ICC_PROFILE\0\1\1", 14) + body;
    const size_t length = payload.size() + 2;
    std::vector<uint8_t> segment = {0xFF, 0xE2, uint8_t(length >> 8), uint8_t(length & 0xFF)};
    segment.insert(segment.end(), payload.begin(), payload.end());
    bytes.insert(bytes.begin() + 2, segment.begin(), segment.end());
    WriteFileBytes(path, bytes);
    return body;
}

test_support::Pnm Decoded(const std::string& jpeg) {
    const std::string ppm = jpeg + ".ppm";
    MustRun("djpeg -pnm -outfile " + Quote(ppm) + " " + Quote(jpeg));
    return test_support::ReadPnm(ppm);
}

double MeanDifference(const test_support::Pnm& a, const test_support::Pnm& b) {
    if (a.width != b.width || a.height != b.height || a.channels != b.channels || a.data.empty()) return 255;
    double sum = 0;
    for (size_t i = 0; i < a.data.size(); ++i)
        sum += std::abs(int(a.data[i]) - int(b.data[i]));
    return sum / double(a.data.size());
}

// An EXIF thumbnail of the picture as stored (as a camera writes it), half its size.
void AddExifThumbnail(const std::string& path) {
    const std::string thumbnail = path + ".thumb.jpg";
    ASSERT_TRUE(Magick("convert", Quote(path) + " -strip -resize 50% " + Quote(thumbnail)));
    MustRun("exiftool -q -overwrite_original '-ThumbnailImage<=" + thumbnail + "' " + Quote(path));
}

// The EXIF thumbnail shows what the picture shows: compared with the picture shrunk to its size.
double ThumbnailDifference(const std::string& jpeg) {
    const std::string thumbnail = jpeg + ".exif-thumb.jpg", shrunk = jpeg + ".shrunk.ppm";
    MustRun("exiftool -b -ThumbnailImage " + Quote(jpeg) + " > " + Quote(thumbnail));
    const test_support::Pnm small = Decoded(thumbnail);
    if (small.data.empty()) return 255;
    EXPECT_TRUE(Magick("convert", Quote(jpeg) + " -resize " + std::to_string(small.width) + "x" +
                                      std::to_string(small.height) + "! " + Quote(shrunk)));
    return MeanDifference(small, test_support::ReadPnm(shrunk));
}

// The block compared with ImageMagick's upright picture of the file.
double DifferenceFromUpright(CImgBlock* block, const std::string& jpeg, const std::string& folder) {
    const std::string ours = folder + "/ours.ppm", upright = folder + "/upright.ppm";
    WriteBlockPpm(block, ours);
    EXPECT_TRUE(Magick("convert", Quote(jpeg) + " -auto-orient " + Quote(upright)));
    return MeanDifference(test_support::ReadPnm(ours), test_support::ReadPnm(upright));
}

}  // namespace

TEST(JpegOrientation, EveryLoadingPathShowsThePhotoUpright) {
    TempFolder folder;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const std::string photo = folder / ("photo" + std::to_string(orientation) + ".jpg");
        MakeOrientedPhoto(photo, 96, 64, orientation);
        const bool sideways = orientation >= 5;
        const int shownWidth = sideways ? 64 : 96, shownHeight = sideways ? 96 : 64;

        auto full = LoadStillImageFitted(photo.c_str(), nullptr, -1, -1, kMediaTypeJpeg);
        ASSERT_TRUE(full);
        EXPECT_EQ(full->width, shownWidth);
        EXPECT_EQ(full->height, shownHeight);
        EXPECT_LT(DifferenceFromUpright(full.get(), photo, folder.Path()), 2.0);

        // Fitted into a box, the picture as shown fits it (48 x 48: 32 x 48 upright when sideways).
        auto fitted = LoadStillImageFitted(photo.c_str(), nullptr, 48, 48, kMediaTypeJpeg);
        ASSERT_TRUE(fitted);
        EXPECT_EQ(fitted->width, sideways ? 32 : 48);
        EXPECT_EQ(fitted->height, sideways ? 48 : 32);

        CImageItem item(photo.c_str());
        item.fileType = kMediaTypeJpeg;
        auto shown = item.LoadImage(shownWidth, shownHeight, 32, nullptr);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->width, shownWidth);
        EXPECT_LT(DifferenceFromUpright(shown.get(), photo, folder.Path()), 2.0);

        // The thumbnail and the record: the size as shown, and a stored thumbnail that needs no more turning
        // (it carries no orientation, so the grid decodes it as it is).
        ASSERT_EQ(item.LoadThumbnail(320, 320, TRUE, FALSE, 10, 10, 10), 1);
        EXPECT_EQ(item.width, shownWidth);
        EXPECT_EQ(item.height, shownHeight);
        ASSERT_TRUE(item.decodedPicture);
        EXPECT_LT(DifferenceFromUpright(item.decodedPicture.get(), photo, folder.Path()), 2.0);
        CMemStream stored(item.thumbnail.get(), item.thumbnailSize);
        auto thumbnail = LoadJpegScaled(-1, -1, 32, true, &stored, nullptr);
        ASSERT_TRUE(thumbnail);
        EXPECT_EQ(thumbnail->width, shownWidth);
        EXPECT_EQ(thumbnail->height, shownHeight);
    }
}

TEST(JpegOrientation, QuarterTurnsAreLosslessAndAgreeWithTheOrientation) {
    TempFolder folder;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const std::string photo = folder / ("photo" + std::to_string(orientation) + ".jpg");
        MakeOrientedPhoto(photo, 64, 48, orientation);
        const std::string icc = AddIccSegment(photo);
        const bool withThumbnail = orientation == 1 || orientation == 6 || orientation == 7;
        if (withThumbnail) AddExifThumbnail(photo);
        // jpegtran shows the photo upright: exact in DCT blocks for whole MCUs.
        const std::string upright = folder / ("upright" + std::to_string(orientation) + ".jpg");
        MustRun("jpegtran -copy none " + std::string(kUprightOptions[orientation]) + " -outfile " +
                Quote(upright) + " " + Quote(photo));
        for (bool counterClockwise : {false, true}) {
            const std::string name = std::to_string(orientation) + (counterClockwise ? "-ccw" : "-cw");
            SCOPED_TRACE("orientation " + name);
            const std::string ours = folder / ("ours" + name + ".jpg");
            ASSERT_EQ(RotateImageFile(photo.c_str(), ours.c_str(), counterClockwise), 1);

            const std::string theirs = folder / ("jpegtran" + name + ".jpg");
            MustRun(std::string("jpegtran -copy none -rotate ") + (counterClockwise ? "270" : "90") +
                    " -outfile " + Quote(theirs) + " " + Quote(upright));
            const test_support::Pnm ourPixels = Decoded(ours), theirPixels = Decoded(theirs);
            EXPECT_EQ(ourPixels.width, theirPixels.width);
            EXPECT_EQ(ourPixels.height, theirPixels.height);
            EXPECT_TRUE(ourPixels.data == theirPixels.data) << "decoded pixels differ from jpegtran's";

            const bool sideways = orientation >= 5;  // shown 48 x 64, so turned 64 x 48
            const std::string size = sideways ? "64\n48\n" : "48\n64\n";
            EXPECT_EQ(MustRun("exiftool -s3 -n -Orientation -ImageWidth -ImageHeight -ExifImageWidth "
                              "-ExifImageHeight -Make -XMP-dc:Title " +
                              Quote(ours)),
                      "1\n" + size + size + "Vistrelle\nHarbour\n");
            if (orientation == 6) {
                EXPECT_EQ(MustRun("exiftool -b -ICC_Profile " + Quote(ours)), icc);
            }
            if (withThumbnail) {
                EXPECT_LT(ThumbnailDifference(ours), 12.0) << "the EXIF thumbnail turned with the picture";
            }
        }
    }
}

TEST(JpegOrientation, APartialEdgeMcuIsReencodedWholeInsteadOfMoved) {
    TempFolder folder;
    // 61 x 45 is no whole number of 16 x 16 MCUs along either side.
    const std::string photo = folder / "odd.jpg";
    const std::string ours = folder / "odd-turned.jpg";
    const std::string reference = folder / "reference.ppm";
    MakeOrientedPhoto(photo, 61, 45, 6);
    AddExifThumbnail(photo);
    ASSERT_EQ(RotateImageFile(photo.c_str(), ours.c_str(), false), 1);
    // Shown 45 x 61 upright, turned clockwise: 61 x 45 with every pixel kept.
    EXPECT_EQ(
        MustRun("exiftool -s3 -n -Orientation -ImageWidth -ImageHeight -ExifImageWidth -ExifImageHeight "
                "-XMP-dc:Title " +
                Quote(ours)),
        "1\n61\n45\n61\n45\nHarbour\n");
    ASSERT_TRUE(Magick("convert", Quote(photo) + " -auto-orient -rotate 90 " + Quote(reference)));
    EXPECT_LT(MeanDifference(Decoded(ours), test_support::ReadPnm(reference)), 3.0);
    EXPECT_LT(ThumbnailDifference(ours), 12.0) << "the EXIF thumbnail turned with the picture";
    // Encoded at about the source's quality, not a fixed one.
    EXPECT_EQ(test_support::MagickOutput("identify", "-format %Q " + Quote(ours)), "85");
}

TEST(JpegOrientation, AThumbnailStatingMoreThanItsDataHoldsIsLeftAsItIs) {
    TempFolder folder;
    const std::string photo = folder / "photo.jpg";
    const std::string ours = folder / "turned.jpg";
    MakeOrientedPhoto(photo, 64, 48, 1);
    AddExifThumbnail(photo);
    // The thumbnail (a kilobyte or so) now states 4096 x 4096: 393,216 blocks, far more than its bits.
    std::vector<uint8_t> bytes = ReadFileBytes(photo);
    const auto thumbnail =
        std::search(bytes.begin() + 2, bytes.end(), kStartOfImage.begin(), kStartOfImage.end());
    const auto frame = std::search(thumbnail, bytes.end(), kBaselineFrame.begin(), kBaselineFrame.end());
    ASSERT_NE(frame, bytes.end());
    const size_t height = size_t(frame - bytes.begin()) + 5;
    for (const size_t at : {height, height + 2}) {
        bytes[at] = 0x10;
        bytes[at + 1] = 0x00;
    }
    WriteFileBytes(photo, bytes);
    const std::string stated = MustRun("exiftool -b -ThumbnailImage " + Quote(photo));

    const test_support::PeakMemory turning =
        test_support::MeasurePeakMemory([&] { return RotateImageFile(photo.c_str(), ours.c_str(), false); });
    EXPECT_EQ(turning.result, 1) << "the photo itself turns";
    ASSERT_GE(turning.growthKb, 0);
    EXPECT_LT(turning.growthKb, 16 * 1024) << "no coefficients allocated for the stated thumbnail";
    EXPECT_EQ(MustRun("exiftool -s3 -n -ImageWidth -ImageHeight " + Quote(ours)), "48\n64\n");
    EXPECT_EQ(MustRun("exiftool -b -ThumbnailImage " + Quote(ours)), stated);
}
