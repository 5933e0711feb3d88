// Sends the crash report in the background while the report dialog shows its busy popup: the mail goes to
// the user's mail program (ReportMail.h), and the report file is deleted only once the hand-off succeeded.
// The result arrives as WM_REPORT_SENT: wParam 1 sent, 0 not sent.
#pragma once

#include <memory>
#include <string>

#include "core/services/WorkerThread.h"
#include "platform/ui/WinUser.h"

inline constexpr UINT WM_REPORT_SENT = WM_USER + 1980;

class CReportSender : public CWorkerThread {
  public:
    // to: the support address the report goes to.
    CReportSender(HWND notify, std::string reportFile, std::string to);
    ~CReportSender() override;

    // Set before Start.
    void SetUserInfo(std::string email, std::string description);

    // 1 when the thread started; 0 when one exists or there is no report file.
    int Start() override;
    int Pause(bool) override { return 0; }

    // The detected mail program's name (empty when none), for the failure text; read after WM_REPORT_SENT.
    const std::string& MailClientName() const;

    struct Job;

  private:
    std::shared_ptr<Job> m_job;
};
