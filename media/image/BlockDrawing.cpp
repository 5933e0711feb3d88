/*
 * Puts image blocks on GDI device contexts and turns RGB blocks into bitmaps and cursors. For
 * drawing, a block is first brought into a form GDI accepts, then locked, then described by a
 * bitmap header that matches its row layout, and finally handed to GDI. Solid bands and centred
 * pictures are built on the same path, a band being a temporary filled block. Converted copies,
 * locks and repacked rows are locals of the drawing call and must last until GDI has read the
 * pixels. Drawing reports no errors: a block that cannot be converted or locked is simply not
 * drawn.
 */
#include "media/image/BlockDrawing.h"

#include <cstring>
#include <vector>

#include "core/services/CpuLevel.h"
#include "media/image/BlockConvert.h"
#include "platform/ui/WinUser.h"

namespace {

// The block as GDI can take it: RGB blocks of more than 8 bits as they are; palette blocks in the DC's
// depth; planar YUV and YUY2 surfaces as 32-bit RGB. Null when the block cannot be drawn.
CImgBlock* Drawable(CImgBlock* block, HDC hdc, std::unique_ptr<CImgBlock>& holder) {
    // The result is either the caller's own block or a converted copy owned by the holder, so the
    // holder must outlive every use of the returned pointer.
    if (!block) return nullptr;
    if (block->kind == kBlockYuv) {
        auto* yuv = dynamic_cast<CYUV*>(block);
        auto rgb = std::make_unique<CDIB>(32, block->width, block->height, false);
        // The cast confirms that a block marked as YUV really is a CYUV, and the pixel test
        // catches a failed allocation before anything is written.
        if (!yuv || !rgb->pixels || !ConvertYuvToRgb(rgb.get(), yuv, CachedCpuSimdLevel())) return nullptr;
        holder = std::move(rgb);
        return holder.get();
    }
    if (block->kind == kBlockYuy2Offscreen || block->kind == kBlockYuy2Overlay) {
        auto rgb = std::make_unique<CDIB>(32, block->width, block->height, false);
        if (!rgb->pixels || !ConvertYuy2BlockToRgb(rgb.get(), block)) return nullptr;
        holder = std::move(rgb);
        return holder.get();
    }
    if (!block->IsRgb()) return nullptr;
    if (block->bitsPerPixel <= 8) {
        // The BITMAPINFO used for drawing has room for one colour entry, not for a palette, so
        // these blocks are converted first. A failed conversion leaves the holder empty and
        // returns null.
        holder = CreateConvertedBlock(GetDeviceCaps(hdc, BITSPIXEL), block);
        return holder.get();
    }
    return block;
}

int DibStride(int width, int bitsPerPixel) {
    // Bitmap rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes, and (120 + 31) / 32
    // * 4 gives 16.
    return ((width * bitsPerPixel + 31) / 32) * 4;
}

// Locked pixels of a drawable block with a header that describes their row layout: a block whose rows are
// longer than a bitmap's (aligned or aliased blocks) is described as a wider bitmap of which only its own
// columns are drawn.
struct DibView {
    BITMAPINFO info{};
    // Points either into the locked block or into the packed rows below, so it is valid only while
    // both the lock and this view exist.
    const uint8_t* bits = nullptr;
    std::vector<uint8_t> packed;

    bool Make(CImgBlock* block, const uint8_t* pixels) {
        if (!pixels || block->width <= 0 || block->height <= 0) return false;
        info.bmiHeader = MakeDibHeader(block);
        const int bytes = block->bitsPerPixel / 8;
        if (block->stride == DibStride(block->width, block->bitsPerPixel)) {
            bits = pixels;
        } else if (bytes > 0 && block->stride % bytes == 0 &&
                   block->stride == DibStride(block->stride / bytes, block->bitsPerPixel)) {
            // A 32-bit block 100 pixels wide with a stride of 448 is described as 448 / 4 = 112
            // pixels wide. The drawing calls must go on passing the block's own width, or the
            // padding would show.
            info.bmiHeader.biWidth = block->stride / bytes;
            bits = pixels;
        } else {
            // Reached when no whole number of pixels explains the stride. A 24-bit block 5 pixels
            // wide with a stride of 32 is copied into rows of 16 bytes, 15 of them pixels and the
            // last left at zero.
            const int rowBytes = DibStride(block->width, block->bitsPerPixel);
            packed.assign(size_t(rowBytes) * size_t(block->height), 0);
            for (int row = 0; row < block->height; ++row)
                std::memcpy(packed.data() + size_t(row) * rowBytes, pixels + ptrdiff_t(row) * block->stride,
                            size_t(block->width) * size_t(bytes));
            bits = packed.data();
        }
        return true;
    }
};

}  // namespace

