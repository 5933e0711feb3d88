// The scroll bar the grid scrolls with: a position (the content y at the top of the window) and a rendered
// position (the content y band surface A was last rendered from). The media scroll bar of the browser host
// implements it; GridScrollModel is the windowless form the grid uses until it is given one, and in tests.
#pragma once

#include <algorithm>

#include "browse/grid/GridScroll.h"

class CWnd;

class IGridScrollBar {
  public:
    virtual ~IGridScrollBar() = default;
    // Range [0, maximum] and page size; redraw repaints the bar.
    virtual void SetRange(int maximum, int page, bool redraw) = 0;
    // Moves the thumb (clamped) and keeps the old position as the rendered position.
    virtual void SetPosition(int position, bool redraw) = 0;
    virtual int Position() const = 0;
    virtual int Minimum() const = 0;
    virtual int Maximum() const = 0;
    virtual int RenderedPosition() const = 0;
    // Not clamped: callers clamp when they must.
    virtual void SetRenderedPosition(int position) = 0;
    // The bar's window to repaint, or null.
    virtual CWnd* Window() { return nullptr; }
};

class GridScrollModel : public IGridScrollBar {
  public:
    void SetRange(int maximum, int page, bool) override {
        m_maximum = std::max(0, maximum);
        m_page = page;
    }
    void SetPosition(int position, bool) override {
        m_rendered = m_position;
        m_position = std::clamp(position, 0, m_maximum);
    }
    int Position() const override { return m_position; }
    int Minimum() const override { return 0; }
    int Maximum() const override { return m_maximum; }
    int RenderedPosition() const override { return m_rendered; }
    void SetRenderedPosition(int position) override { m_rendered = position; }
    int Page() const { return m_page; }

  private:
    int m_position = 0;
    int m_rendered = 0;
    int m_maximum = 0;
    int m_page = 0;
};

// The bar's [minimum, maximum], for the scroll arithmetic.
inline ScrollRange RangeOf(const IGridScrollBar& bar) {
    return ScrollRange{bar.Minimum(), bar.Maximum()};
}
