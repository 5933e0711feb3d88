// TGA reading and writing: header rules, run-length rows, colour maps, failed writes, damaged files, and
// round trips through ImageMagick.
#include <gtest/gtest.h>

#include <cstring>

#include "core/services/MemStream.h"
#include "files_kit_test_util.h"
#include "media/files/tga/FileTGA.h"

using namespace readers_test;

namespace {

// The defaults describe a picture without a colour map whose first row is the bottom one. The
// fields not set, such as the length of the ID text, stay zero, so the map or the pixels follow
// the header directly.
std::vector<uint8_t> TgaHeader(int type, int width, int height, int depth, int descriptor = 0,
                               int mapFirst = 0, int mapLength = 0, int mapEntryBits = 0) {
    std::vector<uint8_t> header(kTgaHeaderSize, 0);
    // The flag for a colour map follows from its length, so a test cannot state one without the
    // other.
    header[1] = mapLength ? 1 : 0;
    header[2] = static_cast<uint8_t>(type);
    header[3] = static_cast<uint8_t>(mapFirst);
    header[4] = static_cast<uint8_t>(mapFirst >> 8);
    header[5] = static_cast<uint8_t>(mapLength);
    header[6] = static_cast<uint8_t>(mapLength >> 8);
    header[7] = static_cast<uint8_t>(mapEntryBits);
    header[12] = static_cast<uint8_t>(width);
    header[13] = static_cast<uint8_t>(width >> 8);
    header[14] = static_cast<uint8_t>(height);
    header[15] = static_cast<uint8_t>(height >> 8);
    header[16] = static_cast<uint8_t>(depth);
    header[17] = static_cast<uint8_t>(descriptor);
    return header;
}

std::vector<uint8_t> WithData(std::vector<uint8_t> header, const std::vector<uint8_t>& data) {
    header.insert(header.end(), data.begin(), data.end());
    return header;
}

// Opens the bytes and reads them into a 24-bit block; null when Open or Read fails.
std::unique_ptr<CDIB> ReadTga(std::vector<uint8_t> bytes, int bits = 24) {
    CMemStream stream(bytes.data(), static_cast<int>(bytes.size()));
    CFileTGA file;
    if (!file.Open(nullptr, kMediaFileRead, &stream)) return nullptr;
    auto block = std::make_unique<CDIB>(bits, file.width, file.height, false);
    if (!file.Read(block.get())) return nullptr;
    return block;
}

// Row 0 is the top of the picture. The stride is used instead of width times bytes per pixel,
// because rows may carry padding: two 24-bit pixels are 6 bytes, which is not a multiple of 4.
const uint8_t* PixelAt(CDIB* block, int x, int y) {
    return block->pixels + static_cast<size_t>(y) * block->stride + x * block->BytesPerPixel();
}

}  // namespace

TEST(FileTga, FirstRowOfABottomUpFileIsTheBottomRow) {
    auto bytes = TgaHeader(2, 2, 2, 24);
    const uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    bytes.insert(bytes.end(), std::begin(pixels), std::end(pixels));
    auto block = ReadTga(bytes);
    ASSERT_TRUE(block);
    // With descriptor 0 the file's first pixel belongs at the left of the bottom row, y = 1, and
    // its third pixel starts the top row. The bytes keep their order, since TGA stores blue first
    // as the block does.
    EXPECT_EQ(0, std::memcmp(PixelAt(block.get(), 0, 1), pixels, 3));
    EXPECT_EQ(0, std::memcmp(PixelAt(block.get(), 1, 1), pixels + 3, 3));
    EXPECT_EQ(0, std::memcmp(PixelAt(block.get(), 0, 0), pixels + 6, 3));

    // Top-down and right-to-left descriptors.
    bytes[17] = 0x30;
    block = ReadTga(bytes);
    ASSERT_TRUE(block);
    // 0x30 sets bit 5 (top row first) and bit 4 (right to left). The first pixel now lands at the
    // top right and the fourth at the bottom left.
    EXPECT_EQ(0, std::memcmp(PixelAt(block.get(), 1, 0), pixels, 3));
    EXPECT_EQ(0, std::memcmp(PixelAt(block.get(), 0, 1), pixels + 9, 3));
}

TEST(FileTga, RunLengthRowsMustEndAtAPacketEnd) {
    // Two rows of 2 pixels: a run of two, then two literals.
    auto good = TgaHeader(10, 2, 2, 24, 0x20);
    // The top bit marks a run and the low seven bits hold the count minus one: 0x81 repeats one
    // pixel twice, 0x01 is followed by two separate pixels.
    const uint8_t data[] = {0x81, 10, 20, 30, 0x01, 1, 2, 3, 4, 5, 6};
    good.insert(good.end(), std::begin(data), std::end(data));
    auto block = ReadTga(good);
    ASSERT_TRUE(block);
    EXPECT_EQ(PixelAt(block.get(), 1, 0)[2], 30);
    EXPECT_EQ(PixelAt(block.get(), 1, 1)[0], 4);

    // A run of three in a row of two runs into the next row.
    auto crossing = TgaHeader(10, 2, 2, 24);
    // 0x82 is a run of three and 0x80 a run of one. Together they give the four pixels that a 2 x
    // 2 picture needs, so the total is right and the crossing of the row end is what must be
    // refused.
    const uint8_t bad[] = {0x82, 10, 20, 30, 0x80, 1, 2, 3};
    crossing.insert(crossing.end(), std::begin(bad), std::end(bad));
    EXPECT_FALSE(ReadTga(crossing));
}

