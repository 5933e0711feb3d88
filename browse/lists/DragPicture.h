// The picture that follows the pointer while a tag or place is dragged out of the left lists: the kind's icon
// with the dragging hand over its foot, and the name as a label beside it. It shows through the window
// layer's drag image (an image list of one picture) for as long as the drag is over the list.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Afx.h"
#include "platform/ui/ImageList.h"

class CImgBlock;
class CDIB;
class IDragLoaderPause;

namespace droppic {

// What the picture is made of. The icon tile is iconWidth wide (0: the kind icon's own width) and 32 high,
// filled with the icon's corner colour; the icon sits at (0, iconTop), the hand at the tile's bottom centre
// without its own corner colour.
struct DragPictureLook {
    int iconWidth = 0;
    int iconTop = 1;
    int handShift = -1;  // the hand's x: (tile width - hand width) / 2 + handShift
    COLORREF labelText = RGB(0, 0, 0);
    COLORREF labelBack = RGB(255, 255, 255);
    HFONT labelFont = nullptr;
};

inline constexpr int kPictureHeight = 32;

// Colour and mask bitmaps of the same size (mask 255 where the picture lets the screen through).
class DragPicture {
  public:
    DragPicture() = default;
    DragPicture(HBITMAP colour, HBITMAP mask, int width, int height);
    ~DragPicture();
    DragPicture(const DragPicture&) = delete;
    DragPicture& operator=(const DragPicture&) = delete;

    HBITMAP Colour() const { return m_colour; }
    HBITMAP Mask() const { return m_mask; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

  private:
    HBITMAP m_colour = nullptr;
    HBITMAP m_mask = nullptr;
    int m_width = 0;
    int m_height = 0;
};

// The icon tile alone (32-bit), or null without an icon.
std::unique_ptr<CDIB> ComposeDragIcon(CImgBlock* icon, CImgBlock* hand, const DragPictureLook& look);
// The tile with the label (empty: none) right of it, centred vertically; null without an icon.
std::unique_ptr<DragPicture> ComposeDragPicture(CImgBlock* icon, CImgBlock* hand, const std::string& label,
                                                const DragPictureLook& look);

// A tag or place dragged out of a list window: the tag-drag flag set for the whole drag, which starts once
// the pointer leaves the square around where the message that started it was (GetMessagePos) and runs the
// window layer's drag loop until the drop or the cancel; the loader pauses while it runs.
void RunTagDrag(HWND window, IDragLoaderPause& loader);

// The layer's drag image over a window for the life of the object: shown at a client point with the hot
// spot given, following the pointer, hidden around repaints.
class CDragImageShow {
  public:
    CDragImageShow() = default;
    ~CDragImageShow() { End(); }
    CDragImageShow(const CDragImageShow&) = delete;
    CDragImageShow& operator=(const CDragImageShow&) = delete;

    bool Begin(const DragPicture& picture, HWND lock, POINT at, POINT hotspot);
    void Move(POINT at);
    void Show(bool show);
    void End();
    bool Active() const { return m_list != nullptr; }

  private:
    HIMAGELIST m_list = nullptr;
    HWND m_lock = nullptr;
};

}  // namespace droppic
