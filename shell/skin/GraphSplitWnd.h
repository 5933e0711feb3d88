// The draggable skinned bar between two panes: it moves with the mouse between the panes' minimum sizes,
// resizes both as it moves, lays them out again when the parent is resized, can hide one pane, and shows a
// drag image while something is dragged over it.
#pragma once

#include <memory>

#include "platform/ui/ImageList.h"
#include "shell/skin/ForwardDropTarget.h"
#include "shell/skin/SkinLayout.h"

inline constexpr UINT WM_SPLIT_MOVED = WM_USER + 1600;

// Called with (1, width out, height out); returns a bitmap to show while something is dragged over the bar
// (the splitter frees it) or null.
using SplitDragImageProvider = HBITMAP (*)(int, int*, int*);

class CGraphSplitWnd : public CWnd {
  public:
    // A splitter over the parent's container (shared, never freed here), sized to the bounds of its
    // elements; the parent's size is the rectangle's, or the container's design size without one.
    CGraphSplitWnd(SkinContainer* container, const SkinElementClass* classTable,
                   const RECT* parentRect = nullptr);
    ~CGraphSplitWnd() override;

    // sideBySide: 1 the panes lie left and right (the bar moves along x), 0 above and below. A minimum of 0
    // or less is the pane's current size; x, y >= 0 place the bar, a length above 0 its long side.
    BOOL CreateSplitter(CWnd* firstPane, int sideBySide, CWnd* parent, int keepFirst, CWnd* secondPane, int x,
                        int y, int length, int firstMinimum, int secondMinimum);
    void SetPaneSize(BOOL firstPane, int size);
    void MoveBar(int position);
    void ShowPane(BOOL redraw, BOOL firstPane, BOOL show);
    void ResizePanes(int parentWidth, int parentHeight);

    virtual void UpdateCursor();
    virtual void StartTracking();
    virtual void StopTracking(BOOL accept);

    void SetNotifyWindow(HWND window) { m_notify = window; }
    void SetDragImageProvider(SplitDragImageProvider provider) { m_dragImageProvider = provider; }
    bool IsTracking() const { return m_tracking; }
    int BarPosition() const { return m_barPosition; }
    CSkinLayout* Layout() const { return m_layout.get(); }

  protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnDestroy();
    afx_msg LRESULT OnCancelMode(WPARAM, LPARAM);
    afx_msg LRESULT OnDragEnter(WPARAM info, LPARAM);
    afx_msg LRESULT OnDragOver(WPARAM info, LPARAM);
    afx_msg LRESULT OnDragLeave(WPARAM, LPARAM);
    afx_msg LRESULT OnDropEx(WPARAM, LPARAM) { return -1; }
    DECLARE_MESSAGE_MAP()

  private:
    // Moves the bar after the mouse (a client point of the bar), within the panes' minimum sizes.
    void TrackTo(CPoint point);
    // Along the split axis: a rectangle's start and length, and the thickness of the bar.
    int Start(const RECT& r) const { return m_sideBySide ? r.left : r.top; }
    int End(const RECT& r) const { return m_sideBySide ? r.right : r.bottom; }
    int Length(const RECT& r) const { return End(r) - Start(r); }
    int Thickness() const { return m_sideBySide ? m_barWidth : m_barHeight; }
    RECT InParent(CWnd* window) const;
    // Moves a window to a rectangle of its parent's client area.
    static void Place(CWnd* window, const RECT& r, UINT flags = 0);
    // Ends the drag image and shows the cursor again when the splitter hid it.
    void EndDragImage();

    std::unique_ptr<CSkinLayout> m_layout;
    RECT m_skinRect{};
    int m_barWidth = 0, m_barHeight = 0;
    int m_parentWidth = 0, m_parentHeight = 0;
    int m_sideBySide = 1;
    CWnd* m_first = nullptr;
    CWnd* m_second = nullptr;
    int m_firstMinimum = 0, m_secondMinimum = 0;
    int m_keepFirst = 1;
    int m_barPosition = -1;
    int m_grabOffset = 0;
    bool m_tracking = false;
    HWND m_focusBefore = nullptr;
    HCURSOR m_cursor = nullptr;
    HWND m_notify = nullptr;
    SplitDragImageProvider m_dragImageProvider = nullptr;
    HIMAGELIST m_dragImages = nullptr;
    bool m_cursorHidden = false;
    CForwardDropTarget m_dropTarget;
};
