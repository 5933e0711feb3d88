// The skinned vertical bar beside the grid: a CSkinSlider that is the grid's scroll bar (the grid sets its
// range and position through IGridScrollBar). It shows itself only while the grid's content is taller than
// the grid, and enables the panel's step buttons with it. The cloud panel uses it as it is; the local panel
// uses the elastic CMediaScrollBar built on it.
#pragma once

#include "browse/grid/GridScrollBar.h"
#include "shell/skin/SkinSlider.h"

class CMediaScrollWnd;

class CGridSlider : public CSkinSlider, public IGridScrollBar {
  public:
    static constexpr int kControlId = 203;

    CGridSlider();

    // The visible bar at the rectangle, its thumb size taken from the normal thumb image.
    BOOL Create(CWnd* parent, const RECT& rect) override;
    using CSkinSlider::Create;

    // ---- IGridScrollBar ----
    void SetRange(int maximum, int page, bool redraw) override;
    void SetPosition(int position, bool redraw) override;
    int Position() const override { return m_position; }
    int Minimum() const override { return m_min; }
    int Maximum() const override { return m_max; }
    int RenderedPosition() const override { return m_rendered; }
    void SetRenderedPosition(int position) override { m_rendered = position; }
    CWnd* Window() override { return m_hWnd ? this : nullptr; }
    using CSkinSlider::SetRange;

    // The panel whose step buttons follow the bar's visibility (not owned).
    void SetPanel(CMediaScrollWnd* panel) { m_panel = panel; }
    // The window the bar reports to (WM_VSCROLL) and drives.
    void SetOwnerWindow(CWnd* owner) { m_owner = owner ? owner->m_hWnd : nullptr; }
    bool HasContentToScroll() const { return m_min < m_max; }

  protected:
    // Whether the thumb stays where a drag put it while the position changes (the elastic drag).
    virtual bool ThumbHeldByDrag() const { return false; }

  private:
    void ShowForRange();

    int m_rendered = 0;
    CMediaScrollWnd* m_panel = nullptr;
};
