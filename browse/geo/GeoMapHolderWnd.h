// The plain child of the geotag window that holds the shared geotag page: it borrows the page from the tag
// model when it is made, lets the page fill it, and shows the earth picture under the wait cursor until the
// map is shown.
#pragma once

#include "platform/ui/Afx.h"

class CGeoMapView;
class CTagModel;

class CGeoMapHolderWnd : public CWnd {
  public:
    explicit CGeoMapHolderWnd(CTagModel& model) : m_model(model) {}

    // A visible child at the rectangle; fails without a page to hold.
    BOOL Create(CWnd* parent, const RECT& rect, UINT id);

    CGeoMapView* Map() const { return m_map; }
    // The page failed and was dropped by the tag model.
    void ForgetMap() { m_map = nullptr; }
    bool MapShown() const { return m_mapShown; }
    // The page has started: it is shown over the earth picture.
    void ShowMap();

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int width, int height);
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnPaint();
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

  private:
    CTagModel& m_model;
    CGeoMapView* m_map = nullptr;  // lent by the tag model
    bool m_mapShown = false;
};
