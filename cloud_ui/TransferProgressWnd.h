// The base of every cloud progress window: a small skinned popup (container "progresstips") with a title, a
// progress bar, a status line and a Stop button. It starts its transfer when it is created (Start) and turns
// the cloud workers' messages into OnProgress, OnPhase, OnFinished and OnItemDone; the kinds end the modal
// run with their result code (1 done, 2 cancelled or failed, and the rotate window's 3 and 5).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cloud/s3/S3Status.h"
#include "cloud/worker/CloudWorker.h"
#include "cloud/worker/TransferTask.h"
#include "cloud_ui/TransferHost.h"
#include "cloud_ui/TransferRate.h"
#include "platform/ui/Afx.h"
#include "shell/skin/GraphStatic.h"
#include "shell/skin/SkinPopupWnd.h"

class CSkinSlider;

namespace cloud::ui {

// The message of a failed transfer task: OK (no task, or nothing could start) the local failure, no
// connection, disabled access (ErrorUnknown), else the server's internal error.
std::string TransferStatusText(s3::S3Status status);

// Shows a transfer window's failure: the worker's text when there is one, else `fallback`.
void TellTransferFailure(HWND owner, const std::string& workerText, const char* fallback);
// A message box of the transfer windows with the icon (MB_ICONINFORMATION, MB_ICONWARNING, ...).
void TellTransfer(HWND owner, const std::string& text, unsigned icon);

class CTransferProgressWnd : public CSkinPopupWnd {
  public:
    static constexpr int kWidth = 400;
    static constexpr BYTE kAlpha = 230;
    static constexpr UINT kCancelCommand = 101;
    static constexpr int kProgressBarId = 102;
    static constexpr int kStatusLeft = 25, kStatusTop = 40, kStatusRight = 395, kStatusBottom = 60;

    // host: what the window asks of the browsing side, for the window's life.
    explicit CTransferProgressWnd(ITransferHost& host);
    ~CTransferProgressWnd() override;

    // Runs the window modally, centred over the owner and kept on the screen, 230 of 255 opaque; the owner
    // is dimmed when `dim` is set. The end code, or -1 when the window could not be made (its Start failed).
    int DoModal(CWnd* owner, BOOL dim);
    // Where DoModal puts a window of `height` over the owner's rectangle on a screen of that size.
    static POINT PlaceOver(const RECT& owner, int height, int screenWidth, int screenHeight);

    const std::string& Title() const { return m_title; }
    std::string StatusText() const;
    CSkinSlider* ProgressBar() const { return m_progress; }
    CGraphStatic* StatusLine() const { return m_status.get(); }

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg LRESULT OnProgressMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPhaseMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFinishedMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnItemDoneMessage(WPARAM wParam, LPARAM lParam);
    afx_msg void OnCancelCommand();
    DECLARE_MESSAGE_MAP()

    // The kinds' operations.
    virtual void DrawTitle(HDC dc);
    // Starts the transfer; false ends the window before it shows (the kind has told the user).
    virtual bool Start() { return true; }
    virtual void OnProgress(WPARAM, LPARAM) {}
    virtual void OnPhase(WPARAM, LPARAM) {}
    virtual void OnFinished(WPARAM, LPARAM) {}
    // wParam and the finished task (null for a notice without one), which the kind keeps or drops.
    virtual void OnItemDone(WPARAM, std::unique_ptr<CTransferTask>) {}
    virtual void Cancel() { EndModalLoop(2); }

    void SetTitle(std::string title) { m_title = std::move(title); }
    void SetStatusText(const std::string& text);
    void SetProgressRange(int low, int high);
    void SetProgressPos(int position);
    // The bar at the rate's position and the status line from `format` with the received and total sizes
    // (kilobytes or megabytes) and the rate in KB/s.
    void ShowRateLine(const TransferRate& rate, const char* format, bool inKilobytes);
    // The Stop button on or off.
    void EnableCancel(bool on);
    // Ends the run with `code` once the current message is handled (posted command 101 for the kinds that
    // end through their Cancel).
    void PostCancel();
    HWND Owner() const;
    ITransferHost& Host() const { return m_host; }

    // The common start-up of a kind's worker. The storage client must be ready (`layerOnly`: counted as a
    // user of the request layer, for the single-PUT windows; else fully initialised); then the thumbnail
    // loader pauses (until the window goes) and the worker starts with this window for its messages. False
    // when either refused, told with the client's text (else `storageFallback`) or the worker's (else
    // `workerFallback`; null: nothing is shown without a text).
    bool StartWorker(CCloudWorker& worker, bool layerOnly, const char* storageFallback,
                     const char* workerFallback = nullptr);
    // The current tick in milliseconds.
    static std::uint32_t Now();

  private:
    ITransferHost& m_host;
    std::string m_title;
    CFont m_titleFont;
    CFont m_textFont;
    CSkinSlider* m_progress = nullptr;  // the layout's control
    std::unique_ptr<CGraphStatic> m_status;
    std::optional<ThumbLoaderPause> m_loaderPause;
};

}  // namespace cloud::ui
