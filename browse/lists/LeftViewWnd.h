// The main frame's left view: the navigation list with the related-tags pane under it (tags), the navigation
// list alone (places) or the date list (dates), shown by the browse category.
#pragma once

#include <cstdint>
#include <memory>

#include "browse/model/ModelHandle.h"
#include "platform/ui/Afx.h"

class CTagModel;
class CDateListView;
class CLibraryOps;
class CRelatedTagsPane;
class CTagNavList;
class INavListHost;

class CLeftViewWnd : public CWnd {
  public:
    enum Mode { kNone = 0, kTags = 1, kPlaces = 2, kDates = 3 };

    // The host (the frame the lists work with) outlives the view and goes on to its lists. The model is
    // borrowed; null takes the shared model for the life of the view.
    explicit CLeftViewWnd(INavListHost& host, CTagModel* model = nullptr);
    ~CLeftViewWnd() override;

    // A visible child of the parent at the rectangle.
    BOOL Create(CWnd* parent, const RECT& rect, UINT id);

    // Shows the children of the mode; false for another mode or when the date list has nothing to show.
    bool SetLayoutMode(int previousKind, int mode);
    int LayoutMode() const { return m_mode; }
    CDateListView* DateList() const { return m_dateList.get(); }
    CTagNavList* NavList() const { return m_navList.get(); }
    CRelatedTagsPane* RelatedTags() const { return m_related.get(); }
    // In tags mode the related-tags pane lists the tags of the medium (0 none), or those of its medium again.
    void ShowRelatedTags(std::int64_t mediaId);
    void RefreshRelatedTags();

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int width, int height);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

  private:
    void LayOut();

    INavListHost& m_host;
    ModelHandle m_model;
    // The library operations of the shared model, or the view's own over a borrowed one.
    std::unique_ptr<CLibraryOps> m_ownOps;
    CLibraryOps* m_ops = nullptr;
    std::unique_ptr<CDateListView> m_dateList;
    std::unique_ptr<CTagNavList> m_navList;
    std::unique_ptr<CRelatedTagsPane> m_related;
    int m_mode = kNone;
};
