/*
 * Builds the picture of a dragged list item in memory, runs the drag itself and shows the picture
 * as a drag image. ComposeDragPicture takes the tile from ComposeDragIcon, puts it and the label's
 * ground into a colour block and a matching mask block, and turns both into bitmaps that a
 * DragPicture owns. CDragImageShow::Begin puts those bitmaps into an image list; Move and Show act
 * only while that list exists, and End takes it down.
 */
#include "browse/lists/DragPicture.h"

#include <algorithm>

#include "media/image/BlockBlit.h"
#include "media/image/BlockDrawing.h"
#include "media/image/ImgBlock.h"
#include "media/image/PixelOps.h"
#include "shell/popups/DragState.h"
#include "shell/popups/MediaDrag.h"

namespace droppic {

namespace {

void FillRgb(int* rgb, uint32_t colour) {
    rgb[0] = int((colour >> 16) & 0xFF);
    rgb[1] = int((colour >> 8) & 0xFF);
    rgb[2] = int(colour & 0xFF);
}

uint32_t ToRgb(COLORREF colour) {
    // A COLORREF keeps red in its low byte, while the colours FillRgb splits have it in bits 16 to
    // 23: RGB(255, 128, 0) is 0x0080FF as a COLORREF and becomes 0xFF8000.
    return (uint32_t(GetRValue(colour)) << 16) | (uint32_t(GetGValue(colour)) << 8) | GetBValue(colour);
}

SIZE MeasureLabel(const std::string& label, HFONT font) {
    SIZE size{};
    if (label.empty()) return size;
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = font ? SelectObject(screen, font) : nullptr;
    GetTextExtentPoint32A(screen, label.c_str(), static_cast<int>(label.size()), &size);
    if (old) SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return size;
}

}  // namespace

DragPicture::DragPicture(HBITMAP colour, HBITMAP mask, int width, int height)
    : m_colour(colour), m_mask(mask), m_width(width), m_height(height) {}

DragPicture::~DragPicture() {
    if (m_colour) DeleteObject(m_colour);
    if (m_mask) DeleteObject(m_mask);
}

std::unique_ptr<CDIB> ComposeDragIcon(CImgBlock* icon, CImgBlock* hand, const DragPictureLook& look) {
    if (!icon || icon->width <= 0) return nullptr;
    // The corner colour fills the tile, so the icon's own ground runs on into the free space and
    // can be keyed out as one colour later.
    const uint32_t key = GetDominantCornerColor(icon);
    int rgb[3];
    FillRgb(rgb, key);
    const int width = look.iconWidth > 0 ? look.iconWidth : icon->width;
    std::unique_ptr<CDIB> tile = CDIB::CreateFilled(rgb, width, kPictureHeight, 32);
    if (!tile || !tile->pixels) return nullptr;
    CopyBlockAt(icon, tile.get(), 0, look.iconTop, nullptr);
    // With a tile 40 wide, a hand 17 wide and handShift -1, the hand starts at 11 - 1 = 10; its
    // foot lies on the tile's last line.
    if (hand)
        CopyBlockTransparent(hand, tile.get(), (width - hand->width) / 2 + look.handShift,
                             kPictureHeight - hand->height);
    return tile;
}

std::unique_ptr<DragPicture> ComposeDragPicture(CImgBlock* icon, CImgBlock* hand, const std::string& label,
                                                const DragPictureLook& look) {
    std::unique_ptr<CDIB> tile = ComposeDragIcon(icon, hand, look);
    if (!tile) return nullptr;
    const uint32_t key = GetDominantCornerColor(tile.get());
    std::unique_ptr<CDIB> tileMask = CreateColorKeyMask(32, tile.get(), key);
    const SIZE text = MeasureLabel(label, look.labelFont);
    // The 6 extra pixels are 3 on each side of the text, matching the box it is drawn in below.
    const int labelWidth = text.cx > 0 ? text.cx + 6 : 0;
    const int width = tile->width + labelWidth;
    int back[3];
    FillRgb(back, ToRgb(look.labelBack));
    const int white[3] = {255, 255, 255};
    std::unique_ptr<CDIB> colour = CDIB::CreateFilled(back, width, kPictureHeight, 32);
    std::unique_ptr<CDIB> mask = CDIB::CreateFilled(white, width, kPictureHeight, 32);
    if (!colour || !colour->pixels || !mask || !mask->pixels) return nullptr;
    CopyBlockAt(tile.get(), colour.get(), 0, 0, nullptr);
    if (tileMask) CopyBlockAt(tileMask.get(), mask.get(), 0, 0, nullptr);
    // Text 13 high gives a label 17 high that starts at (32 - 17) / 2 = 7; a tall font is held to
    // the 32 lines of the picture.
    const int labelHeight = std::min<int>(kPictureHeight, text.cy + 4);
    const int labelTop = (kPictureHeight - labelHeight) / 2;
    // The label's block lets nothing through.
    if (labelWidth > 0) FillBlockRect(tile->width, labelTop, labelWidth, labelHeight, 0, mask.get());
    HBITMAP colourBitmap = CreateBitmapFromBlock(colour.get());
    HBITMAP maskBitmap = CreateBitmapFromBlock(mask.get());
    // Either bitmap may exist alone here, and no DragPicture owns it yet.
    if (!colourBitmap || !maskBitmap) {
        if (colourBitmap) DeleteObject(colourBitmap);
        if (maskBitmap) DeleteObject(maskBitmap);
        return nullptr;
    }
    if (labelWidth > 0) {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HGDIOBJ oldBitmap = SelectObject(dc, colourBitmap);
        HGDIOBJ oldFont = look.labelFont ? SelectObject(dc, look.labelFont) : nullptr;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, look.labelText);
        RECT box{tile->width + 3, labelTop, width - 3, labelTop + labelHeight};
        DrawTextA(dc, label.c_str(), -1, &box, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (oldFont) SelectObject(dc, oldFont);
        // The bitmap has to leave this DC before the DC is deleted and before the bitmap can be
        // selected elsewhere.
        SelectObject(dc, oldBitmap);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
    }
    return std::make_unique<DragPicture>(colourBitmap, maskBitmap, width, kPictureHeight);
}

void RunTagDrag(HWND window, IDragLoaderPause& loader) {
    // Where the pointer was at the move that started the drag (later input may be queued already).
    const DWORD at = GetMessagePos();
    // The casts to short keep the sign of coordinates left of or above the main screen: a low word
    // of 0xFFF6 is x = -10.
    const POINT cursor{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    // The inner block ends the source's life before the flag is cleared, so the flag covers its
    // destructor as well.
    shell::SetTagDragActive(true);
    {
        CMediaDropSource source(loader);
        if (source.OnBeginDrag(window, cursor)) {
            DWORD effect = DROPEFFECT_NONE;
            DoDragDrop(nullptr, &source, DROPEFFECT_COPY, &effect);
        }
    }
    shell::SetTagDragActive(false);
}

bool CDragImageShow::Begin(const DragPicture& picture, HWND lock, POINT at, POINT hotspot) {
    End();
    m_list = ImageList_Create(picture.Width(), picture.Height(), ILC_COLOR32 | ILC_MASK, 6, 4);
    if (!m_list) return false;
    if (ImageList_Add(m_list, picture.Colour(), picture.Mask()) < 0 ||
        !ImageList_BeginDrag(m_list, 0, hotspot.x, hotspot.y)) {
        End();
        return false;
    }
    m_lock = lock;
    ImageList_DragMove(at.x, at.y);
    ImageList_DragEnter(lock, at.x, at.y);
    ImageList_DragShowNolock(TRUE);
    return true;
}

void CDragImageShow::Move(POINT at) {
    if (m_list) ImageList_DragMove(at.x, at.y);
}

void CDragImageShow::Show(bool show) {
    if (m_list) ImageList_DragShowNolock(show ? TRUE : FALSE);
}

void CDragImageShow::End() {
    if (!m_list) return;
    // Undoes Begin in reverse: the image leaves the window it was shown on, the drag ends, and
    // only then is its image list destroyed.
    ImageList_DragLeave(m_lock);
    ImageList_EndDrag();
    ImageList_Destroy(m_list);
    m_list = nullptr;
    m_lock = nullptr;
}

}  // namespace droppic