TEST(FileTga, ColourMapMustFitIn256Entries) {
    // Two entries starting at 254 fill 254 and 255, the last places there are. Starting at 255,
    // the second would be entry 256.
    for (const int first : {254, 255}) {
        auto bytes = TgaHeader(1, 2, 1, 8, 0, first, 2, 16);
        // Entries: pure blue (0x001F) and pure red (0x7C00).
        const uint8_t map[] = {0x1F, 0x00, 0x00, 0x7C};
        bytes.insert(bytes.end(), std::begin(map), std::end(map));
        bytes.push_back(static_cast<uint8_t>(first));
        // For 255 the sum is 256, which the cast turns into pixel value 0. The file must be
        // refused for its map, whatever the pixels say.
        bytes.push_back(static_cast<uint8_t>(first + 1));
        auto block = ReadTga(bytes);
        if (first == 254) {
            ASSERT_TRUE(block);
            // A 5-bit channel is widened by a plain shift, 31 << 3 = 0xF8, without filling the low
            // bits up to 0xFF.
            EXPECT_EQ(PixelAt(block.get(), 0, 0)[0], 0xF8);
            EXPECT_EQ(PixelAt(block.get(), 1, 0)[2], 0xF8);
        } else {
            EXPECT_FALSE(block) << "index 256 must fail";
        }
    }
}

TEST(FileTga, HeaderChecks) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The 4 x 4 case would need 48 bytes of pixels and has none. The run-length case needs 16384 x
    // 128 = 2097152 packets of at least five bytes, and one is there; both can be told from the
    // sizes without decoding.
    const Case cases[] = {
        {"unknown type", TgaHeader(4, 1, 1, 24)},
        {"depth 12", TgaHeader(2, 1, 1, 12)},
        {"zero width", TgaHeader(2, 0, 1, 24)},
        {"too short for its pixels", TgaHeader(2, 4, 4, 24)},
        // One run of 128 pixels where 16384 rows of 128 packets each are stated.
        {"run-length data too short for its size",
         WithData(TgaHeader(10, 16384, 16384, 32, 0x20), {0xFF, 0, 0, 0, 0})},
        {"shorter than a header", std::vector<uint8_t>(10, 2)},
    };
    for (const Case& c : cases) {
        // The stream needs a writable buffer and the cases are const, hence the copy.
        std::vector<uint8_t> bytes = c.bytes;
        CMemStream stream(bytes.data(), static_cast<int>(bytes.size()));
        CFileTGA file;
        EXPECT_FALSE(file.Open(nullptr, kMediaFileRead, &stream)) << c.name;
    }
}

TEST(FileTga, TargetMustMatchTheFile) {
    auto bytes = TgaHeader(2, 2, 2, 24);
    // Twelve bytes are exactly the 2 x 2 pixels of three bytes, so Open accepts the file and the
    // failures below are due to the target blocks.
    bytes.resize(bytes.size() + 12, 7);
    CMemStream stream(bytes.data(), static_cast<int>(bytes.size()));
    CFileTGA file;
    ASSERT_TRUE(file.Open(nullptr, kMediaFileRead, &stream));
    CDIB wrongSize(24, 3, 2, false);
    CDIB wrongDepth(16, 2, 2, false);
    EXPECT_FALSE(file.Read(&wrongSize));
    EXPECT_FALSE(file.Read(&wrongDepth));
}

TEST(FileTga, FailedWriteIsReported) {
    auto block = MakePatternBlock(24, 40, 30, 3);
    // The caller's buffer holds the header but not the pixels.
    std::vector<uint8_t> small(100);
    CMemStream stream(small.data(), static_cast<int>(small.size()));
    CFileTGA file;
    ASSERT_TRUE(file.Open(nullptr, 1, &stream));
    EXPECT_EQ(file.Write(block.get(), 0), 0);

    CDIB grey(8, 4, 4, false);
    // There is ample room this time, so the refusal can only come from the 8-bit depth.
    std::vector<uint8_t> room(4096);
    CMemStream roomy(room.data(), static_cast<int>(room.size()));
    CFileTGA other;
    ASSERT_TRUE(other.Open(nullptr, 1, &roomy));
    EXPECT_EQ(other.Write(&grey, 0), 0) << "only 24 and 32 bits are written";
}

