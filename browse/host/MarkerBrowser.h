// The marker browser: a small floating window that opens beside the mouse when a marker of the earth pane's
// map is clicked, with up to six 128-pixel thumbnails of the place's media between previous and next
// buttons. Pointing at a thumbnail shows the medium in the status line; clicking it opens the medium in the
// grid's single-media view. Escape, the focus leaving, or a thumbnail click hide it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "browse/lists/NavCanvas.h"
#include "shell/skin/SkinWnd.h"

class CEarthPane;
class CMedia;
class CTagTree;
class IMediaBrowserHost;

// The thumbnails, drawn into an off-screen surface of the client size.
class CMarkerStripWnd : public CWnd {
  public:
    static constexpr int kMaxThumbs = 6;
    static constexpr int kSlotSize = 128;
    static constexpr int kSlotPitch = 130;
    static constexpr int kSlotLeft = 2;

    struct Item {
        RECT rect;  // the picture's fitted rectangle (a placeholder's whole slot)
        int index;  // in the place's media list
        CMedia* media;
    };

    // host: the window whose status line follows the hovered medium; it outlives the strip.
    CMarkerStripWnd(IMediaBrowserHost& host, CEarthPane* pane, CWnd* owner);
    ~CMarkerStripWnd() override;

    BOOL Create(CWnd* parent, const RECT& rect);
    // Shows the place's media from the first one. The strip keeps its own copy of the place (the pane's
    // marker may go while the strip shows it); the media stay the places list's, let go of by SetPlace(null)
    // before that list frees them.
    void SetPlace(const CTagTree* place);
    const CTagTree* Place() const { return m_place.get(); }
    int FirstShown() const { return m_first; }
    const std::vector<Item>& Items() const { return m_items; }
    const Item* HitTest(CPoint point) const;
    // By one towards the next (true) or previous medium; the buttons follow in every case.
    void Scroll(bool next);
    void UpdateButtons();
    void DrawItems();
    void OnThumbnailArrived(const CMedia* record, const BYTE* jpeg, int size);

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int width, int height);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg int OnMouseActivate(CWnd* top, UINT hitTest, UINT message);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

  private:
    int MediaCount() const;
    CMedia* MediaAt(int index) const;
    // Draws the picture fitted into the slot with the white frame and the video mark; the fitted rectangle.
    RECT DrawIntoSlot(HDC dc, int slot, CImgBlock* picture, const CMedia& media);

    IMediaBrowserHost& m_host;
    CEarthPane* m_pane;
    CWnd* m_owner;
    CNavCanvas m_canvas;
    std::vector<Item> m_items;
    std::vector<Item> m_pending;
    std::unique_ptr<CTagTree> m_place;
    int m_first = 0;
    std::int64_t m_hoverId = 0;
    int m_width = 0;
    int m_height = 0;
};

class CMarkerBrowserWnd : public CSkinWnd {
  public:
    static constexpr UINT kPrev = 102;
    static constexpr UINT kNext = 103;
    static constexpr UINT kHide = 104;
    static constexpr int kSideWidth = 56;  // the strip is this much narrower than the window

    // The window width for a place of that many media: a slot per medium and one more, at most six.
    static int WidthForMedia(int mediaCount);

    // host: the window told while the browser is up, and handed to the strip; it outlives the browser.
    CMarkerBrowserWnd(IMediaBrowserHost& host, CEarthPane* pane);
    ~CMarkerBrowserWnd() override;

    // A hidden popup owned by the pane.
    BOOL CreateFor(CWnd* owner);
    // 1 when the pane has a marker of the place with media: the browser opens beside the mouse cursor.
    int ShowForPlace(std::int64_t placeId);
    void Hide();
    // Lets go of the place shown (the marker it belongs to goes) and hides the browser.
    void ForgetPlace();
    CMarkerStripWnd* Strip() const { return m_strip.get(); }
    void OnThumbnailArrived(const CMedia* record, const BYTE* jpeg, int size);
    BOOL PreTranslateMessage(MSG* msg) override;

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int width, int height);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnPrev();
    afx_msg void OnNext();
    afx_msg void OnHide();
    DECLARE_MESSAGE_MAP()

  private:
    IMediaBrowserHost& m_host;
    CEarthPane* m_pane;
    std::unique_ptr<CMarkerStripWnd> m_strip;
};
