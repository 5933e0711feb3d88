// The grid's scroll panels: a skinned panel holding the grid with a skinned vertical bar and step buttons at
// its right. The local library's panel (container "MediaBrowser") makes the one grid and scrolls it with the
// elastic CMediaScrollBar; the cloud library's panel (container "webmediabrowser") takes the grid over when
// the cloud library is shown and adds page, first and last buttons. The browser host moves the grid between
// them.
#pragma once

#include <memory>

#include "browse/host/ViewSplits.h"
#include "shell/skin/SkinWnd.h"

class CGridSlider;
class CMediaGridView;
class IGridHost;
class CTagModel;

class CMediaScrollWnd : public CSkinWnd {
  public:
    static constexpr UINT kLineUp = 101;
    static constexpr UINT kLineDown = 102;
    // The column the bar takes at the panel's right.
    static constexpr int kBarColumn = 17;

    // The local panel on the container "MediaBrowser", with the grid over its host.
    explicit CMediaScrollWnd(IGridHost& gridHost);
    ~CMediaScrollWnd() override;

    // Minimum width (vertical false) or height (true) for the host's splitters.
    int GetMinSize(bool vertical) const;
    browse::PaneSize MinSize() const;
    // Makes the view a child of the panel and the bar's owner, sized to the panel's width less the bar
    // column and its full height (not moved).
    void AttachView(CMediaGridView* view);
    void EnableScrollButtons(bool on);
    // The model whose current view keeps the single-view split this panel's size sets (not owned).
    void SetModel(CTagModel* model) { m_model = model; }

    CMediaGridView* View() const { return m_view; }
    // The grid this panel made (the local panel's), or null.
    CMediaGridView* OwnedGrid() const { return m_grid.get(); }
    CGridSlider* Bar() const { return m_bar.get(); }

  protected:
    CMediaScrollWnd(const char* containerName, const SkinElementClass* classTable);

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnLineUp();
    afx_msg void OnLineDown();
    DECLARE_MESSAGE_MAP()

    // The bar's rectangle from the named item; raises EMyUIError when the container lacks it.
    RECT RequiredItemRect(const char* name);
    void CreateBar(std::unique_ptr<CGridSlider> bar, const char* imageName, const char* groupName,
                   const char* rectName, int stripY, int stripHeight);
    // One row up or down, animated by the grid.
    void StepRow(bool up);

    std::unique_ptr<CGridSlider> m_bar;
    CMediaGridView* m_view = nullptr;
    CTagModel* m_model = nullptr;

  private:
    std::unique_ptr<CMediaGridView> m_grid;  // the local panel makes and keeps the one grid (null: cloud)
};

class CWebMediaScrollWnd : public CMediaScrollWnd {
  public:
    static constexpr UINT kPageUp = 103;
    static constexpr UINT kPageDown = 104;
    static constexpr UINT kFirst = 110;
    static constexpr UINT kLast = 111;

    CWebMediaScrollWnd();

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnLineUp();
    afx_msg void OnLineDown();
    afx_msg void OnPageUp();
    afx_msg void OnPageDown();
    afx_msg void OnFirst();
    afx_msg void OnLast();
    DECLARE_MESSAGE_MAP()

  private:
    void ScrollToBound(bool last);
};
