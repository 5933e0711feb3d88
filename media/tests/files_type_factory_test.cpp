// The factories that pick a reader by type code and fit the picture into a box.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "files_jpeg_test_util.h"
#include "media/files/Factory.h"
#include "media/files/bmp/FileBMP.h"
#include "media/image/ImgBlock.h"

namespace {

// The fixture gives each test the same 120 x 80 picture in several formats, and the tests push
// those files through the factories. A reader is picked by type code, or by the extension when the
// code is -1; the picture is then fitted into a box without being enlarged, and null stands for
// failure. The PPM is the source of the other files, so it has to be written first.
class FactoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WritePnm(dir.File("s.ppm"), MakeTestPicture(120, 80));
        // A fatal failure here keeps the test body from running, so no test works on a picture
        // that was not made.
        ASSERT_TRUE(RunQuiet("cjpeg -outfile " + dir.File("p.jpg") + " " + dir.File("s.ppm")));
        ASSERT_TRUE(Magick("convert", dir.File("s.ppm") + " BMP3:" + dir.File("p.bmp")));
        ASSERT_TRUE(Magick("convert", dir.File("s.ppm") + " " + dir.File("p.png")));
        ASSERT_TRUE(Magick("convert", dir.File("s.ppm") + " " + dir.File("p.pgm")));
    }
    FilesTempDir dir;
};

// Code 2 is what .pgm maps to, yet it has no reader, and neither do 16 and 17, which belong to the
// GDI+ range. Code 95 has no extension or name of its own but still gets a reader, because it lies
// in the raw range.
TEST_F(FactoryTest, ReadersByCode) {
    for (MediaFileType code : {0, 1, 3, 4, 5, 48, 57, 95})
        EXPECT_TRUE(CreateStillReader(code)) << code;
    for (MediaFileType code : {-1, 2, 16, 17, 256, 297})
        EXPECT_FALSE(CreateStillReader(code)) << code;
}

// A 120 x 80 picture in a 60 x 60 box is limited by its width: factor 60/120, so 60 x 40. A box
// with a zero side, even 0 x 5, means no fitting, and a box of 500 x 500 leaves the size alone.
TEST_F(FactoryTest, StillPicturesFittedIntoTheBox) {
    struct Case {
        const char* file;
        int boxWidth, boxHeight;
        int width, height;  // expected; 0 = null
    };
    const Case cases[] = {
        {"p.jpg", 60, 60, 60, 40},    {"p.jpg", 0, 0, 120, 80},      {"p.bmp", 60, 60, 60, 40},
        {"p.bmp", 500, 500, 120, 80}, {"p.bmp", 0, 5, 120, 80},      {"p.png", 30, 30, 30, 20},
        {"p.pgm", 60, 60, 0, 0},      {"missing.jpg", 60, 60, 0, 0}, {"noext", 60, 60, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto picture = LoadStillImageFitted(dir.File(c.file).c_str(), nullptr, c.boxWidth, c.boxHeight, -1);
        // Null cases must leave the round here, since the checks below dereference the picture.
        if (c.width == 0) {
            EXPECT_FALSE(picture);
            continue;
        }
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->bitsPerPixel, 32);
        EXPECT_EQ(picture->width, c.width);
        EXPECT_EQ(picture->height, c.height);
    }
    EXPECT_FALSE(LoadStillImageFitted(nullptr, nullptr, 10, 10, 1));
    // The code given wins over the extension.
    auto asBmp = LoadStillImageFitted(dir.File("p.bmp").c_str(), nullptr, 0, 0, 0);
    ASSERT_TRUE(asBmp);
    // No box and a lossless format, so the pixels must equal the source exactly; a JPEG could not
    // be held to a difference of 0.
    EXPECT_EQ(MaxDifference(asBmp.get(), ReadPnm(dir.File("s.ppm"))), 0);
}

