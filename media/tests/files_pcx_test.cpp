// PCX reading and writing: the run-length coder, header rules, palettes (the fixed one of version 3 files),
// failed writes, damaged files, and round trips through ImageMagick.
#include <gtest/gtest.h>

#include <cstring>

#include "core/services/MemStream.h"
#include "files_kit_test_util.h"
#include "media/files/pcx/FilePCX.h"

using namespace readers_test;

namespace {

// Fields not named here stay zero, among them x min and y min, so x max and y max are simply the
// size minus one, stored low byte first. A width of 4 gives x max 3.
std::vector<uint8_t> PcxHeader(int version, int width, int height, int planes, int bitsPerPlane,
                               int paletteInfo) {
    std::vector<uint8_t> header(kPcxHeaderSize, 0);
    header[0] = 10;
    header[1] = static_cast<uint8_t>(version);
    header[2] = 1;
    header[3] = static_cast<uint8_t>(bitsPerPlane);
    header[8] = static_cast<uint8_t>(width - 1);
    header[9] = static_cast<uint8_t>((width - 1) >> 8);
    header[10] = static_cast<uint8_t>(height - 1);
    header[11] = static_cast<uint8_t>((height - 1) >> 8);
    header[65] = static_cast<uint8_t>(planes);
    // A plane's line is stored in an even number of bytes: at 8 bits, width 3 gives (3 + 1) & ~1 =
    // 4 and width 2 gives 3 & ~1 = 2. The division drops part bytes, so pass a width whose bits
    // fill whole bytes, as the callers below do.
    const int lineBytes = (width * bitsPerPlane / 8 + 1) & ~1;
    header[66] = static_cast<uint8_t>(lineBytes);
    header[67] = static_cast<uint8_t>(lineBytes >> 8);
    header[68] = static_cast<uint8_t>(paletteInfo);
    return header;
}

// Null stands for a failed Open as well as a failed Read, so a test that must tell them apart has
// to drive CFilePCX itself. The stream is declared before the reader and therefore outlives it.
std::unique_ptr<CDIB> ReadPcx(std::vector<uint8_t> bytes, int bits = 24) {
    CMemStream stream(bytes.data(), static_cast<int>(bytes.size()));
    CFilePCX file;
    if (!file.Open(nullptr, kMediaFileRead, &stream)) return nullptr;
    auto block = std::make_unique<CDIB>(bits, file.width, file.height, false);
    if (!file.Read(block.get())) return nullptr;
    return block;
}

std::vector<uint8_t> Encode(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    EncodePcxRle(data.data(), data.size(), out);
    return out;
}

}  // namespace

TEST(FilePcx, EncoderRunsAndHighBytes) {
    // A count byte is 0xC0 plus at most 63, so 100 equal bytes need two runs: 63 (0xFF) and 37
    // (0xC0 + 37 = 0xE5).
    EXPECT_EQ(Encode(std::vector<uint8_t>(100, 7)), (std::vector<uint8_t>{0xFF, 7, 0xE5, 7}));
    // A data byte with both top bits set would be taken for a count, so even a single one has to
    // be wrapped in a run of one, 0xC1.
    EXPECT_EQ(Encode({0xC5}), (std::vector<uint8_t>{0xC1, 0xC5}));
    EXPECT_EQ(Encode({1, 2, 2, 0xC0}), (std::vector<uint8_t>{1, 0xC2, 2, 0xC1, 0xC0}));

    // What the encoder writes, the decoder gives back, even when runs cross line ends.
    std::vector<uint8_t> data(300);
    // The 150 equal bytes are coded as runs of 63, 63 and 24. The first line below ends at byte
    // 100, which is 37 bytes into the second run, so the decoder has to carry the other 26 over to
    // the next call.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i < 150 ? 0xC7 : i * 7);
    const auto encoded = Encode(data);
    PcxRleDecoder decoder(encoded.data(), encoded.size());
    std::vector<uint8_t> back(data.size());
    ASSERT_TRUE(decoder.DecodeLine(back.data(), 100));
    ASSERT_TRUE(decoder.DecodeLine(back.data() + 100, 200));
    EXPECT_EQ(back, data);
    EXPECT_FALSE(decoder.DecodeLine(back.data(), 1)) << "the data is used up";
}

TEST(FilePcx, ThreeByOneBlockHasFourBytesPerLine) {
    auto block = MakePatternBlock(24, 3, 1, 1);
    std::vector<uint8_t> room(1024);
    CMemStream stream(room.data(), static_cast<int>(room.size()));
    CFilePCX file;
    ASSERT_TRUE(file.Open(nullptr, 1, &stream));
    ASSERT_EQ(file.Write(block.get(), 0), 1);
    // Bytes 66 and 67 hold the length of one plane's line, low byte first: three pixels rounded up
    // to the even 4, not the nine bytes of three planes together.
    EXPECT_EQ(room[66] | (room[67] << 8), 4);
    EXPECT_EQ(room[1], 5);
    EXPECT_EQ(room[65], 3);
}

