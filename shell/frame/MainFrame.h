// The one top-level window of the program, drawn from the skin container "main". It runs the library start-up
// while the splash shows, places its panes (search bar, left view, centre host, status texts) for every size,
// makes the first show, receives what a later start or the program's own command line hands over, and ends
// the program when closed. Its buttons, slider and splitter come with the skinned controls.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "browse/host/BrowseFrame.h"
#include "platform/ui/Afx.h"
#include "platform/ui/Resources.h"
#include "shell/app/SingleInstance.h"
#include "shell/frame/FrameLayout.h"
#include "shell/frame/FramePaneMakers.h"

class CGraphSplitWnd;
class CMyApp;
class CSkinLayout;
class CSkinSlider;
class CSplashDlg;
class CStatusText;

class CMyFrameWnd : public CFrameWnd, public IBrowseFrame {
  public:
    // Reads the container "main"; raises EMyUIError when it is damaged.
    explicit CMyFrameWnd(FramePaneMakers panes = {});
    ~CMyFrameWnd() override;

    // Makes the frame, makes it the application's main window and shows it for the first time. False when
    // its creation failed (the object is gone then).
    static bool CreateMainFrame(CMyApp& app, FramePaneMakers panes);

    // Registers the class and makes the window at MainWndWidth x MainWndHeight, centred; creation runs the
    // splash and the library start-up.
    bool LoadFrame();
    void ShowAtStart();
    void ShowSplash();
    void SaveWindowSize();
    // The photo and video counts and the total file size of the shown library into the application. Always 1.
    BOOL UpdateLibraryTotals() override;
    // Flag 1 rewrites the left status text (library totals).
    void UpdateStatusText(int flags);
    void UpdateStatusText(const CMedia* media, int flags) override;
    CWnd* FrameWindow() override { return this; }
    const std::string& LeftStatusText() const;

    // Set while the frame is the active window (WM_ACTIVATE).
    BOOL IsActive() const { return m_active; }
    // Set once any frame of the process was minimised; never cleared.
    static bool WasMinimised();
    BOOL IsExitRequested() const { return m_exitRequested; }
    void RequestExit() { m_exitRequested = TRUE; }
    // What was handed over by WM_FORWARD_COMMANDLINE, oldest first (the import takes them).
    const std::vector<ForwardedCommand>& ForwardedCommands() const { return m_forwarded; }

    // ---- the import ----
    // Dropped or pasted files go to a file import.
    void ImportDroppedFiles(const std::vector<std::string>& paths) override;
    void SetImportWindowOpen(BOOL open) override { m_importWindowOpen = open; }
    BOOL ImportWindowOpen() override { return m_importWindowOpen; }
    // The frame's accelerators (table 100) become its commands.
    BOOL PreTranslateMessage(MSG* msg) override;
    const FramePanes& Panes() const { return m_panes; }
    CGraphSplitWnd* Splitter() const { return m_splitter.get(); }
    // Hides the left view (the centre host takes its room and the bar's) or shows it again.
    void ShowLeftView(bool show);
    int ThumbSliderPosition() const { return m_thumbSliderPosition; }
    // The size slider (range 0..100) at the position of a thumbnail size.
    void SetThumbSizeSlider(int thumbSize) override;

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg LRESULT OnActivateApp(WPARAM active, LPARAM);
    afx_msg void OnSysCommand(UINT id, LPARAM lParam);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMinimizeButton();
    afx_msg void OnMaximizeButton();
    afx_msg void OnCloseButton();
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnExitCommand();
    afx_msg LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnForwardCommandLine(WPARAM wParam, LPARAM lParam);
    afx_msg void OnImportCommandId(UINT id);
    afx_msg void OnImportMenu();
    afx_msg LRESULT OnSplitMoved(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

  private:
    bool CreatePanes();
    void PlacePanes(int width, int height);
    // The left view's and the centre host's rectangles as the splitter left them.
    void TakeSplitPanes();
    CSkinSlider* SizeSlider() const;
    // The maximise button in its checked (restore) look or not.
    void CheckMaximizeButton(bool checked);
    bool IsMaximizeButtonChecked() const;

    std::unique_ptr<CSkinLayout> m_layout;
    std::unique_ptr<CSkinLayout> m_searchLayout;
    FramePaneMakers m_paneMakers;
    std::unique_ptr<CWnd> m_searchBar;
    std::unique_ptr<CWnd> m_leftView;
    std::unique_ptr<CWnd> m_centreHost;
    // Goes before the panes it lays out.
    std::unique_ptr<CGraphSplitWnd> m_splitter;
    std::unique_ptr<CStatusText> m_leftStatus;
    std::unique_ptr<CStatusText> m_rightStatus;
    std::unique_ptr<CSplashDlg> m_splash;
    FramePanes m_panes;
    int m_thumbSliderPosition = 0;
    BOOL m_exitRequested = FALSE;
    BOOL m_active = TRUE;
    std::vector<ForwardedCommand> m_forwarded;
    BOOL m_importWindowOpen = FALSE;
    HACCEL m_accelerators = nullptr;
    // The panes reach the frame through it while the frame exists.
    ScopedBrowseFrame m_browseFrame{this};
};

// Asks the question with the skinned message box over the main frame; afterwards the given window is enabled
// again when it was left disabled. The box's answer (1 yes, 2 no, -1 not shown).
int ConfirmMessageBox(const char* text, CWnd* window, const char* caption);