TEST(FileTga, DamagedFilesNeverCrash) {
    // Every cut of a run-length file and every single-byte change of its packets.
    auto bytes = TgaHeader(10, 7, 5, 32);
    std::mt19937 random(5);
    for (int i = 0; i < 5 * 3; ++i) {
        // The mask keeps the run bit and two count bits, so packets cover one to four pixels. A
        // literal packet of more than one pixel also swallows bytes meant for the packets after
        // it, which adds to the disorder.
        bytes.push_back(static_cast<uint8_t>(random() & 0x83));
        for (int k = 0; k < 4; ++k)
            bytes.push_back(static_cast<uint8_t>(random()));
    }
    // The uncut file is included, and nothing is expected of any result: random packets need not
    // end with their rows, so even the whole file may be refused.
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        ReadTga(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)), 32);
    }
    // The header is left alone so that the size and type stay valid and the change reaches the
    // packet decoder.
    for (size_t at = kTgaHeaderSize; at < bytes.size(); ++at) {
        auto changed = bytes;
        // Flipping a packet's first byte turns a run into literals or the reverse and changes its
        // count: 0x81, a run of 2, becomes 0x7E, 127 literals.
        changed[at] ^= 0xFF;
        ReadTga(changed, 32);
    }
}

// The parameter is the depth in bits of the block that is written and read back.
class TgaWithImageMagick : public ::testing::TestWithParam<int> {};

TEST_P(TgaWithImageMagick, WrittenFilesReadBackTheSame) {
    TempFolder folder;
    const int bits = GetParam();
    auto block = MakePatternBlock(bits, 37, 23, 11);
    const std::string tga = folder / "ours.tga";
    {
        // The writer goes out of scope before the file is read by ImageMagick and by our own
        // reader.
        CFileTGA file;
        ASSERT_TRUE(file.Open(tga.c_str(), 1, nullptr));
        ASSERT_EQ(file.Write(block.get(), 0), 1);
    }
    WriteBlockPpm(block.get(), folder / "expected.ppm");
    // This ImageMagick keeps a TGA's origin as metadata; -auto-orient applies it.
    Magick("convert", Quote(tga) + " -auto-orient -alpha off " + Quote(folder / "theirs.ppm"));
    EXPECT_EQ(CountDifferentPixels(folder / "expected.ppm", folder / "theirs.ppm"), 0);

    // And our reader gives back what was written.
    CFileTGA reader;
    ASSERT_TRUE(reader.Open(tga.c_str(), kMediaFileRead, nullptr));
    // The depth is that of the written block, so the 32-bit case also covers reading into four
    // bytes a pixel.
    CDIB back(bits, reader.width, reader.height, false);
    ASSERT_TRUE(reader.Read(&back));
    EXPECT_TRUE(SameColors(&back, block.get()));
}

// Another depth added here runs the whole round trip, so Write has to support it first; an 8-bit
// block is refused, as tested above.
INSTANTIATE_TEST_SUITE_P(Depths, TgaWithImageMagick, ::testing::Values(24, 32));

TEST(FileTga, ReadsWhatImageMagickWrites) {
    TempFolder folder;
    const std::string source = folder / "source.ppm";
    WriteBlockPpm(MakePatternBlock(24, 45, 31, 21).get(), source);
    Magick("convert", "-size 45x31 gradient:red-blue " + Quote(folder / "gradient.ppm"));
    struct Variant {
        const char* name;
        const char* input;
        const char* options;
    };
    // The plain and RLE variants form pairs on the same input, so a fault that shows in just one
    // of them points to the packets rather than to the pixel format. The last one sets a constant
    // alpha of 60%.
    const Variant variants[] = {
        {"plain", "source.ppm", ""},
        {"rle", "source.ppm", "-compress RLE"},
        {"top-down", "source.ppm", "-orient TopLeft"},
        {"grey", "gradient.ppm", "-colorspace Gray -type Grayscale"},
        {"grey rle", "gradient.ppm", "-colorspace Gray -type Grayscale -compress RLE"},
        {"colour-mapped", "gradient.ppm", "-colors 50 -type Palette"},
        {"colour-mapped rle", "gradient.ppm", "-colors 50 -type Palette -compress RLE"},
        {"alpha", "source.ppm", "-alpha set -channel A -evaluate set 60% +channel"},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        const std::string tga = folder / "theirs.tga";
        Magick("convert", Quote(folder / v.input) + " " + v.options + " " + Quote(tga));
        // The reference comes from the TGA itself, so colours lost in reducing to 50 do not count.
        // Alpha is dropped without blending, so the reader has to hand over the stored colours
        // unscaled.
        Magick("convert", Quote(tga) + " -auto-orient -alpha off " + Quote(folder / "theirs.ppm"));
        CFileTGA file;
        ASSERT_TRUE(file.Open(tga.c_str(), kMediaFileRead, nullptr));
        // One 32-bit target serves the grey, colour-mapped and true-colour files alike, so the
        // reader has to expand each of them to four bytes a pixel.
        CDIB block(32, file.width, file.height, false);
        ASSERT_TRUE(file.Read(&block));
        WriteBlockPpm(&block, folder / "ours.ppm");
        EXPECT_EQ(CountDifferentPixels(folder / "ours.ppm", folder / "theirs.ppm"), 0);
    }
}