// Only Open is called here, so each refusal has to come from the header and the amount of data,
// before a caller sizes a block from the stated width and height.
TEST(FilePcx, HeaderChecks) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool opens;
    };
    // The header and run-length data for `bytes` bytes of lines.
    const auto withLines = [](std::vector<uint8_t> header, size_t bytes) {
        // Zeros pack 63 to a pair of bytes; the 48 bytes of the good case become the single run
        // 0xF0 0.
        const std::vector<uint8_t> data = Encode(std::vector<uint8_t>(bytes, 0));
        header.insert(header.end(), data.begin(), data.end());
        return header;
    };
    auto oneWide = PcxHeader(5, 1, 4, 3, 8, 1);
    oneWide[8] = oneWide[9] = 0;  // x max equal to x min
    auto notPcx = PcxHeader(5, 4, 4, 3, 8, 1);
    notPcx[0] = 11;
    // In the last case 63 zeros shrink to the two bytes 0xFF 0, while the header states 16384 x
    // 16384 = 268435456 bytes. A pair yields 63 bytes at most, so the shortage can be told without
    // decoding.
    const Case cases[] = {
        {"one pixel wide", oneWide, false},
        {"1 bit", PcxHeader(5, 8, 2, 1, 1, 1), false},
        {"4 bits", PcxHeader(5, 8, 2, 1, 4, 1), false},
        {"manufacturer", notPcx, false},
        {"24 bits", withLines(PcxHeader(5, 8, 2, 3, 8, 1), 8 * 3 * 2), true},
        // One run where 16384 lines of 16384 bytes are stated.
        {"run-length data too short for its size", withLines(PcxHeader(5, 16384, 16384, 1, 8, 1), 63), false},
    };
    for (const Case& c : cases) {
        // The cases are const, so a copy provides the writable buffer for the stream.
        auto bytes = c.bytes;
        CMemStream stream(bytes.data(), static_cast<int>(bytes.size()));
        CFilePCX file;
        EXPECT_EQ(file.Open(nullptr, kMediaFileRead, &stream) != 0, c.opens) << c.name;
    }
}

TEST(FilePcx, PalettesOfEightBitFiles) {
    // Two rows of two pixels, indices 1 and 200 (a run of one, since 200 is above 0xC0).
    const std::vector<uint8_t> pixels = {1, 0xC1, 200, 1, 0xC1, 200};
    // The bytes are the same for each version and palette setting, so differences between the
    // results below come from those two header fields alone. The palette is the last 768 bytes,
    // right behind its 0x0C marker.
    auto make = [&](int version, int paletteInfo) {
        auto bytes = PcxHeader(version, 2, 2, 1, 8, paletteInfo);
        bytes.insert(bytes.end(), pixels.begin(), pixels.end());
        bytes.push_back(0);  // padding so a palette can follow
        bytes.push_back(0x0C);
        // The three channels follow different formulas so that swapped ones show up: entry 200 is
        // red 200, green 55, blue 100.
        for (int i = 0; i < 256; ++i) {
            bytes.push_back(static_cast<uint8_t>(i));        // R
            bytes.push_back(static_cast<uint8_t>(255 - i));  // G
            bytes.push_back(static_cast<uint8_t>(i / 2));    // B
        }
        return bytes;
    };
    auto colour = ReadPcx(make(5, 1));
    ASSERT_TRUE(colour);
    // Blocks store blue first while the file stores red first. Entry 1 is (1, 254, 0) in the file
    // and 0, 254, 1 in the block; offset 5 is the red of the second pixel.
    EXPECT_EQ(colour->pixels[0], 0);    // B of entry 1
    EXPECT_EQ(colour->pixels[1], 254);  // G
    EXPECT_EQ(colour->pixels[2], 1);    // R
    EXPECT_EQ(colour->pixels[5], 200);

    auto grey = ReadPcx(make(5, 2));
    ASSERT_TRUE(grey);
    // Palette information 2 makes the index itself the grey level. Going through the appended
    // palette would give blue 100 and green 55 here instead of 200 twice.
    EXPECT_EQ(grey->pixels[3], 200);
    EXPECT_EQ(grey->pixels[4], 200);

    EXPECT_FALSE(ReadPcx(make(5, 3))) << "unknown palette information";

    // Version 3 carries no palette: the fixed one, the same on every machine.
    auto old = ReadPcx(make(3, 1));
    // The file still ends in the palette that make() appended, and a version 3 reader must pass it
    // over.
    ASSERT_TRUE(old);
    const auto& standard = StandardPcxPalette();
    // The standard palette has four bytes an entry, red first. Offset 2 in the block is the red of
    // index 1, and offset 3 is the blue of index 200, hence the + 2.
    EXPECT_EQ(old->pixels[2], standard[1 * 4]);
    EXPECT_EQ(old->pixels[3], standard[200 * 4 + 2]);
    EXPECT_EQ(standard[255 * 4], 255);
    EXPECT_EQ(standard[255 * 4 + 1], 255);
}

