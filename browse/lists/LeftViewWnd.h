// The main frame's left view: the navigation list (tags, places) or the date list (dates), shown by the
// browse category. Until the navigation list is built in, the tags and places modes show the list background.
#pragma once

#include <memory>

#include "browse/lists/ModelHandle.h"
#include "platform/ui/Afx.h"

class CTagModel;
class CDateListView;

class CLeftViewWnd : public CWnd {
  public:
    enum Mode { kNone = 0, kTags = 1, kPlaces = 2, kDates = 3 };

    // The model is borrowed; null takes the shared model for the life of the view.
    explicit CLeftViewWnd(CTagModel* model = nullptr);
    ~CLeftViewWnd() override;

    // A visible child of the parent at the rectangle.
    BOOL Create(CWnd* parent, const RECT& rect, UINT id);

    // Shows the children of the mode; false for another mode or when the date list has nothing to show.
    bool SetLayoutMode(int previousKind, int mode);
    int LayoutMode() const { return m_mode; }
    CDateListView* DateList() const { return m_dateList.get(); }

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int width, int height);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

  private:
    void LayOut();

    ModelHandle m_model;
    std::unique_ptr<CDateListView> m_dateList;
    int m_mode = kNone;
};