TEST_F(FactoryTest, DamagedFilesGiveNull) {
    std::vector<uint8_t> jpeg = ReadFileBytes(dir.File("p.jpg"));
    // Forty bytes end long before any picture data.
    jpeg.resize(40);
    WriteFileBytes(dir.File("bad.jpg"), jpeg);
    EXPECT_FALSE(LoadStillImageFitted(dir.File("bad.jpg").c_str(), nullptr, 50, 50, -1));

    // A BMP whose header is damaged goes to the imaging layer, which has no decoder for it either.
    std::vector<uint8_t> bmp = ReadFileBytes(dir.File("p.bmp"));
    // The first byte of the "BM" signature.
    bmp[0] = 'X';
    WriteFileBytes(dir.File("bad.bmp"), bmp);
    EXPECT_FALSE(LoadStillImageFitted(dir.File("bad.bmp").c_str(), nullptr, 50, 50, -1));
    // A PNG that is really a PNG but named .bmp is found through that fallback.
    std::filesystem::copy_file(dir.File("p.png"), dir.File("png-inside.bmp"));
    // The extension picks the BMP reader, which refuses the content; the fallback goes by content
    // and still honours the box, hence 60 x 40.
    auto rescued = LoadStillImageFitted(dir.File("png-inside.bmp").c_str(), nullptr, 60, 60, -1);
    ASSERT_TRUE(rescued);
    EXPECT_EQ(rescued->width, 60);
    EXPECT_EQ(rescued->height, 40);
}

TEST_F(FactoryTest, ReadMediaFileFittedNeverEnlarges) {
    // Only the first entry names std::array; that fixes the element type for the other braces. In
    // the last case 80 x 40/120 = 26.67 is rounded to 27.
    for (auto [w, h, ew, eh] : {std::array{0, 0, 120, 80},
                                {-5, 40, 120, 80},
                                {1000, 1000, 120, 80},
                                {120, 80, 120, 80},
                                {40, 40, 40, 27}}) {
        CFileBMP file;
        ASSERT_TRUE(file.Open(dir.File("p.bmp").c_str(), 0, nullptr));
        auto picture = ReadMediaFileFitted(&file, w, h, 32);
        ASSERT_TRUE(picture) << w;
        EXPECT_EQ(picture->width, ew) << w;
        EXPECT_EQ(picture->height, eh) << w;
    }
    EXPECT_FALSE(ReadMediaFileFitted(nullptr, 10, 10, 32));
}

// Width and height work both ways: the box goes in, the size of the source comes out, whatever the
// size of the returned picture. Sides of -1 and 0 ask for the full size.
TEST_F(FactoryTest, GdiplusPathReportsTheSourceSize) {
    int w = -1, h = 0, bits = 32;
    auto full = LoadGdiplusImageFitted(dir.File("p.png").c_str(), &w, &h, &bits, nullptr, 0);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->width, 120);
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 80);
    // The first call left 120 x 80 here; without setting the box again the second call would not
    // shrink anything.
    w = 50, h = 50, bits = 32;
    auto fitted = LoadGdiplusImageFitted(dir.File("p.png").c_str(), &w, &h, &bits, nullptr, 0);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->width, 50);
    EXPECT_EQ(fitted->height, 33);
    EXPECT_EQ(w, 120);
    w = 50, h = 50;
    EXPECT_FALSE(LoadGdiplusImageFitted(dir.File("p.pgm-missing").c_str(), &w, &h, &bits, nullptr, 0));
}

// A sound JPEG is refused because of its type, while a null path and missing raw files fail even
// with a fitting code or extension.
TEST_F(FactoryTest, EmbeddedPreviewOnlyForPsdAndRaw) {
    EXPECT_FALSE(LoadEmbeddedPreview(dir.File("p.jpg").c_str(), 50, 50, -1));
    EXPECT_FALSE(LoadEmbeddedPreview(nullptr, 50, 50, 3));
    EXPECT_FALSE(LoadEmbeddedPreview(dir.File("missing.dng").c_str(), 50, 50, -1));
    EXPECT_FALSE(LoadRawImageFitted(dir.File("missing.dng").c_str(), 50, 50, 32, nullptr));
}

}  // namespace