BITMAPINFOHEADER MakeDibHeader(CImgBlock* block) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = block->width;
    header.biHeight = -block->height;  // top-down rows
    header.biPlanes = 1;
    header.biBitCount = WORD(block->bitsPerPixel);
    header.biCompression = BI_RGB;
    header.biSizeImage = DWORD(block->size);
    header.biXPelsPerMeter = 7874;
    header.biYPelsPerMeter = 7874;
    // The header only announces 256 colours for palette depths; the colour table itself has to
    // come from whoever uses the header.
    header.biClrUsed = block->bitsPerPixel <= 8 ? 256 : 0;
    header.biClrImportant = 0;
    return header;
}

void DrawBlockToDC(CImgBlock* block, const RECT* sourceRect, HDC hdc, int x, int y) {
    // Declared before the lock so that it is destroyed after it: the lock is released while a
    // converted block still exists.
    std::unique_ptr<CImgBlock> holder;
    CImgBlock* drawable = Drawable(block, hdc, holder);
    if (!drawable) return;
    BlockLock lock(drawable);
    DibView view;
    // The lock is not tested separately, because Make turns down a null pixel pointer as well as
    // empty sizes.
    if (!view.Make(drawable, lock.pixels())) return;
    if (sourceRect) {
        // The source row is passed as a distance from the block's last row: for a block of 100
        // rows and a rectangle ending at 30, it is 70.
        SetDIBitsToDevice(hdc, x, y, DWORD(sourceRect->right - sourceRect->left),
                          DWORD(sourceRect->bottom - sourceRect->top), sourceRect->left,
                          drawable->height - sourceRect->bottom, 0, UINT(drawable->height), view.bits,
                          &view.info, DIB_RGB_COLORS);
    } else {
        SetDIBitsToDevice(hdc, x, y, DWORD(drawable->width), DWORD(drawable->height), 0, 0, 0,
                          UINT(drawable->height), view.bits, &view.info, DIB_RGB_COLORS);
    }
}

void StretchBlockToDC(CImgBlock* block, const RECT* destinationRect, HDC hdc) {
    if (!destinationRect) return;
    std::unique_ptr<CImgBlock> holder;
    CImgBlock* drawable = Drawable(block, hdc, holder);
    if (!drawable) return;
    BlockLock lock(drawable);
    DibView view;
    if (!view.Make(drawable, lock.pixels())) return;
    // This mode drops surplus rows and columns instead of blending them. It stays set on the DC
    // after the call.
    SetStretchBltMode(hdc, COLORONCOLOR);
    StretchDIBits(hdc, destinationRect->left, destinationRect->top,
                  destinationRect->right - destinationRect->left,
                  destinationRect->bottom - destinationRect->top, 0, 0, drawable->width, drawable->height,
                  view.bits, &view.info, DIB_RGB_COLORS, SRCCOPY);
}

void FillRectOnDC(uint32_t colour, int width, HDC hdc, int x, int y, int height) {
    // FillOutsideRect depends on this test, since its bands may come out empty or negative.
    if (width <= 0 || height <= 0) return;
    // The components are split in the order red, green, blue: 0xFF8000 becomes 255, 128, 0.
    const int rgb[3] = {int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF)};
    auto filled = CDIB::CreateFilled(rgb, width, height, 24);
    if (!filled || !filled->pixels) return;
    DrawBlockToDC(filled.get(), nullptr, hdc, x, y);
}

void FillOutsideRect(const RECT* inner, uint32_t colour, HDC hdc, int areaWidth, int areaHeight) {
    if (!inner) return;
    const int innerHeight = inner->bottom - inner->top;
    // For an area of 640 x 480 and an inner rectangle of 80, 60, 560, 420, the bands are 640 x 60
    // at the top, 80 x 360 on each side and 640 x 60 from row 420. Where the inner rectangle
    // reaches past the area, the size is negative and that band is skipped.
    FillRectOnDC(colour, areaWidth, hdc, 0, 0, inner->top);
    FillRectOnDC(colour, inner->left, hdc, 0, inner->top, innerHeight);
    FillRectOnDC(colour, areaWidth - inner->right, hdc, inner->right, inner->top, innerHeight);
    FillRectOnDC(colour, areaWidth, hdc, 0, inner->bottom, areaHeight - inner->bottom);
}