TEST(FilePcx, FailedWriteIsReported) {
    auto block = MakePatternBlock(32, 50, 20, 4);
    // The 128-byte header fits and leaves 72 bytes for 1000 patterned pixels, so Open succeeds and
    // the shortage appears during Write.
    std::vector<uint8_t> small(200);
    CMemStream stream(small.data(), static_cast<int>(small.size()));
    CFilePCX file;
    ASSERT_TRUE(file.Open(nullptr, 1, &stream));
    EXPECT_EQ(file.Write(block.get(), 0), 0);
}

TEST(FilePcx, DamagedFilesNeverCrash) {
    auto block = MakePatternBlock(24, 9, 6, 8);
    std::vector<uint8_t> room(4096);
    CMemStream stream(room.data(), static_cast<int>(room.size()));
    CFilePCX writer;
    ASSERT_TRUE(writer.Open(nullptr, 1, &stream));
    ASSERT_EQ(writer.Write(block.get(), 0), 1);
    // The buffer is larger than the file, so the stream position after writing gives the real
    // length. Without this trim the cuts below would mostly remove unused zeros.
    const std::vector<uint8_t> bytes(room.begin(), room.begin() + stream.Tell());
    // The whole file must read first; otherwise the failures in the loop would prove nothing about
    // the cuts.
    ASSERT_TRUE(ReadPcx(bytes));
    // A 24-bit file has no palette behind its pixels, so losing even the last byte takes away
    // picture data and must fail.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        EXPECT_FALSE(ReadPcx(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut))));
    }
    // The result is ignored because a changed pixel byte still leaves a readable picture. Getting
    // through each change without a crash is the test.
    for (size_t at = 0; at < bytes.size(); ++at) {
        auto changed = bytes;
        changed[at] ^= 0xA5;
        ReadPcx(changed, 32);
    }
}

TEST(FilePcx, WrittenFilesReadBackThroughImageMagick) {
    TempFolder folder;
    for (const int bits : {24, 32}) {
        // Width 37 needs a padding byte on each plane's line, 38 and 2 do not.
        for (const int width : {1 + 1, 37, 38}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, width " + std::to_string(width));
            auto block = MakePatternBlock(bits, width, 29, static_cast<uint32_t>(width));
            const std::string pcx = folder / "ours.pcx";
            {
                // The inner scope destroys the writer before ImageMagick and our own reader open
                // the file.
                CFilePCX file;
                ASSERT_TRUE(file.Open(pcx.c_str(), 1, nullptr));
                ASSERT_EQ(file.Write(block.get(), 0), 1);
            }
            WriteBlockPpm(block.get(), folder / "expected.ppm");
            Magick("convert", Quote(pcx) + " " + Quote(folder / "theirs.ppm"));
            EXPECT_EQ(CountDifferentPixels(folder / "expected.ppm", folder / "theirs.ppm"), 0);

            CFilePCX reader;
            ASSERT_TRUE(reader.Open(pcx.c_str(), kMediaFileRead, nullptr));
            // The target is 24-bit even when the source had 32, so the comparison is about colours
            // and not about the fourth byte.
            CDIB back(24, reader.width, reader.height, false);
            ASSERT_TRUE(reader.Read(&back));
            EXPECT_TRUE(SameColors(&back, block.get()));
        }
    }
}

TEST(FilePcx, ReadsWhatImageMagickWrites) {
    TempFolder folder;
    WriteBlockPpm(MakePatternBlock(24, 41, 27, 9).get(), folder / "source.ppm");
    Magick("convert", "-size 41x27 gradient:yellow-navy -depth 8 " + Quote(folder / "gradient.ppm"));
    struct Variant {
        const char* name;
        const char* input;
        const char* options;
    };
    const Variant variants[] = {
        {"true colour", "source.ppm", ""},
        {"paletted", "gradient.ppm", "-colors 60 -type Palette"},
        {"grey", "gradient.ppm", "-colorspace Gray -type Grayscale"},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        const std::string pcx = folder / "theirs.pcx";
        Magick("convert", Quote(folder / v.input) + " " + v.options + " " + Quote(pcx));
        // ImageMagick decodes its own PCX again for the reference. Colours lost when reducing to
        // 60 or to grey are then lost on both sides, and only the decoding is compared.
        Magick("convert", Quote(pcx) + " " + Quote(folder / "theirs.ppm"));
        CFilePCX file;
        ASSERT_TRUE(file.Open(pcx.c_str(), kMediaFileRead, nullptr));
        CDIB block(32, file.width, file.height, false);
        ASSERT_TRUE(file.Read(&block));
        WriteBlockPpm(&block, folder / "ours.ppm");
        EXPECT_EQ(CountDifferentPixels(folder / "ours.ppm", folder / "theirs.ppm"), 0);
    }
}
