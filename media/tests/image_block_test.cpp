// Image blocks: geometry of CDIB, CYUV and aliases, IDIB reference counting, copies and depth conversions.
#include <gtest/gtest.h>

#include "media/image/ImgBlock.h"
#include "media/tests/image_test_util.h"

namespace {

// Row bytes are the pixel bytes rounded up to a multiple of 4; with align set, the stride is
// rounded up further to a multiple of 16. Six 24-bit pixels take 18 bytes, giving 20 row bytes and
// a stride of 20, or 32 when aligned.
TEST(CDIB, RowBytesAndStride) {
    struct Case {
        int bits, width;
        bool align;
        int rowBytes, stride;
    };
    for (const Case& c : {Case{24, 5, false, 16, 16}, Case{24, 5, true, 16, 16}, Case{24, 6, false, 20, 20},
                          Case{24, 6, true, 20, 32}, Case{32, 3, false, 12, 12}, Case{8, 3, false, 4, 4},
                          Case{8, 1, true, 4, 16}}) {
        CDIB dib(c.bits, c.width, 3, c.align);
        EXPECT_EQ(dib.rowBytes, c.rowBytes) << c.bits << " " << c.width;
        EXPECT_EQ(dib.stride, c.stride) << c.bits << " " << c.width;
        EXPECT_EQ(dib.size, c.stride * 3);
        // The start of the pixels is on a 16-byte boundary even when the rows are not aligned, so
        // this holds for each case of the table.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(dib.pixels) % 16, 0u);
        EXPECT_EQ(dib.palette != nullptr, c.bits <= 8);
    }
}

TEST(CDIB, NewPixelsStartCleared) {
    // Rows of 37 x 4 = 148 bytes get a stride of 160. The loop runs over dib.size, so the padding
    // at the end of each row must be cleared as well.
    CDIB dib(32, 37, 19, true);
    ASSERT_NE(dib.pixels, nullptr);
    for (int i = 0; i < dib.size; ++i)
        ASSERT_EQ(dib.pixels[i], 0) << i;
}

TEST(CDIB, ImpossibleSizeGivesNoPixels) {
    // This would need 40,000,000,000 bytes, more than a 32-bit size can express. The constructor
    // still returns normally and leaves pixels null, so code that creates blocks has to check the
    // pointer.
    CDIB dib(32, 100000, 100000, false);
    EXPECT_EQ(dib.pixels, nullptr);
    // A non-null start value makes it visible that Lock really stores the null pointer. S_OK alone
    // therefore does not promise usable pixels; E_FAIL here is for a missing output argument.
    uint8_t* p = reinterpret_cast<uint8_t*>(1);
    EXPECT_EQ(dib.Lock(&p), S_OK);  // the pointer, even when null
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(dib.Lock(nullptr), E_FAIL);
}

TEST(CDIB, CreateOnPixelsAndSetPixels) {
    std::vector<uint8_t> caller(4 * 3 * 2, 7);
    // The height comes first: 24 bytes in rows of 12 make 2 rows of three 4-byte pixels.
    auto dib = CDIB::CreateOnPixels(2, 3, caller.data());
    EXPECT_EQ(dib->rowBytes, 12);
    EXPECT_EQ(dib->size, 24);
    EXPECT_EQ(dib->ownsPixels, 0);
    dib->Clear();  // not owned: left alone
    EXPECT_EQ(caller[0], 7);
    std::vector<uint8_t> other(24, 9);
    // Only the pointer is replaced; nothing is copied. The caller's buffer must therefore stay
    // alive for as long as the block is used.
    dib->SetPixels(other.data());
    EXPECT_EQ(dib->pixels, other.data());
    dib.reset();  // never frees caller pixels (ASan would object)
}

TEST(CDIB, CreateFilled) {
    const int orange[3] = {255, 128, 1};
    auto dib = CDIB::CreateFilled(orange, 3, 2, 24);
    // The colour is given as red, green, blue but stored as blue, green, red, so the first byte is
    // the 1.
    EXPECT_EQ(dib->pixels[0], 1);
    EXPECT_EQ(dib->pixels[1], 128);
    EXPECT_EQ(dib->pixels[2], 255);
    // Byte 8 of the second row is the red of its third pixel (2 x 3 + 2), the last pixel of a
    // block 3 wide and 2 high.
    EXPECT_EQ(dib->pixels[dib->stride + 8], 255);
    const int black[3] = {0, 0, 0};
    struct Fill {
        const int* rgb;
        int bits;
    };
    // Four ways to end up with all zeros: black, the depths 8 and 16, for which no colour is
    // packed, and no colour at all. The block is created in each case.
    for (const Fill& f : {Fill{black, 32}, Fill{orange, 8}, Fill{orange, 16}, Fill{nullptr, 32}}) {
        auto filled = CDIB::CreateFilled(f.rgb, 3, 2, f.bits);
        for (int i = 0; i < filled->size; ++i)
            ASSERT_EQ(filled->pixels[i], 0) << f.bits;
    }
    EXPECT_EQ(PackFillColor(32, orange), 0xFF8001u);
    // At 48 bits each channel takes 16 bits, with red at bit 32, green at bit 16 and blue at bit
    // 0; the values are not scaled up.
    EXPECT_EQ(PackFillColor(48, orange), (uint64_t(255) << 32) | (128u << 16) | 1u);
    EXPECT_EQ(PackFillColor(16, orange), 0u);
}

TEST(IDIB, ReferenceCountingAndInterfaces) {
    // The block must come from new, because the last Release deletes it. The count starts at 0:
    // AddRef makes it 1, the successful QueryInterface 2, and the two Release calls return 1 and
    // 0.
    auto* dib = new CDIB(24, 4, 4, false);
    IDIB* idib = dib->AsIDIB();
    EXPECT_EQ(idib->AddRef(), 1u);
    // Starts non-null so that the failed query can be seen to clear it.
    void* out = reinterpret_cast<void*>(1);
    const InterfaceId other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(idib->QueryInterface(other, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(idib->QueryInterface(kIidDib, &out), S_OK);
    EXPECT_EQ(out, idib);
    EXPECT_EQ(idib->Release(), 1u);
    int w = 0, h = 0, bits = 0, row = 0, stride = 0;
    idib->GetSize(&w, &h);
    idib->GetBitCount(&bits);
    idib->GetRowBytes(&row);
    idib->GetStride(&stride);
    // Width and height in one number: 4 x 1000 + 4.
    EXPECT_EQ(w * 1000 + h, 4004);
    EXPECT_EQ(bits, 24);
    EXPECT_EQ(row, 12);
    EXPECT_EQ(stride, 12);
    EXPECT_EQ(idib->Release(), 0u);  // deleted; ASan reports a leak otherwise
}

TEST(CYUV, PlaneSizesPerLayout) {
    struct Case {
        int layout, w, h, bits, ySize, cSize, cPitch;
    };
    // Plane sizes are pitch times rows, rounded up to a multiple of 16. For 7 x 3 in 4:2:0, luma
    // is 21 bytes, so 32; chroma is 3 x 1, so 16. Halved dimensions round down but never below 1,
    // as the 1 x 1 case shows. Grey blocks carry chroma planes of the 4:2:0 size although they
    // count only 8 bits per pixel.
    for (const Case& c : {Case{kFormatYuv420, 7, 3, 12, 32, 16, 3}, Case{kFormatGrey, 7, 3, 8, 32, 16, 3},
                          Case{kFormatYuv422, 8, 8, 16, 64, 32, 4}, Case{kFormatYuv444, 5, 5, 24, 32, 32, 5},
                          Case{kFormatYuv420, 1, 1, 12, 16, 16, 1},
                          // one row: the chroma row outgrows a quarter of the luma
                          Case{kFormatYuv420, 100, 1, 12, 112, 64, 50}}) {
        CYUV yuv(c.w, c.h, c.layout);
        EXPECT_EQ(yuv.bitsPerPixel, c.bits);
        EXPECT_EQ(yuv.ySize, c.ySize) << c.layout;
        EXPECT_EQ(yuv.uSize, c.cSize) << c.layout;
        EXPECT_EQ(yuv.vSize, c.cSize);
        EXPECT_EQ(yuv.uPitch, c.cPitch);
        EXPECT_EQ(yuv.size, c.ySize + 2 * c.cSize);
        // The three planes lie in one buffer in the order Y, U, V, with no gap beyond the rounding
        // of each plane.
        EXPECT_EQ(yuv.uPlane, yuv.yPlane + c.ySize);
        EXPECT_EQ(yuv.vPlane, yuv.uPlane + c.cSize);
        EXPECT_EQ(yuv.stride, c.w);
    }
    CYUV grey(4, 4, kFormatGrey);
    grey.yPlane[0] = 50;
    // Clearing gives black, not zero bytes throughout: chroma has its neutral point at 128, and
    // zeros there would show as a strong colour.
    grey.Clear();
    EXPECT_EQ(grey.yPlane[0], 0);
    EXPECT_EQ(grey.uPlane[0], 128);
    EXPECT_EQ(grey.vPlane[3], 128);
    // 9 is not a known layout. Construction goes through, and Lock reports the failure without p
    // being read.
    CYUV none(4, 4, 9);
    uint8_t* p;
    EXPECT_EQ(none.Lock(&p), E_FAIL);
}

TEST(CImgBlockAlias, GeometryAndLock) {
    CDIB parent(24, 40, 30, true);
    // An empty rectangle is widened to one pixel, so an alias has no zero width or height.
    const RECT empty{10, 20, 10, 20};
    auto alias = CreateAlias(&empty, &parent);
    EXPECT_EQ(alias->width, 1);
    EXPECT_EQ(alias->height, 1);
    EXPECT_EQ(alias->isAlias, 1);
    const RECT r{3, 2, 8, 6};
    alias = CreateAlias(&r, &parent);
    // Two rows down plus 3 pixels of 3 bytes. The parent's stride is 128 (120 rounded up to 16),
    // so the offset is 265.
    EXPECT_EQ(alias->offset, 2 * parent.stride + 9);
    EXPECT_EQ(alias->width, 5);
    EXPECT_EQ(alias->rowBytes, 16);
    // Rows keep the parent's distance although the alias needs only 16 bytes per row; stepping by
    // rowBytes would land in the wrong place.
    EXPECT_EQ(alias->stride, parent.stride);
    uint8_t* p = nullptr;
    ASSERT_EQ(alias->Lock(&p), S_OK);
    // The alias points into the parent's pixels and holds no copy, so the parent must outlive it.
    EXPECT_EQ(p, parent.pixels + alias->offset);
    alias->Unlock();
    auto whole = CreateAlias(nullptr, &parent);
    EXPECT_EQ(whole->width, 40);
    EXPECT_EQ(whole->kind, parent.kind);
}

void FillPattern(CImgBlock& block) {
    // Neighbouring bytes and rows get different values, so swapped channels or shifted rows are
    // noticed. Writing stops at rowBytes; any further stride padding is left alone.
    BlockLock lock(&block);
    for (int y = 0; y < block.height; ++y)
        for (int x = 0; x < block.rowBytes; ++x)
            lock.pixels()[y * block.stride + x] = uint8_t(x * 7 + y * 13 + 1);
}

TEST(BlockCopies, CopyCloneAndConvert) {
    CDIB src24(24, 5, 3, true);
    FillPattern(src24);
    src24.hasAlpha = 1;
    auto clone = CloneBlock(&src24);
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->stride, 16);
    // Only the 15 pixel bytes of each row are compared (5 pixels of 3 bytes); the 16th byte is
    // padding.
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(std::memcmp(static_cast<CDIB*>(clone.get())->pixels + y * 16,
                              src24.pixels + y * src24.stride, 15),
                  0);
    EXPECT_EQ(clone->hasAlpha, 1);

    auto to32 = CreateConvertedBlock(32, &src24);
    ASSERT_TRUE(to32);
    EXPECT_EQ(to32->bitsPerPixel, 32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            ASSERT_EQ(std::memcmp(to32->pixels + y * to32->stride + 4 * x,
                                  src24.pixels + y * src24.stride + 3 * x, 3),
                      0);
            ASSERT_EQ(to32->pixels[y * to32->stride + 4 * x + 3], 0);  // left as it was: cleared
        }
    // Going back to 24 bits drops the fourth byte again, so the round trip must give the original
    // colours.
    auto back = CreateConvertedBlock(24, to32.get());
    ASSERT_TRUE(back);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(std::memcmp(back->pixels + y * back->stride, src24.pixels + y * src24.stride, 15), 0);
    // No block is returned when the source already has the requested depth, nor for a target of 16
    // bits. Callers must test the result.
    EXPECT_FALSE(CreateConvertedBlock(24, &src24));
    EXPECT_FALSE(CreateConvertedBlock(16, to32.get()));
    EXPECT_FALSE(CloneBlock(nullptr));
}

TEST(BlockCopies, Expand8BitRowsFollowTheirStride) {
    CDIB grey(8, 3, 2, false);  // stride 4: each row starts at a multiple of 4
    const uint8_t values[2][3] = {{1, 2, 3}, {4, 5, 6}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            grey.pixels[y * 4 + x] = values[y][x];
    // With a palette, each index gives its entry's B, G, R (entries are B, G, R, 0 like a bitmap file's).
    for (int i = 0; i < 256; ++i)
        grey.palette[4 * i] = uint8_t(i), grey.palette[4 * i + 1] = 100, grey.palette[4 * i + 2] = 200;
    CDIB rgb(24, 3, 2, false);
    ASSERT_EQ(ConvertBlockDepth(&rgb, &grey), 1);
    // Second row, second pixel: its index is 5, so the palette gives blue 5, green 100 and red
    // 200.
    EXPECT_EQ(rgb.pixels[rgb.stride + 3], 5);
    EXPECT_EQ(rgb.pixels[rgb.stride + 4], 100);
    EXPECT_EQ(rgb.pixels[rgb.stride + 5], 200);
    // Through an alias (no palette of its own) the index is the grey level.
    auto alias = CreateAlias(nullptr, &grey);
    ASSERT_EQ(ConvertBlockDepth(&rgb, alias.get()), 1);
    EXPECT_EQ(rgb.pixels[rgb.stride + 3], 5);
    EXPECT_EQ(rgb.pixels[rgb.stride + 5], 5);
}

TEST(BlockCopies, YuvCloneCopiesEveryPlane) {
    CYUV yuv(9, 5, kFormatYuv420);
    // The buffer has 48 + 16 + 16 = 80 bytes, so i never wraps and each byte is unique; a
    // misplaced plane cannot match by chance.
    for (int i = 0; i < yuv.size; ++i)
        yuv.buffer[i] = uint8_t(i);
    auto clone = CloneBlock(&yuv);
    ASSERT_TRUE(clone);
    auto* copy = dynamic_cast<CYUV*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy->buffer, yuv.buffer, size_t(yuv.size)), 0);
}

TEST(BlockCopies, CreateBlockWithoutDisplay) {
    // With no display to ask, the result is a plain memory block. Ten 32-bit pixels take 40 bytes,
    // and the alignment flag raises the stride to 48.
    auto block = CreateBlock(nullptr, 32, 10, 10, true);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->kind, kBlockDib);
    EXPECT_EQ(block->stride, 48);
}

}  // namespace
