// What the two one-line link strips of the related-tags pane share: an off-screen picture copied to the
// window, the navigation list's item font underlined, the hovered link drawn in the selected text colour,
// the hand cursor, and the question asked before a detach.
#pragma once

#include <functional>
#include <string>

#include "browse/lists/NavCanvas.h"
#include "browse/lists/NavListHost.h"
#include "platform/ui/Afx.h"

class CLinkStrip : public CWnd {
  public:
    static constexpr UINT kDetachCommand = 9000;
    using Confirm = std::function<bool(CWnd* owner, const std::string& message)>;

    // The host (the frame the links act through) outlives the strip.
    explicit CLinkStrip(INavListHost& host);
    ~CLinkStrip() override;

    // A child of the pane at the rectangle (style WS_CHILD | WS_VISIBLE).
    BOOL Create(CWnd* parent, const RECT& rect, UINT id);
    // The medium the pane shows (0: none); the strips act on it.
    void SetPaneMedia(std::int64_t mediaId) { m_paneMedia = mediaId; }
    void SetConfirm(Confirm confirm) { m_confirm = std::move(confirm); }
    int Width() const { return m_width; }
    int HeightOfStrip() const { return m_height; }
    // Text width in the link font.
    int MeasureLink(const char* text);
    // The detach of the link's context menu: asks, then removes the tag or place from the pane's medium.
    void Detach(int link);
    // The link's context-menu text (empty: no menu).
    std::string ContextMenuText(int link) { return link >= 0 && link < LinkCount() ? MenuText(link) : ""; }

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int width, int height);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnDetach();
    DECLARE_MESSAGE_MAP()

    // The link under a point (-1: none), its rectangle and text.
    virtual int LinkAt(CPoint point) const = 0;
    virtual int LinkCount() const = 0;
    virtual RECT LinkRect(int link) const = 0;
    virtual std::string LinkText(int link) = 0;
    virtual void Layout() = 0;
    virtual void OnLinkClicked(int link) = 0;
    // The context-menu text for the link, empty when it has no menu.
    virtual std::string MenuText(int link) = 0;
    virtual void DetachLink(int link) = 0;

    // Fills the picture, draws every link and copies it to the window.
    void DrawAll();
    void DrawLink(HDC dc, int link, bool clear);
    void RedrawLink(int link);
    // Redraws the old and the new hovered link.
    void SetHovered(int link);
    void Present();
    bool Ask(const std::string& message);
    std::int64_t PaneMedia() const { return m_paneMedia; }
    INavListHost& Host() const { return m_host; }

    CNavCanvas m_canvas;
    CFont m_linkFont;
    int m_width = 0;
    int m_height = 0;
    int m_hovered = -1;
    int m_menuLink = -1;
    bool m_tracking = false;

  private:
    INavListHost& m_host;
    std::int64_t m_paneMedia = 0;
    Confirm m_confirm;
};
