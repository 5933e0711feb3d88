// The trackbar control ("msctls_trackbar32"): a thumb on a channel between a minimum and a maximum. The
// parent hears of every move as WM_HSCROLL (WM_VSCROLL for TBS_VERT) with a TB_ code in the low word,
// the position in the high word for TB_THUMBTRACK and TB_THUMBPOSITION, and the control's window as lParam;
// every gesture (a drag, a click on the channel, a key press) ends with TB_ENDTRACK. Each paint is announced
// to the parent as NM_CUSTOMDRAW (CustomDraw.h), with the parts below as items when the parent asks.
#pragma once

#include "platform/ui/Afx.h"
#include "platform/ui/AfxControls.h"
#include "platform/ui/CustomDraw.h"

#define TRACKBAR_CLASSA "msctls_trackbar32"

// Styles.
#define TBS_AUTOTICKS 0x0001
#define TBS_VERT 0x0002
#define TBS_HORZ 0x0000
#define TBS_BOTH 0x0008
#define TBS_NOTICKS 0x0010
#define TBS_NOTHUMB 0x0080

// Messages.
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_CLEARTICS (WM_USER + 9)
#define TBM_SETSEL (WM_USER + 10)
#define TBM_GETSELSTART (WM_USER + 17)
#define TBM_GETSELEND (WM_USER + 18)
#define TBM_CLEARSEL (WM_USER + 19)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
#define TBM_GETTHUMBRECT (WM_USER + 25)
#define TBM_GETCHANNELRECT (WM_USER + 26)

// Notification codes (the low word of WM_HSCROLL / WM_VSCROLL).
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// The parts of a trackbar that custom drawing names (dwItemSpec of its item notices).
#define TBCD_TICS 0x0001
#define TBCD_THUMB 0x0002
#define TBCD_CHANNEL 0x0003

namespace platform::ui {
void RegisterTrackbarClass();
}  // namespace platform::ui

class CSliderCtrl : public CWnd {
  public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    int GetPos() const { return int(Send(TBM_GETPOS)); }
    void SetPos(int pos) { Send(TBM_SETPOS, TRUE, pos); }
    int GetRangeMin() const { return int(Send(TBM_GETRANGEMIN)); }
    int GetRangeMax() const { return int(Send(TBM_GETRANGEMAX)); }
    void SetRange(int minimum, int maximum, BOOL redraw = FALSE) {
        Send(TBM_SETRANGEMIN, FALSE, minimum);
        Send(TBM_SETRANGEMAX, redraw, maximum);
    }
    int SetLineSize(int size) { return int(Send(TBM_SETLINESIZE, 0, size)); }
    int GetLineSize() const { return int(Send(TBM_GETLINESIZE)); }
    int SetPageSize(int size) { return int(Send(TBM_SETPAGESIZE, 0, size)); }
    int GetPageSize() const { return int(Send(TBM_GETPAGESIZE)); }
    void SetSelection(int first, int last) { Send(TBM_SETSEL, FALSE, MAKELPARAM(WORD(first), WORD(last))); }
    void ClearSel(BOOL redraw = FALSE) { Send(TBM_CLEARSEL, redraw); }
    void ClearTics(BOOL redraw = FALSE) { Send(TBM_CLEARTICS, redraw); }
    void SetTicFreq(int frequency) { Send(TBM_SETTICFREQ, WPARAM(frequency)); }

  private:
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }
};
