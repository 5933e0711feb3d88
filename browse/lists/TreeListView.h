// The tree list of the left view: one 24-pixel row per visible node of a deque of CTagTree rows (the date
// tree's years, months and days), with an expander, an icon and a caption; it scrolls with the skinned
// vertical bar, opens and closes nodes and selects rows. The date list is built on it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "browse/ListColours.h"
#include "browse/lists/DragPicture.h"
#include "browse/lists/TreeListRows.h"
#include "media/image/ImgBlock.h"
#include "platform/ui/Afx.h"
#include "shell/popups/MediaDrag.h"

class CSkinScrollBar;
class CTagTable;

class CTagListView : public CWnd, private IMediaDropView {
  public:
    static constexpr UINT kScrollBarId = 101;
    static constexpr COLORREF kBackColour = kListBackColour;
    static constexpr COLORREF kSelectedColour = kListSelectedColour;
    static constexpr COLORREF kTextColour = kListTextColour;
    static constexpr int kExpanderWidth = 14;  // the drawn expander; the gap after it is 2
    static constexpr COLORREF kDropLineColour = RGB(0, 125, 125);
    static constexpr UINT_PTR kDragScrollTimer = 101;
    static constexpr UINT kDragScrollMs = 400;
    static constexpr int kDragDistance = 5;  // a press that moves this far drags the row

    // Parts of a row a point can hit.
    enum Part { kPartNone = 0, kPartRow = 1, kPartExpander = 2, kPartIcon = 3, kPartCaption = 4 };
    struct Hit {
        int row = -1;
        int part = kPartNone;
    };

    // The loader the rows' drags pause comes from the list's host.
    explicit CTagListView(IDragLoaderPause& loader);
    ~CTagListView() override;

    // A child of the parent, hidden until shown.
    BOOL Create(CWnd* parent, const RECT& rect, UINT id);

    // The rows shown (not owned; null for none) and the category kind (1 tags, 2 places, 3 dates).
    void SetRows(treelist::RowList* rows, int kind);
    treelist::RowList* Rows() const { return m_rows; }
    int RowCount() const { return m_rows ? static_cast<int>(m_rows->size()) : 0; }

    virtual Hit HitTest(CPoint point) const;
    virtual void SelectRow(int row);
    // Selects the node's row, opening its closed ancestors first; false when it cannot be shown.
    bool SelectNode(CTagTree* node);
    // Opens or closes the node (row -1: found by scanning); with redraw the view follows.
    void ExpandNode(CTagTree* node, int row, bool open, bool redraw);
    void EnsureRowVisible(int row);
    void UpdatePage();
    void RedrawRows();

    // ---- dragging rows (not in the date view) ----
    // The table whose order a row dropped above or below another row rewrites (null: rows do not move).
    void SetOrderTable(CTagTable* table, bool cloud) {
        m_orderTable = table;
        m_orderCloud = cloud;
    }
    // The picture of the dragged row (its kind's icon with the hand, and its name); null outside a row drag.
    const droppic::DragPicture* BuildDragImage();
    int DraggedRow() const { return m_dragRow; }
    int HoverRow() const { return m_hoverRow; }
    int DropMode() const { return m_dropMode; }
    bool DragImageShown() const { return m_dragShow.Active(); }

    int FirstRow() const { return m_firstRow; }
    int SelectedRow() const { return m_selectedRow; }
    int VisibleRows() const { return m_visibleRows; }
    int ContentWidth() const { return m_contentWidth; }
    bool ScrollBarShown() const;
    CSkinScrollBar* ScrollBar() const { return m_scrollBar.get(); }

  protected:
    // The text of a row's caption.
    virtual std::string RowCaption(CTagTree* node) const;
    // A row was pressed (after the selection and expander handling).
    virtual void OnRowActivated(int /*row*/) {}
    // Whether media dragged from the grid may hover over the rows (only where a grid is beside the view).
    virtual bool TakesMediaDrags() const { return false; }
    // Called after the node was opened or closed.
    virtual void OnNodeExpanded(CTagTree* /*node*/, bool /*open*/) {}
    // A dragged row of this view was dropped at the hover row with the mode: above and below move it there
    // (in the order table first); onto another row changes nothing. True when it moved.
    virtual bool OnRowDropped(int dragged, int hover, int mode);

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int width, int height);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    int m_kind = 0;

    // IMediaDropView: rows dragged within the view, media from the grid.
    DWORD OnDragEnter(DWORD keyState, POINT point) override;
    DWORD OnDragOver(DWORD keyState, POINT point) override;
    void OnDragLeave() override;
    DWORD OnDrop(DWORD keyState, POINT point, DWORD effect) override;
    void GetDragScrollRect(RECT* rect) const override;
    bool OnScroll(UINT scrollCode, bool doScroll) override;

  private:
    void StartRowDrag();
    void SetHover(int row, int mode);
    bool StoreRowOrder(int dragged, int hover, int mode);

    void UpdateScrollBar();
    void DrawRow(CDC& dc, int visibleIndex);
    int RowX(const CTagTree* node) const;

    treelist::RowList* m_rows = nullptr;
    std::unique_ptr<CSkinScrollBar> m_scrollBar;
    CFont m_font;
    int m_height = 0;
    int m_contentWidth = 0;
    int m_visibleRows = 0;
    int m_firstRow = 0;
    int m_selectedRow = -1;
    CPoint m_pressPoint{-1, -1};
    std::vector<int> m_textWidths;  // per visible row, the caption's width
    // Row drag and drop.
    IDragLoaderPause& m_loader;
    std::unique_ptr<CMediaDropTarget> m_dropTarget;
    CTagTable* m_orderTable = nullptr;
    bool m_orderCloud = false;
    int m_dragRow = -1;
    int m_hoverRow = -1;
    int m_dropMode = 0;
    bool m_scrollArmed = false;
    bool m_scrollStepAllowed = false;
    bool m_cursorHidden = false;
    CFont m_dragFont;
    std::unique_ptr<CDIB> m_handImage;
    std::unique_ptr<CDIB> m_kindImage;
    std::unique_ptr<droppic::DragPicture> m_dragPicture;
    droppic::CDragImageShow m_dragShow;
};
