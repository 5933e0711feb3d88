/*
 * Hands the report to the mail program on a worker thread. The sender and the thread share one
 * Job, which the constructor and SetUserInfo fill before Start and Run then works through. The
 * outcome goes back as a posted message, so the receiving window handles it on its own thread.
 */
#include "shell/crash/ReportSender.h"

#include <unistd.h>

#include "shell/crash/CrashHandler.h"
#include "shell/crash/ReportMail.h"

struct CReportSender::Job {
    HWND notify = nullptr;
    ReportMail mail;
    std::string email;
    std::string description;
    std::string clientName;

    void Run() {
        // Looked up before the hand-off and not after a failure, so the name is already in place
        // when the message arrives. The result is ignored, as an empty name is itself the answer.
        DetectMailClient(clientName);
        mail.text = ComposeReportText(email, description);
        const bool sent = HandMailToMailProgram(mail);
        if (sent) unlink(mail.attachment.c_str());
        // Posted last: once the window has this message, the job's fields are no longer written
        // and can be read without a lock.
        PostMessageA(notify, WM_REPORT_SENT, sent ? 1 : 0, 0);
    }
};

CReportSender::CReportSender(HWND notify, std::string reportFile, std::string to)
    : m_job(std::make_shared<Job>()) {
    m_job->notify = notify;
    m_job->mail.to = std::move(to);
    m_job->mail.subject = kCrashSubject;
    m_job->mail.attachment = std::move(reportFile);
}

CReportSender::~CReportSender() {
    StopBeforeDestruction();
}

void CReportSender::SetUserInfo(std::string email, std::string description) {
    m_job->email = std::move(email);
    m_job->description = std::move(description);
}

int CReportSender::Start() {
    // One sender runs one thread at a time, and without a report path there is nothing to attach.
    if (HasThread() || m_job->mail.attachment.empty()) return 0;
    // The thread keeps its job, so a stop that gives up waiting leaves it nothing freed.
    return LaunchThread([job = m_job] { job->Run(); });
}

const std::string& CReportSender::MailClientName() const {
    return m_job->clientName;
}
