// TIFF through the imaging kit: alpha (associated or not), CMYK with alpha and 16-bit CMYK, pixel for pixel
// as ImageMagick decodes the same files; and tiny files stating huge sizes.
#include <algorithm>
#include <cstdlib>

#include "platform/gfx/tests/KitTestSupport.h"
#include "tests/support/TempDir.h"

using gfx::KitFormat;
using gfx::KitImage;

TEST(KitTiff, ColoursAndAlphaLikeImageMagick) {
    test_support::TempDir folder("kit-tiff");
    // A colour ramp under an alpha ramp from clear to opaque, so every rounding shows.
    const std::string ramp =
        "-size 23x17 gradient:'rgb(250,120,10)'-'rgb(5,130,240)' -alpha set -channel A -fx 'i/(w-1)' "
        "+channel ";
    const struct {
        const char* name;
        std::string arguments;
        bool alpha;
    } variants[] = {
        {"RGB", "-size 23x17 gradient:red-blue -depth 8 ", false},
        {"RGBA unassociated", ramp + "-define tiff:alpha=unassociated -depth 8 ", true},
        {"RGBA associated", ramp + "-define tiff:alpha=associated -depth 8 ", true},
        {"CMYK 8-bit", "-size 23x17 gradient:red-blue -colorspace CMYK -depth 8 ", false},
        {"CMYK 8-bit with alpha", ramp + "-colorspace CMYK -depth 8 ", true},
        {"CMYK 16-bit", "-size 23x17 gradient:red-blue -colorspace CMYK -depth 16 ", false},
        {"CMYK 16-bit with alpha", ramp + "-colorspace CMYK -depth 16 ", true},
    };
    for (const auto& v : variants) {
        SCOPED_TRACE(v.name);
        const std::string path = folder.File("picture.tif");
        ASSERT_TRUE(test_support::Magick("convert", v.arguments + "'" + path + "'"));
        KitImage picture;
        ASSERT_TRUE(picture.Decode(path.c_str(), KitFormat::Unknown));
        EXPECT_EQ(picture.HasAlpha(), v.alpha);
        EXPECT_EQ(picture.SourceHasAlpha(), v.alpha);
        auto ours = kit_test::KitRgba(picture);
        auto theirs = kit_test::ImageMagickRgba(path);
        ASSERT_EQ(ours.size(), theirs.size());
        // Fully transparent pixels may keep any colour.
        for (size_t i = 0; i < ours.size(); i += 4) {
            if (theirs[i + 3] == 0 && ours[i + 3] == 0) {
                std::fill_n(ours.begin() + static_cast<long>(i), 3, 0);
                std::fill_n(theirs.begin() + static_cast<long>(i), 3, 0);
            }
        }
        // ImageMagick divides out alpha in floating point: its ties may round the other way.
        size_t differences = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            if (std::abs(ours[i] - theirs[i]) > 1 && differences++ < 4) {
                ADD_FAILURE() << "pixel " << i / 4 << " sample " << i % 4 << ": " << int{ours[i]} << ", not "
                              << int{theirs[i]};
            }
        }
        EXPECT_EQ(differences, 0u);
    }
}

TEST(KitTiff, StatedSizeBeyondItsDataIsRefusedBeforeAllocating) {
    // A small TIFF in one strip, its size then raised (rows per strip with it, so the strip stays the only
    // one): the strip's data cannot fill what is stated.
    const struct {
        const char* name;
        const char* arguments;
        uint32_t width, height;
    } cases[] = {
        {"uncompressed RGB", "-size 4x4 xc:red -depth 8 -compress None ", 16384, 16384},
        // Fax coding may make a blank line of a few bits, so the file's size alone allows these: the bytes
        // of the strip do not, nor does a bit for each line.
        {"Group 4 fax", "-size 64x64 xc:white -monochrome -compress Group4 ", 4096, 16384},
        {"Group 4 fax, narrow", "-size 64x64 xc:white -monochrome -compress Group4 ", 64, 100000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto tiff = kit_test::MakeWithImageMagick(c.arguments, "tif");
        ASSERT_GT(tiff.size(), 8u);
        ASSERT_EQ(tiff[0], 'I') << "little-endian, as ImageMagick writes on this machine";
        KitImage made;
        EXPECT_TRUE(made.DecodeMemory(tiff.data(), tiff.size(), KitFormat::Unknown)) << "the file as made";
        const uint32_t directory = tiff[4] | (tiff[5] << 8) | (tiff[6] << 16) | (uint32_t{tiff[7]} << 24);
        const size_t count = tiff[directory] | (tiff[directory + 1] << 8);
        for (size_t i = 0; i < count; ++i) {
            uint8_t* entry = tiff.data() + directory + 2 + i * 12;
            const int tag = entry[0] | (entry[1] << 8);
            if (tag != 256 && tag != 257 && tag != 278) continue;  // width, length, rows per strip
            const uint32_t size = tag == 256 ? c.width : c.height;
            const int type = entry[2] | (entry[3] << 8);
            ASSERT_EQ(entry[4] | (entry[5] << 8), 1) << "one value";
            for (int b = 0; b < (type == 4 ? 4 : 2); ++b)
                entry[8 + b] = uint8_t(size >> (8 * b));
        }
        const long growth = kit_test::RefusalGrowthKiB(tiff);
        ASSERT_GE(growth, 0) << "the file decoded, or the child failed";
        EXPECT_LT(growth, 16 * 1024) << "KiB";
    }
}
