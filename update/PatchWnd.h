// The update's download and hand-off window: the worker downloads the package and its signature into the
// private download folder, showing the megabytes; the package is checked and unpacked, and the updater it
// brought is started; the window then waits for the updater's report (WM_UPDATER_NOTIFY, forwarded by the
// frame). Ends with 1 finished (or the program is to close for the update), 2 stopped, 3 failed (Status()).
// An updater that ends without a report fails the update, so the window never waits for nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/Types.h"
#include "update/UpdateChecker.h"
#include "update/UpdatePopupWnd.h"

struct PatchSetup {
    std::string downloadFolder;  // private: made 0700 for this user
    std::string publicKeyPath;
    std::string notifySocket;  // where the updater reports (the single-instance socket)
    std::string programFolder;
    HWND frame = nullptr;                  // minimised while the updater runs, restored after
    std::function<void()> closeForUpdate;  // the updater asked the program to end
};

class CPatchWnd : public CUpdatePopupWnd {
  public:
    static constexpr int kWidth = 400;

    CPatchWnd(CUpdateChecker& worker, PatchSetup setup, const std::string& newVersion);
    ~CPatchWnd() override;

    int Run(CWnd* owner);
    // 0, or why it failed: the worker's status, or 1 for a local failure (folder, signature, unpacking,
    // updater).
    int Status() const { return m_status; }
    bool ClosingForUpdate() const { return m_closingForUpdate; }
    std::uint64_t Downloaded() const { return m_downloaded; }

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg LRESULT OnProgress(WPARAM bytes, LPARAM);
    afx_msg LRESULT OnDownloaded(WPARAM status, LPARAM);
    afx_msg LRESULT OnUpdaterNotify(WPARAM code, LPARAM);
    afx_msg void OnStop();
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

  private:
    void Fail(int status);
    void WaitForUpdater();

    CUpdateChecker& m_worker;
    PatchSetup m_setup;
    std::uint64_t m_downloaded = 0;
    int m_status = 0;
    bool m_closingForUpdate = false;
    HANDLE m_updater = nullptr;
    HANDLE m_updaterThread = nullptr;
    int m_updaterEndedTicks = 0;  // watch ticks since the updater was seen ended without a report
};
