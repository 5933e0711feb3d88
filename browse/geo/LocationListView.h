// The list at the left of the geotag window: the stored places and locations with a position, one 22-pixel
// row each ("My location" from the settings when there is none); a click on a row moves the window's map
// there. It draws its rows itself and scrolls by the wheel; it takes no drops.
#pragma once

#include <functional>
#include <memory>

#include "core/db/TagTable.h"
#include "platform/ui/Afx.h"

class CGeoMapView;
class CLocationTable;
class CUIConfig;

class CLocationListView : public CWnd {
  public:
    static constexpr int kRowHeight = 22;
    static constexpr int kCategoryKind = 2;  // places
    static constexpr int kTextLeft = 5;
    static constexpr int kCaptionPart = 4;

    // table: the locations to list (null: the current library's, the cloud one in cloud mode); map: the
    // geotag window's map view at the time of a click; config: the settings (null: the application's).
    CLocationListView(CLocationTable* table, std::function<CGeoMapView*()> map, CUIConfig* config = nullptr);
    ~CLocationListView() override;

    // A visible child of the parent; creation fails when the locations cannot be loaded.
    BOOL Create(CWnd* parent, const RECT& rect, UINT id);

    // Appends the nodes, lays the list out, repaints it and selects the first new node (scrolled into view).
    void SetItems(CTagTable::NodeList nodes);
    const CTagTable::NodeList& Items() const { return m_items; }
    // The node under the point (client coordinates); row -1 and null past the list, the row untouched and
    // null outside the client area. The part is always the caption.
    CTagTree* HitTest(CPoint point, int* row, int* part) const;
    int SelectedRow() const { return m_selectedRow; }
    int FirstRow() const { return m_firstRow; }

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg int OnMouseActivate(CWnd* top, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

  private:
    int VisibleRows() const;
    void EnsureVisible(int row);
    CUIConfig* Config() const;

    CLocationTable* m_table;
    std::function<CGeoMapView*()> m_map;
    CUIConfig* m_config;
    CTagTable::NodeList m_items;
    CFont m_font;
    int m_firstRow = 0;
    int m_selectedRow = -1;
};
