// The one top-level window of the program. It runs the library start-up while the splash shows, makes the
// first show, receives what a second start or the program's own command line hands over, and ends the
// program when closed for exit. The panes come from the skin container "main" as their pieces arrive; until
// then the frame paints its background.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Afx.h"
#include "shell/app/SingleInstance.h"

class CSplashDlg;

class CMyFrameWnd : public CFrameWnd {
  public:
    CMyFrameWnd();
    ~CMyFrameWnd() override;

    // Registers the class and makes the window at MainWndWidth x MainWndHeight, centred; creation runs the
    // splash and the library start-up. False when creation failed (the object has then deleted itself).
    bool LoadFrame();
    // First show: maximised or normal per MainWndMax (unless started with "/tray"), then the splash goes.
    void ShowAtStart();
    void ShowSplash();
    // MainWndWidth and MainWndHeight from the window, unless maximised or minimised.
    void SaveWindowSize();

    BOOL IsExitRequested() const { return m_exitRequested; }
    void RequestExit() { m_exitRequested = TRUE; }
    // What was handed over by WM_FORWARD_COMMANDLINE, oldest first (the import of Part 3.103 takes them).
    const std::vector<ForwardedCommand>& ForwardedCommands() const { return m_forwarded; }

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnClose();
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
    afx_msg void OnExitCommand();
    afx_msg LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnForwardCommandLine(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

  private:
    BOOL m_exitRequested = FALSE;
    std::unique_ptr<CSplashDlg> m_splash;
    std::vector<ForwardedCommand> m_forwarded;
};
