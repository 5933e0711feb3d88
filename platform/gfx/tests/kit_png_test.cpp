// PNG through the imaging kit: palette pictures of every depth with transparency, compared with ImageMagick,
// and small files whose stated sizes would make the reader take gigabytes.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

#include "platform/gfx/tests/KitTestSupport.h"
#include "tests/support/TempDir.h"

using gfx::KitFormat;
using gfx::KitImage;

namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// A palette PNG of the given bit depth: `colors` entries, the first `colors - 1` of them with alpha in tRNS,
// and indices that run through the whole palette.
bool WritePalettePng(const std::string& path, int width, int height, int bitDepth) {
    const int colors = 1 << bitDepth;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_color> palette(static_cast<size_t>(colors));
    std::vector<png_byte> alpha(static_cast<size_t>(colors - 1));
    for (int i = 0; i < colors; ++i) {
        palette[i] = png_color{static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i * 11),
                               static_cast<png_byte>(i * 90)};
        if (i < colors - 1) alpha[i] = static_cast<png_byte>(i * 60 + 20);
    }
    std::vector<std::vector<png_byte>> rows(static_cast<size_t>(height),
                                            std::vector<png_byte>(static_cast<size_t>(width), 0));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            rows[y][x] = static_cast<png_byte>((x * 3 + y * 5) % colors);
    }
    volatile bool written = false;  // read after a longjmp
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file.get());
        png_set_IHDR(png, info, width, height, bitDepth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_PLTE(png, info, palette.data(), colors);
        png_set_tRNS(png, info, alpha.data(), colors - 1, nullptr);
        png_write_info(png, info);
        png_set_packing(png);  // one index per byte in, packed in the file
        for (auto& row : rows)
            png_write_row(png, row.data());
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    return written;
}

}  // namespace

TEST(KitPng, PaletteWithTransparencyLikeImageMagick) {
    test_support::TempDir folder("kit-png");
    for (const int bitDepth : {1, 2, 4, 8}) {
        SCOPED_TRACE(bitDepth);
        const std::string path = folder.File("palette.png");
        // An odd width leaves the packed rows' last byte part-filled.
        ASSERT_TRUE(WritePalettePng(path, 13, 5, bitDepth));
        KitImage picture;
        ASSERT_TRUE(picture.Decode(path.c_str(), KitFormat::Png));
        EXPECT_TRUE(picture.HasAlpha());
        const auto theirs = kit_test::ImageMagickRgba(path);
        ASSERT_EQ(theirs.size(), 13u * 5 * 4);
        EXPECT_EQ(kit_test::KitRgba(picture), theirs);
    }
}

TEST(KitPng, ChunkLongerThanTheFileIsRefusedWithoutItsMemory) {
    // 44 bytes: a 1 x 1 header, then a text chunk stating almost 2 GB with three of its bytes present.
    auto png = kit_test::PngHeader(1, 1, 2);
    png.insert(png.end(), {0x7F, 0xFF, 0xFF, 0x00, 't', 'E', 'X', 't', 'k', 'e', 'y'});
    ASSERT_EQ(png.size(), 44u);
    const long growth = kit_test::RefusalGrowthKiB(png);
    ASSERT_GE(growth, 0) << "the file decoded, or the child failed";
    EXPECT_LT(growth, 16 * 1024) << "KiB";
}

TEST(KitPng, StatedSizeBeyondItsDataIsRefusedBeforeAllocating) {
    // 128 bytes: 16384 x 16384 RGB, one short IDAT, and the file ends (no IEND).
    auto png = kit_test::PngHeader(16384, 16384, 2);
    std::vector<uint8_t> idat(83, 0);
    idat[0] = 0x78;
    idat[1] = 0x9C;
    kit_test::AppendPngChunk(png, "IDAT", idat, static_cast<uint32_t>(idat.size()));
    ASSERT_EQ(png.size(), 128u);
    const long growth = kit_test::RefusalGrowthKiB(png);
    ASSERT_GE(growth, 0) << "the file decoded, or the child failed";
    EXPECT_LT(growth, 16 * 1024) << "KiB";
}