void DrawBlockCentered(CImgBlock* block, HDC hdc, int areaWidth, int areaHeight) {
    if (!block) {
        FillRectOnDC(0, areaWidth, hdc, 0, 0, areaHeight);
        return;
    }
    // A block larger than the area gets a negative offset and is cropped on both sides: 640 pixels
    // in an area of 600 start at -20.
    const int x = (areaWidth - block->width) >> 1;
    const int y = (areaHeight - block->height) >> 1;
    DrawBlockToDC(block, nullptr, hdc, x, y);
    const RECT inner{x, y, x + block->width, y + block->height};
    // The bands go around the picture and never over it, so black does not flash where the picture
    // is. If the block could not be drawn, its place keeps its former content.
    FillOutsideRect(&inner, 0, hdc, areaWidth, areaHeight);
}

void CWindowCanvas::Present(CImgBlock* block, int x, int y, const RECT* sourceRect) {
    HDC hdc = GetDC(hwnd);
    if (!hdc) return;
    // GDI works with a copy of the region, so the canvas's handle stays usable for the next call.
    // The canvas does not free it either; that remains with its creator.
    if (clipRegion) SelectClipRgn(hdc, clipRegion);
    DrawBlockToDC(block, sourceRect, hdc, x, y);
    ReleaseDC(hwnd, hdc);
}

HBITMAP CreateBitmapFromBlock(CImgBlock* block) {
    if (!block || !block->IsRgb()) return nullptr;
    BlockLock lock(block);
    if (!lock) return nullptr;
    BITMAP description{};
    description.bmWidth = block->width;
    description.bmHeight = block->height;
    description.bmWidthBytes = block->stride;
    description.bmPlanes = 1;
    description.bmBitsPixel = WORD(block->bitsPerPixel);
    HBITMAP bitmap = CreateBitmapIndirect(&description);
    if (!bitmap) return nullptr;
    // Bitmap bits travel in rows aligned to two bytes: block rows of another length are repacked.
    const int packedStride = ((block->width * block->bitsPerPixel + 15) / 16) * 2;
    std::vector<uint8_t> packed;
    const uint8_t* bits = lock.pixels();
    // A 24-bit row of 3 pixels needs 9 bytes, rounded up to 10 here, while a block aligned to four
    // bytes stores 12. Copying the smaller of the two lengths stays inside both rows.
    if (packedStride != block->stride) {
        packed.assign(size_t(packedStride) * size_t(block->height), 0);
        const size_t rowBytes = size_t(std::min(packedStride, block->stride));
        for (int row = 0; row < block->height; ++row)
            std::memcpy(packed.data() + size_t(row) * packedStride, bits + ptrdiff_t(row) * block->stride,
                        rowBytes);
        bits = packed.data();
    }
    const DWORD bytes = DWORD(packedStride) * DWORD(block->height);
    // Zero means that no bits were set, and the bitmap is deleted so that the handle does not
    // leak. On success the caller owns it and must delete it.
    if (SetBitmapBits(bitmap, bytes, bits) == 0) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

HCURSOR CreateDragCursor(CImgBlock* mask, CImgBlock* colour) {
    HBITMAP maskBitmap = CreateBitmapFromBlock(mask);
    HBITMAP colourBitmap = CreateBitmapFromBlock(colour);
    HCURSOR cursor = nullptr;
    if (maskBitmap && colourBitmap) {
        ICONINFO info{};
        // FALSE asks for a cursor rather than an icon, and only then does the hot spot count.
        info.fIcon = FALSE;
        info.xHotspot = 16;
        info.yHotspot = 16;
        info.hbmMask = maskBitmap;
        info.hbmColor = colourBitmap;
        cursor = CreateIconIndirect(&info);
    }
    // CreateIconIndirect copies both bitmaps, so they are deleted whether or not it succeeded,
    // including when just one of them could be made. The caller owns the returned cursor.
    if (maskBitmap) DeleteObject(maskBitmap);
    if (colourBitmap) DeleteObject(colourBitmap);
    return cursor;
}
