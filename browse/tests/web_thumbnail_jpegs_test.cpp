// The thumbnail JPEGs kept by their pixels: a hit gives the bytes encoding would give, another picture is
// encoded anew, and the oldest entries go at the limits.
#include <gtest/gtest.h>

#include "browse/web/ThumbnailJpegs.h"
#include "browse/web/WebRoutes.h"
#include "media/image/ImgBlock.h"

namespace {

// A 32-bit block with a gradient; `seed` changes the top rows, `alignStride16` the row padding.
std::unique_ptr<CImgBlock> Picture(int width, int height, int seed, bool alignStride16 = false) {
    auto block = std::make_unique<CDIB>(32, width, height, alignStride16);
    const BlockLock locked(block.get());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 4; ++x)
            locked.pixels()[y * block->stride + x] = static_cast<uint8_t>(x * 3 + y * 5);
    for (int x = 0; x < width * 4 * 2; ++x)
        locked.pixels()[x % (width * 4) + x / (width * 4) * block->stride] = static_cast<uint8_t>(seed * 80);
    return block;
}

TEST(ThumbnailJpegs, SamePixelsGiveTheEncodedBytesOnceKept) {
    ThumbnailJpegs jpegs;
    const auto first = Picture(30, 20, 1);
    const std::optional<std::string> encoded = EncodeThumbnail(first.get());
    ASSERT_TRUE(encoded);
    EXPECT_EQ(jpegs.Encode(first.get()), encoded);
    EXPECT_EQ(jpegs.Entries(), 1u);
    // The same picture in another block with padded rows: the kept bytes.
    const auto padded = Picture(30, 20, 1, true);
    ASSERT_NE(padded->stride, first->stride);
    EXPECT_EQ(jpegs.Encode(padded.get()), encoded);
    EXPECT_EQ(jpegs.Entries(), 1u);
    // Other pixels or another size: encoded anew.
    const auto other = Picture(30, 20, 2);
    EXPECT_EQ(jpegs.Encode(other.get()), EncodeThumbnail(other.get()));
    EXPECT_NE(jpegs.Encode(other.get()), encoded);
    const auto taller = Picture(30, 21, 1);
    EXPECT_EQ(jpegs.Encode(taller.get()), EncodeThumbnail(taller.get()));
    EXPECT_EQ(jpegs.Entries(), 3u);
    EXPECT_FALSE(jpegs.Encode(nullptr));
}

TEST(ThumbnailJpegs, TheLeastRecentlyUsedGoAtTheLimits) {
    ThumbnailJpegs jpegs(2);
    const auto a = Picture(16, 16, 1), b = Picture(16, 16, 2), c = Picture(16, 16, 3);
    jpegs.Encode(a.get());
    jpegs.Encode(b.get());
    jpegs.Encode(a.get());  // a is now the most recent: c replaces b
    jpegs.Encode(c.get());
    EXPECT_EQ(jpegs.Entries(), 2u);
    ThumbnailJpegs small(8, 1000);  // fewer bytes than one 16x16 picture: nothing kept
    EXPECT_EQ(small.Encode(a.get()), EncodeThumbnail(a.get()));
    EXPECT_EQ(small.Entries(), 0u);
}

}  // namespace
