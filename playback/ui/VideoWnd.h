// The window the player draws the video into: a plain child of the play pane. What the player does not
// cover is black. A double click closes the viewer; the right button opens the media menu, whose commands go
// to the thumbnail grid.
#pragma once

#include "platform/ui/Afx.h"
#include "playback/ui/PlayPaneHost.h"

// What the video window asks of the play pane that hosts it.
class IVideoWndHost {
  public:
    virtual ~IVideoWndHost() = default;
    // The player paints its current picture into the window; false when there is no player or it painted
    // nothing. `picture` receives the picture's rectangle (empty when the player gives none).
    virtual bool PaintVideo(RECT* picture) = 0;
    // Closes the single-media viewer and goes back to the grid.
    virtual void CloseViewer() = 0;
};

class CVideoWnd : public CWnd {
  public:
    // host: the play pane; frame: what the pane's host offers (the menu's commands go to its grid).
    CVideoWnd(IVideoWndHost* host, IPlayPaneHost& frame) : m_host(host), m_frame(frame) {}

    // A visible child (clip children) of the parent at the rectangle.
    BOOL Create(CWnd* parent, const RECT& rect);

    // The four black bands around a picture of that size centred in the client area; the picture itself
    // is left alone.
    static void PaintBands(HDC dc, const RECT& client, int pictureWidth, int pictureHeight);

  protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnMediaCommand(UINT id);
    DECLARE_MESSAGE_MAP()

  private:
    IVideoWndHost* m_host;
    IPlayPaneHost& m_frame;
};
