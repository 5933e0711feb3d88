// The bitmap reader and writer: ImageMagick's files read back pixel for pixel, our files read by
// ImageMagick, the layout details of the format, and damaged files.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "core/services/MemStream.h"
#include "files_jpeg_test_util.h"
#include "media/files/bmp/FileBMP.h"
#include "media/image/ImgBlock.h"
#include "tests/support/PeakMemory.h"

namespace {

// Appends the low `bytes` bytes of a value, least significant first.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Builds bitmap files byte by byte.
struct BmpBuilder {
    int width = 1;
    int height = 1;
    int bits = 24;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    std::vector<uint8_t> palette;  // 4 bytes per entry
    std::vector<uint8_t> masks;    // 12 bytes after the header, when given
    std::vector<uint8_t> pixels;

    std::vector<uint8_t> Build() const {
        std::vector<uint8_t> out;
        const auto put16 = [&](uint32_t v) { PutLe(out, v, 2); };
        const auto put32 = [&](uint32_t v) { PutLe(out, v, 4); };
        const uint32_t offset = uint32_t(54 + masks.size() + palette.size());
        put16(0x4D42);
        put32(uint32_t(offset + pixels.size()));
        put32(0);
        put32(offset);
        put32(40);
        put32(uint32_t(width));
        put32(uint32_t(height));
        put16(1);
        put16(uint32_t(bits));
        put32(compression);
        put32(uint32_t(pixels.size()));
        put32(2835);
        put32(2835);
        put32(colorsUsed);
        put32(0);
        out.insert(out.end(), masks.begin(), masks.end());
        out.insert(out.end(), palette.begin(), palette.end());
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }
};

// Opens and reads bitmap bytes into a block of the given depth; -1 when Open fails, else Read's result.
int DecodeBytes(std::vector<uint8_t> bytes, int depth, std::unique_ptr<CDIB>* out = nullptr) {
    if (bytes.empty()) bytes.reserve(1);
    CMemStream memory(bytes.data(), int(bytes.size()));
    memory.size = int64_t(bytes.size());
    CFileBMP file;
    if (!file.Open(nullptr, 0, &memory)) return -1;
    auto block = std::make_unique<CDIB>(depth, file.width, file.height, false);
    const int result = file.Read(block.get());
    if (out) *out = std::move(block);
    return result;
}

const uint8_t* Pixel(CDIB* block, int x, int y) {
    return block->pixels + ptrdiff_t(y) * block->stride + x * (block->bitsPerPixel / 8);
}

struct MagickCase {
    const char* name;
    const char* options;  // how ImageMagick writes the file
    int bits;             // the depth it must have chosen
    int tolerance;
};

const MagickCase kMagickCases[] = {
    {"rgb24_v3", "-type TrueColor BMP3:", 24, 0},
    {"rgb24_v5", "-type TrueColor BMP:", 24, 0},
    {"rgb32_alpha", "-alpha on -channel A -evaluate set 100% +channel BMP:", 32, 0},
    {"palette8", "-colors 200 BMP3:", 8, 0},
    {"palette4", "-colors 16 BMP3:", 4, 0},
    {"mono", "-monochrome BMP3:", 1, 0},
    {"rle8", "-colors 200 -compress RLE BMP3:", 8, 0},
    {"rgb565", "-define bmp:subtype=RGB565 BMP:", 16, 1},
    {"rgb555", "-define bmp:subtype=RGB555 BMP:", 16, 1},
};

class BmpMagickTest : public ::testing::TestWithParam<MagickCase> {};

TEST_P(BmpMagickTest, ReadsWhatImageMagickWrites) {
    const MagickCase& c = GetParam();
    FilesTempDir dir;
    WritePnm(dir.File("s.ppm"), MakeTestPicture(37, 23));
    const std::string bmp = dir.File("s.bmp");
    ASSERT_TRUE(Magick("convert", dir.File("s.ppm") + " " + c.options + bmp));
    ASSERT_TRUE(Magick("convert", bmp + " -depth 8 -type TrueColor ppm:" + dir.File("ref.ppm")));
    const Pnm reference = ReadPnm(dir.File("ref.ppm"));

    std::unique_ptr<CDIB> block = LoadBmpToDib(bmp.c_str());
    ASSERT_TRUE(block);
    EXPECT_EQ(block->width, 37);
    EXPECT_EQ(block->height, 23);
    CFileBMP file;
    ASSERT_TRUE(file.Open(bmp.c_str(), 0, nullptr));
    EXPECT_EQ(file.bitsPerPixel, c.bits);

    // Palette files come as 8-bit blocks; compare through a 32-bit read of the same file.
    auto wide = std::make_unique<CDIB>(32, 37, 23, false);
    ASSERT_EQ(file.Read(wide.get()), 1);
    EXPECT_LE(MaxDifference(wide.get(), reference), c.tolerance);
    if (c.bits <= 8) {
        ASSERT_EQ(block->bitsPerPixel, 8);
        CDIB expanded(32, 37, 23, false);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
                std::copy_n(block->palette + 4 * Pixel(block.get(), x, y)[0], 3,
                            expanded.pixels + y * expanded.stride + 4 * x);
        EXPECT_LE(MaxDifference(&expanded, reference), c.tolerance);
    } else {
        EXPECT_EQ(block->bitsPerPixel, c.bits == 16 ? 24 : c.bits);
        EXPECT_LE(MaxDifference(block.get(), reference), c.tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BmpMagickTest, ::testing::ValuesIn(kMagickCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BmpWrite, ImageMagickReadsOurFiles) {
    FilesTempDir dir;
    const Pnm picture = MakeTestPicture(29, 13);
    WritePnm(dir.File("ref.ppm"), picture);
    for (int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        CDIB block(bits, 29, 13, false);
        FillBlock(&block, picture);
        const std::string path = dir.File("ours.bmp");
        {
            CFileBMP file;
            ASSERT_TRUE(file.Open(path.c_str(), 1, nullptr));
            ASSERT_EQ(file.Write(&block, 0), 1);
        }
        EXPECT_EQ(RunMagick("compare", "-metric AE " + path + " " + dir.File("ref.ppm") + " null:").errors,
                  "0");
        auto back = LoadBmpToDib(path.c_str());
        ASSERT_TRUE(back);
        EXPECT_EQ(MaxDifference(back.get(), picture), 0);
    }

    // An 8-bit block with its palette.
    CDIB indexed(8, 16, 4, false);
    for (int i = 0; i < 256; ++i) {
        indexed.palette[4 * i] = uint8_t(i);
        indexed.palette[4 * i + 1] = uint8_t(255 - i);
        indexed.palette[4 * i + 2] = uint8_t(i / 2);
    }
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            indexed.pixels[y * indexed.stride + x] = uint8_t(x * 16 + y);
    const std::string path = dir.File("indexed.bmp");
    {
        CFileBMP file;
        ASSERT_TRUE(file.Open(path.c_str(), 1, nullptr));
        ASSERT_EQ(file.Write(&indexed, 0), 1);
    }
    ASSERT_TRUE(Magick("convert", path + " -depth 8 ppm:" + dir.File("indexed.ppm")));
    const Pnm seen = ReadPnm(dir.File("indexed.ppm"));
    ASSERT_EQ(seen.width, 16);
    const uint8_t* p = seen.At(5, 2);  // index 82
    EXPECT_EQ(p[0], 41);
    EXPECT_EQ(p[1], 255 - 82);
    EXPECT_EQ(p[2], 82);
}

TEST(BmpWrite, LayoutOfWrittenFiles) {
    CDIB rgb(32, 2, 2, false);
    CMemStream memory(nullptr, 256);
    CFileBMP file;
    ASSERT_TRUE(file.Open(nullptr, 1, &memory));
    ASSERT_EQ(file.Write(&rgb, 0), 1);
    ASSERT_EQ(memory.Tell(), 70);
    EXPECT_EQ(memory.GetData()[10], 54);
    EXPECT_EQ(memory.GetData()[2], 70);

    CDIB indexed(8, 3, 1, false);
    CMemStream memory8(nullptr, 2048);
    CFileBMP file8;
    ASSERT_TRUE(file8.Open(nullptr, 1, &memory8));
    ASSERT_EQ(file8.Write(&indexed, 0), 1);
    const uint8_t* bytes = memory8.GetData();
    EXPECT_EQ(bytes[10] | bytes[11] << 8, 1078);
    EXPECT_EQ(bytes[46] | bytes[47] << 8, 256);  // colours used
    EXPECT_EQ(memory8.Tell(), 1078 + 4);

    // A stream that cannot take the rows fails the write.
    std::vector<uint8_t> small(60);
    CMemStream tiny(small.data(), int(small.size()));
    CFileBMP failing;
    ASSERT_TRUE(failing.Open(nullptr, 1, &tiny));
    EXPECT_EQ(failing.Write(&rgb, 0), 0);
}

TEST(BmpRead, RowOrderAndPadding) {
    // 3 x 2 at 24 bits: 9 bytes + 3 fill bytes per row; the first row in the file is the bottom row.
    BmpBuilder b;
    b.width = 3;
    b.height = 2;
    b.pixels = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0xEE, 0xEE, 0xEE,
                11, 12, 13, 14, 15, 16, 17, 18, 19, 0xEE, 0xEE, 0xEE};
    std::unique_ptr<CDIB> block;
    ASSERT_EQ(DecodeBytes(b.Build(), 24, &block), 1);
    EXPECT_EQ(Pixel(block.get(), 0, 1)[0], 1);
    EXPECT_EQ(Pixel(block.get(), 2, 0)[2], 19);

    b.height = -2;  // stored top row first
    ASSERT_EQ(DecodeBytes(b.Build(), 32, &block), 1);
    EXPECT_EQ(block->height, 2);
    EXPECT_EQ(Pixel(block.get(), 0, 0)[0], 1);
    EXPECT_EQ(Pixel(block.get(), 2, 1)[2], 19);
    EXPECT_EQ(Pixel(block.get(), 2, 1)[3], 0);
}

TEST(BmpRead, PalettesAndLowDepths) {
    // 8 bits with 16 colours used: 64 palette bytes, then the pixels.
    BmpBuilder b;
    b.width = 2;
    b.bits = 8;
    b.colorsUsed = 16;
    for (int i = 0; i < 16; ++i)
        b.palette.insert(b.palette.end(), {uint8_t(i), uint8_t(i * 2), uint8_t(i * 3), 0});
    b.pixels = {15, 3, 0, 0};
    std::unique_ptr<CDIB> block;
    ASSERT_EQ(DecodeBytes(b.Build(), 24, &block), 1);
    EXPECT_EQ(Pixel(block.get(), 0, 0)[2], 45);
    EXPECT_EQ(Pixel(block.get(), 1, 0)[1], 6);
    // Into an 8-bit block: the indexes, and the palette in the block.
    ASSERT_EQ(DecodeBytes(b.Build(), 8, &block), 1);
    EXPECT_EQ(Pixel(block.get(), 0, 0)[0], 15);
    EXPECT_EQ(block->palette[4 * 15 + 2], 45);

    // An index beyond the colours used reads black, not whatever memory held.
    b.pixels = {200, 3, 0, 0};
    ASSERT_EQ(DecodeBytes(b.Build(), 32, &block), 1);
    EXPECT_EQ(Pixel(block.get(), 0, 0)[0] | Pixel(block.get(), 0, 0)[1] | Pixel(block.get(), 0, 0)[2], 0);

    // A colours-used count over 256 is clamped; the pixels still follow the declared palette.
    BmpBuilder big = b;
    big.colorsUsed = 1000;
    big.palette.assign(1000 * 4, 0);
    big.palette[4 * 3 + 1] = 99;
    big.pixels = {3, 3, 0, 0};
    ASSERT_EQ(DecodeBytes(big.Build(), 32, &block), 1);
    EXPECT_EQ(Pixel(block.get(), 1, 0)[1], 99);

    // One-bit files show their palette's two colours (here red for 0, blue for 1).
    BmpBuilder mono;
    mono.width = 10;
    mono.bits = 1;
    mono.palette = {0, 0, 255, 0, 255, 0, 0, 0};
    mono.pixels = {0xA0, 0x40, 0, 0};  // 1010 0000 01
    ASSERT_EQ(DecodeBytes(mono.Build(), 24, &block), 1);
    EXPECT_EQ(Pixel(block.get(), 0, 0)[0], 255);
    EXPECT_EQ(Pixel(block.get(), 0, 0)[2], 0);
    EXPECT_EQ(Pixel(block.get(), 1, 0)[2], 255);
    EXPECT_EQ(Pixel(block.get(), 9, 0)[0], 255);
    ASSERT_EQ(DecodeBytes(mono.Build(), 8, &block), 1);
    EXPECT_EQ(Pixel(block.get(), 0, 0)[0], 1);
    EXPECT_EQ(Pixel(block.get(), 1, 0)[0], 0);
    EXPECT_EQ(block->palette[4 * 1], 255);

    // Four bits, odd width: the row's last byte gives one pixel.
    BmpBuilder four;
    four.width = 3;
    four.bits = 4;
    for (int i = 0; i < 16; ++i)
        four.palette.insert(four.palette.end(), {uint8_t(i * 16), 0, 0, 0});
    four.pixels = {0x12, 0x30, 0, 0};
    ASSERT_EQ(DecodeBytes(four.Build(), 24, &block), 1);
    EXPECT_EQ(Pixel(block.get(), 0, 0)[0], 16);
    EXPECT_EQ(Pixel(block.get(), 1, 0)[0], 32);
    EXPECT_EQ(Pixel(block.get(), 2, 0)[0], 48);
}

TEST(BmpRead, SixteenBitLayoutsFollowTheGreenMask) {
    auto build = [](uint32_t green) {
        BmpBuilder b;
        b.width = 2;
        b.bits = 16;
        b.compression = 3;
        const uint32_t red = green == 0x7E0 ? 0xF800 : 0x7C00;
        for (uint32_t m : {red, green, 0x1Fu})
            b.masks.insert(b.masks.end(), {uint8_t(m), uint8_t(m >> 8), uint8_t(m >> 16), uint8_t(m >> 24)});
        b.pixels = {0xE0, 0x07, 0x00, 0xF8};  // 0x07E0, 0xF800
        return b.Build();
    };
    std::unique_ptr<CDIB> block;
    ASSERT_EQ(DecodeBytes(build(0x7E0), 24, &block), 1);
    EXPECT_EQ(Pixel(block.get(), 0, 0)[1], 0xFF);  // all green in 5-6-5, scaled to the full range
    EXPECT_EQ(Pixel(block.get(), 0, 0)[2], 0);
    EXPECT_EQ(Pixel(block.get(), 1, 0)[2], 0xFF);  // all red
    ASSERT_EQ(DecodeBytes(build(0x3E0), 24, &block), 1);
    EXPECT_EQ(Pixel(block.get(), 0, 0)[1], 0xFF);  // 0x07E0 in 5-5-5: green 0x1F
    EXPECT_EQ(Pixel(block.get(), 0, 0)[2], 0x08);  // and the low red bit, 1 of 31
}

// 16-bit files as ImageMagick writes them from a picture with transparency, with and without an alpha mask
// (V5 headers): each field is scaled to the full range (white is 255, not 248 or 240) and alpha comes from
// its mask. The picture ImageMagick was given is the reference, within one step of each field's bits (its own
// reading of 4-4-4-4 and 1-5-5-5 files stops short of the full range).
TEST(BmpRead, SixteenBitFilesWithAlphaKeepTheFullRange) {
    struct Case {
        const char* subtype;
        int colourStep, alphaStep;  // 255 / (2^bits - 1), rounded up; 0: no alpha
    };
    const int width = 37, height = 23;
    FilesTempDir dir;
    Pnm colour = MakeTestPicture(width, height);
    Pnm alpha = Pnm::Blank(width, height, 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            alpha.At(x, y)[0] = uint8_t(x * 255 / (width - 1));
    std::fill_n(colour.At(0, 0), 3, uint8_t{255});  // white at both top corners
    std::fill_n(colour.At(width - 1, 0), 3, uint8_t{255});
    WritePnm(dir.File("colour.ppm"), colour);
    WritePnm(dir.File("alpha.pgm"), alpha);
    for (const Case c :
         {Case{"RGB565", 9, 0}, Case{"RGB555", 9, 0}, Case{"ARGB4444", 17, 17}, Case{"ARGB1555", 9, 255}}) {
        SCOPED_TRACE(c.subtype);
        const std::string bmp = dir.File(std::string(c.subtype) + ".bmp");
        const std::string source = c.alphaStep ? dir.File("colour.ppm") + " " + dir.File("alpha.pgm") +
                                                     " -alpha off -compose copy_opacity -composite"
                                               : dir.File("colour.ppm");
        ASSERT_TRUE(Magick("convert", source + " -define bmp:subtype=" + c.subtype + " BMP:" + bmp));
        std::unique_ptr<CDIB> block = LoadBmpToDib(bmp.c_str());
        ASSERT_TRUE(block);
        ASSERT_EQ(block->bitsPerPixel, c.alphaStep ? 32 : 24);
        EXPECT_LE(MaxDifference(block.get(), colour), c.colourStep);
        const uint8_t* white = Pixel(block.get(), width - 1, 0);
        EXPECT_EQ(std::vector<int>(white, white + 3), (std::vector<int>{255, 255, 255}));
        if (!c.alphaStep) continue;
        EXPECT_EQ(white[3], 255);
        EXPECT_EQ(Pixel(block.get(), 0, 0)[3], 0);
        int worst = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                worst = std::max(worst, std::abs(int(Pixel(block.get(), x, y)[3]) - int(alpha.At(x, y)[0])));
        EXPECT_LE(worst, c.alphaStep);
    }
}

// A 32-bit bit-field file with the masks in a header of `headerSize` bytes (40: after it), pixels packed
// from (red, green, blue, alpha) values by the masks.
std::vector<uint8_t> BitFieldBmp(uint32_t headerSize, const std::array<uint32_t, 4>& masks, int width,
                                 int height, const std::vector<std::array<uint32_t, 4>>& values) {
    std::vector<uint8_t> out;
    const auto put16 = [&](uint32_t v) { PutLe(out, v, 2); };
    const auto put32 = [&](uint32_t v) { PutLe(out, v, 4); };
    const uint32_t offset = 14 + headerSize + (headerSize == 40 ? 12 : 0);
    const uint32_t imageSize = uint32_t(width * height * 4);
    put16(0x4D42);
    put32(offset + imageSize);
    put32(0);
    put32(offset);
    put32(headerSize);
    put32(uint32_t(width));
    put32(uint32_t(height));
    put16(1);
    put16(32);
    put32(3);
    put32(imageSize);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    for (int i = 0; i < (headerSize == 40 ? 3 : 4); ++i)
        put32(masks[size_t(i)]);
    if (headerSize > 56) {
        put32(0x73524742);  // sRGB
        out.resize(14 + headerSize, 0);
    }
    for (const auto& value : values) {
        uint32_t pixel = 0;
        for (size_t k = 0; k < 4; ++k) {
            if (masks[k] == 0) continue;
            const int shift = __builtin_ctz(masks[k]);
            pixel |= (value[k] << shift) & masks[k];
        }
        put32(pixel);
    }
    return out;
}

struct MaskCase {
    const char* name;
    uint32_t headerSize;
    std::array<uint32_t, 4> masks;  // red, green, blue, alpha
    int tolerance;
};

class BmpMaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(BmpMaskTest, ColoursFollowTheMasksAsImageMagickReadsThem) {
    const MaskCase& c = GetParam();
    const int width = 5, height = 3;
    std::vector<std::array<uint32_t, 4>> values;
    std::mt19937 random(11);
    for (int i = 0; i < width * height; ++i) {
        std::array<uint32_t, 4> value{};
        for (size_t k = 0; k < 4; ++k) {
            const uint32_t maximum = c.masks[k] >> (c.masks[k] ? __builtin_ctz(c.masks[k]) : 0);
            value[k] = maximum ? uint32_t(random()) % (maximum + 1) : 0;
        }
        values.push_back(value);
    }
    values[0] = {c.masks[0] >> __builtin_ctz(c.masks[0]), 0, 0, 0};  // full red
    FilesTempDir dir;
    const std::string bmp = dir.File("masks.bmp");
    WriteFileBytes(bmp, BitFieldBmp(c.headerSize, c.masks, width, height, values));
    ASSERT_TRUE(RunQuiet("convert " + bmp + " -depth 8 -type TrueColor ppm:" + dir.File("ref.ppm")));
    const Pnm reference = ReadPnm(dir.File("ref.ppm"));
    ASSERT_EQ(reference.width, width);

    for (const int depth : {24, 32}) {
        CFileBMP file;
        ASSERT_TRUE(file.Open(bmp.c_str(), 0, nullptr));
        auto block = std::make_unique<CDIB>(depth, width, height, false);
        ASSERT_EQ(file.Read(block.get()), 1);
        EXPECT_LE(MaxDifference(block.get(), reference), c.tolerance) << depth;
        EXPECT_EQ(Pixel(block.get(), 0, height - 1)[2], 0xFF);  // the first stored pixel is the bottom left
        EXPECT_EQ(Pixel(block.get(), 0, height - 1)[0], 0);
        if (depth == 32 && c.masks[3]) {
            // The alpha mask fills the fourth byte.
            const auto& last = values.back();
            const uint32_t maximum = c.masks[3] >> __builtin_ctz(c.masks[3]);
            EXPECT_EQ(Pixel(block.get(), width - 1, 0)[3], (last[3] * 255 + maximum / 2) / maximum);
        }
    }
}

const MaskCase kMaskCases[] = {
    {"info_header_bgr_order", 40, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}, 0},
    {"info_header_high_bytes", 40, {0xFF000000, 0x00FF0000, 0x0000FF00, 0}, 0},
    {"v4_header_with_alpha", 108, {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF}, 0},
    {"v5_header_ten_bits", 124, {0x3FF00000, 0x000FFC00, 0x000003FF, 0}, 1},
};

INSTANTIATE_TEST_SUITE_P(Files, BmpMaskTest, ::testing::ValuesIn(kMaskCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BmpRead, RunLengthData) {
    BmpBuilder b;
    b.width = 100;
    b.height = 2;
    b.bits = 8;
    b.compression = 1;
    b.colorsUsed = 4;
    b.palette = {0, 0, 0, 0, 10, 10, 10, 0, 20, 20, 20, 0, 30, 30, 30, 0};
    // A run of 300 cut at the row end; end of row; a literal of 3 (padded); end of picture.
    b.pixels = {255, 1, 45, 1, 0, 0, 0, 3, 2, 3, 1, 0, 0, 1};
    std::unique_ptr<CDIB> block;
    ASSERT_EQ(DecodeBytes(b.Build(), 24, &block), 1);
    EXPECT_EQ(Pixel(block.get(), 99, 1)[0], 10);  // bottom row filled to its end
    EXPECT_EQ(Pixel(block.get(), 0, 0)[0], 20);   // top row: the literal
    EXPECT_EQ(Pixel(block.get(), 1, 0)[0], 30);
    EXPECT_EQ(Pixel(block.get(), 2, 0)[0], 10);
    EXPECT_EQ(Pixel(block.get(), 3, 0)[0], 0);  // never reached: untouched

    // RLE4: a run alternates nibbles; a literal takes nibbles; a delta skips right and down.
    BmpBuilder r4;
    r4.width = 8;
    r4.height = 3;
    r4.bits = 4;
    r4.compression = 2;
    for (int i = 0; i < 16; ++i)
        r4.palette.insert(r4.palette.end(), {uint8_t(i), 0, 0, 0});
    r4.pixels = {5, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 2, 2, 1, 1, 0x77, 0, 1};
    ASSERT_EQ(DecodeBytes(r4.Build(), 32, &block), 1);
    const int row0[8] = {1, 2, 1, 2, 1, 3, 4, 5};  // bottom row of the picture (y = 2)
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(Pixel(block.get(), x, 2)[0], row0[x]) << x;
    EXPECT_EQ(Pixel(block.get(), 2, 0)[0], 7);  // after the delta (2 right, 1 down) from row 1
    EXPECT_EQ(Pixel(block.get(), 3, 0)[0], 0);
}

// A run-length file of a few bytes may claim a picture of 64 megapixels: the decoder keeps indexes only for
// the rows its data reaches, not a buffer of the claimed size.
TEST(BmpRead, ShortRunLengthDataTakesLittleMemory) {
    BmpBuilder b;
    b.width = b.height = 8192;
    b.bits = 8;
    b.compression = 1;
    b.palette.assign(1024, 0);
    b.palette[4 * 7 + 2] = 0xFF;                      // index 7 is red
    b.pixels = {3, 7, 0, 0, 0, 2, 4, 1, 2, 7, 0, 1};  // a run, end of row, a move, a run, end of picture
    std::vector<uint8_t> bytes = b.Build();
    CMemStream memory(bytes.data(), int(bytes.size()));
    memory.size = int64_t(bytes.size());
    CFileBMP file;
    ASSERT_TRUE(file.Open(nullptr, 0, &memory));
    CDIB block(8, b.width, b.height, false);  // the caller's block exists before the read
    ASSERT_TRUE(block.pixels);
    const test_support::PeakMemory read = test_support::MeasurePeakMemory([&] {
        if (!file.Read(&block)) return 0;
        const bool runs = Pixel(&block, 2, b.height - 1)[0] == 7 && Pixel(&block, 3, b.height - 1)[0] == 0 &&
                          Pixel(&block, 5, b.height - 3)[0] == 7 && Pixel(&block, 6, b.height - 3)[0] == 0;
        return runs ? 1 : -1;
    });
    EXPECT_EQ(read.result, 1);
    ASSERT_GE(read.growthKb, 0);
    EXPECT_LT(read.growthKb, 16 * 1024);
}

TEST(BmpRead, DamagedFiles) {
    BmpBuilder good;
    good.width = 4;
    good.height = 4;
    good.pixels.assign(4 * 12, 0x40);
    const std::vector<uint8_t> valid = good.Build();
    auto patched = [&](size_t offset, std::initializer_list<uint8_t> bytes) {
        std::vector<uint8_t> out = valid;
        std::copy(bytes.begin(), bytes.end(), out.begin() + std::ptrdiff_t(offset));
        return out;
    };
    auto cut = [&](size_t length) {
        return std::vector<uint8_t>(valid.begin(), valid.begin() + std::ptrdiff_t(length));
    };
    BmpBuilder eight = good;
    eight.bits = 8;
    eight.pixels.assign(4 * 4, 1);
    std::vector<uint8_t> eightCut = eight.Build();
    eightCut.resize(eightCut.size() - 6);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int expected;  // -1 Open fails, 0 Read fails, 1 picture
    };
    const Case cases[] = {
        {"valid", valid, 1},
        {"empty", {}, -1},
        {"bad magic", patched(0, {'P', 'K'}), -1},
        {"BA magic", patched(0, {'B', 'A'}), 1},
        {"cut in the file header", cut(10), -1},
        {"cut in the info header", cut(30), -1},
        {"zero width", patched(18, {0, 0, 0, 0}), -1},
        {"negative width", patched(18, {0xFF, 0xFF, 0xFF, 0xFF}), -1},
        {"zero height", patched(22, {0, 0, 0, 0}), -1},
        {"huge", patched(18, {0, 0, 2, 0}), -1},
        {"most negative height", patched(22, {0, 0, 0, 0x80}), -1},
        {"depth 7", patched(28, {7, 0}), -1},
        {"embedded jpeg", patched(30, {4, 0, 0, 0}), -1},
        {"rle8 on 24 bits", patched(30, {1, 0, 0, 0}), -1},
        {"header size 20", patched(14, {20, 0, 0, 0}), -1},
        {"24-bit rows cut short", cut(valid.size() - 5), 0},
        {"8-bit rows cut short", eightCut, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeBytes(c.bytes, 32), c.expected);
    }

    // A short 8-bit file decodes the rows it has; the rest stays as the block was (cleared).
    std::unique_ptr<CDIB> block;
    ASSERT_EQ(DecodeBytes(eightCut, 32, &block), 1);
    EXPECT_EQ(Pixel(block.get(), 0, 0)[0], 0);

    // Targets of the wrong size or depth are refused.
    CMemStream memory(const_cast<uint8_t*>(valid.data()), int(valid.size()));
    memory.size = int64_t(valid.size());
    CFileBMP file;
    ASSERT_TRUE(file.Open(nullptr, 0, &memory));
    CDIB wrongSize(32, 5, 4, false);
    EXPECT_EQ(file.Read(&wrongSize), 0);
    CDIB indexed(8, 4, 4, false);
    EXPECT_EQ(file.Read(&indexed), 0);
    EXPECT_FALSE(LoadBmpToDib("/nonexistent/x.bi"));
}

TEST(BmpRead, RandomDamageNeverCrashes) {
    std::vector<std::vector<uint8_t>> seeds;
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        BmpBuilder b;
        b.width = 13;
        b.height = 7;
        b.bits = bits;
        if (bits <= 8) b.palette.assign(size_t(4) << bits, 0x55);
        b.pixels.assign(size_t((13 * bits + 31) / 32 * 4) * 7, 0x3C);
        seeds.push_back(b.Build());
    }
    BmpBuilder rle;
    rle.width = 13;
    rle.height = 7;
    rle.bits = 8;
    rle.compression = 1;
    rle.palette.assign(1024, 0x22);
    rle.pixels = {5, 1, 0, 4, 1, 2, 3, 4, 0, 2, 3, 1, 0, 0, 200, 9, 0, 1};
    seeds.push_back(rle.Build());

    std::mt19937 rng(99);
    for (int round = 0; round < StressRounds(600); ++round) {
        std::vector<uint8_t> bytes = seeds[size_t(round) % seeds.size()];
        const int edits = 1 + int(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            // Mostly the headers, where damage matters most.
            const size_t at = rng() % 3 ? rng() % std::min<size_t>(bytes.size(), 70) : rng() % bytes.size();
            bytes[at] = uint8_t(rng());
        }
        if (round % 7 == 0) bytes.resize(rng() % bytes.size());
        for (int depth : {8, 24, 32}) {
            const int result = DecodeBytes(bytes, depth);
            EXPECT_TRUE(result >= -1 && result <= 1);
        }
    }
}

}  // namespace
