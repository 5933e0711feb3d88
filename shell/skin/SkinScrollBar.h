// The skinned scroll bar of the tag lists: two arrow buttons, a track and a thumb drawn from skin images
// (normal, highlight, down and disabled looks), with its own range, page and position; the standard scroll
// messages go to an owner window.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "media/image/ImgBlock.h"
#include "platform/base/MulDiv.h"
#include "platform/ui/Afx.h"
#include "platform/ui/AfxControls.h"

// Where the parts of a skinned scroll bar lie in its client rectangle. The thumb is empty when the bar is
// disabled or the track has no room for it.
struct SkinScrollBarGeometry {
    RECT first{};   // the up (left) arrow
    RECT second{};  // the down (right) arrow
    RECT thumb{};
};
SkinScrollBarGeometry ComputeSkinScrollBarGeometry(const RECT& client, bool vertical, int minimum,
                                                   int maximum, UINT page, int position, bool enabled);
// The position kept within the range less the page: [minimum, maximum - max(page - 1, 0)].
int ClampScrollPosition(int position, int minimum, int maximum, UINT page);

class CSkinScrollBar : public CScrollBar {
  public:
    // Image slots: 0-3 up arrow, 4-7 down, 8-11 left, 12-15 right (normal, highlight, down, disabled), 16-19
    // horizontal thumb, 20 horizontal track, 21 vertical track, 22-25 vertical thumb.
    static constexpr int kImageSlots = 26;
    static constexpr int kVerticalTrack = 21;
    static constexpr int kHorizontalTrack = 20;
    static constexpr UINT_PTR kDelayTimer = 101;
    static constexpr UINT_PTR kRepeatTimer = 102;

    CSkinScrollBar() = default;
    ~CSkinScrollBar() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Reads the vertical images ("scrollv...bi") from the folder; a missing highlight, down or disabled
    // image takes the normal one of its group.
    void LoadSkin(const std::string& folder);
    // Installs one image (tests and callers with images in memory); the bar owns it.
    void SetImage(int slot, std::unique_ptr<CDIB> image);

    BOOL SetScrollInfo(LPCSCROLLINFO info);
    BOOL GetScrollInfo(LPSCROLLINFO info) const;
    int SetScrollPos(int position);
    int GetScrollPos() const { return m_position; }

    // The window that receives WM_VSCROLL / WM_HSCROLL; none by default.
    HWND m_owner = nullptr;

    // The current image slot of each part (tests read the look from here).
    int FirstArrowImage() const { return m_firstImage; }
    int SecondArrowImage() const { return m_secondImage; }
    int ThumbImage() const { return m_thumbImage; }
    SkinScrollBarGeometry Geometry() const;

  protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT, CPoint) {}
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnContextMenu(CWnd*, CPoint) {}
    afx_msg LRESULT OnScroll(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

  private:
    enum Look { kNormal = 0, kHighlight = 1, kDown = 2, kDisabled = 3 };
    enum Part { kNone, kFirst, kSecond, kThumb, kTrack };

    CDIB* Image(int slot) const { return slot >= 0 && slot < kImageSlots ? m_images[slot] : nullptr; }
    int Along(CPoint p) const { return m_vertical ? p.y : p.x; }
    Part PartAt(CPoint p) const;
    void SetLooks(int first, int second, int thumb);
    void Notify(UINT code);
    void StopRepeating();
    // The thumb rectangle as painted: during a drag under the cursor less the grab offset.
    RECT PaintedThumb(const SkinScrollBarGeometry& g) const;
    void Repaint();

    std::array<CDIB*, kImageSlots> m_images{};
    std::array<std::unique_ptr<CDIB>, kImageSlots> m_owned;
    int m_firstBase = 0, m_secondBase = 4, m_thumbBase = 22;
    int m_firstImage = 0, m_secondImage = 4, m_thumbImage = 22;
    bool m_vertical = true;
    int m_minimum = 0, m_maximum = 100;
    UINT m_page = 0;
    int m_position = 0, m_trackPosition = 0;
    bool m_dragging = false;
    int m_dragStart = 0, m_grabOffset = 0, m_dragAt = 0;
    bool m_moved = false;
    UINT m_repeatCode = 0;  // 0, SB_PAGEUP or SB_PAGEDOWN
    bool m_trackingLeave = false;
    std::unique_ptr<CDIB> m_trackCache, m_thumbCache;
    const CDIB* m_trackCacheSource = nullptr;
    const CDIB* m_thumbCacheSource = nullptr;
};
