// The local grid's scroll bar, an elastic joystick: dragged away from where it rested, the thumb keeps the
// grid scrolling, faster the further it is pulled, and springs back to the grid's position when released.
// Held on the track, it pages with an animation that speeds up by 5 pixels a frame every 100 ms.
#pragma once

#include "browse/host/GridSlider.h"

class CMediaGridView;

class CMediaScrollBar : public CGridSlider {
  public:
    static constexpr UINT_PTR kPageTimer = 301;
    static constexpr UINT kPageMs = 100;

    // The view the bar drives (the grid); null drives nothing.
    void SetView(CMediaGridView* view) { m_view = view; }
    CMediaGridView* View() const { return m_view; }
    bool Moved() const { return m_moved; }
    int RestTop() const { return m_restTop; }

  protected:
    bool ThumbHeldByDrag() const override { return m_moved; }

    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

  private:
    int ViewHeight() const;
    void SetViewStep(int step);
    void StopPaging();
    // Moves the thumb to the top coordinate without changing the position.
    void PlaceThumbAt(int top);

    CMediaGridView* m_view = nullptr;
    bool m_moved = false;
    bool m_scrollDown = true;
    int m_restTop = 0;
    int m_step = 1;
};
