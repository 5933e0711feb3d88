// The update worker: in check mode a HEAD request on the update object, whose metadata announce the newest
// version; in download mode the package and its detached signature fetched into a private folder. Only HTTPS
// is spoken, with at most kMaxRedirects redirects, each also HTTPS. The worker posts its result to its notify
// window (nothing when it was stopped).
//
// The transfer's state lives in a job the thread shares, so a Stop that gives up waiting (after kStopLimit)
// leaves nothing the thread still uses; a stop aborts the transfer at its next progress call, which libcurl
// makes several times a second also while it connects or waits.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "core/services/WorkerThread.h"
#include "platform/base/Types.h"
#include "update/UpdateEndpoint.h"
#include "update/UpdateMessages.h"

class CUpdateChecker : public CWorkerThread {
  public:
    static constexpr int kModeDownload = 0;
    static constexpr int kModeCheck = 1;
    static constexpr long kMaxRedirects = 3;
    static constexpr std::chrono::milliseconds kStopLimit{5000};
    static constexpr const char* kPackageName = "spawn.tar";
    static constexpr const char* kSignatureName = "spawn.tar.sig";
    static constexpr std::size_t kMaxSignatureBytes = 16384;

    // Check mode, one attempt, nothing started.
    explicit CUpdateChecker(UpdateEndpoint endpoint);
    ~CUpdateChecker() override;

    // 1 when the thread started. 0 with status 1 when a thread exists, in download mode without a notify
    // window or download folder, or when libcurl cannot be initialised. A check without a notify window
    // reports to the main frame.
    int Start() override;
    // Asks the transfer to abort and waits for the thread up to kStopLimit.
    int Stop() override;
    int Pause(bool) override { return 0; }

    void SetMode(int mode) { m_mode = mode; }
    int Mode() const { return m_mode; }
    void SetNotifyWindow(HWND window) { m_notify = window; }
    HWND NotifyWindow() const { return m_notify; }
    void SetAttempts(int attempts) { m_attempts = attempts; }
    // The private folder the package goes into (download mode).
    void SetDownloadFolder(std::string folder) { m_downloadFolder = std::move(folder); }
    const std::string& DownloadFolder() const { return m_downloadFolder; }
    std::string PackagePath() const;
    std::string SignaturePath() const;

    // Read on the notify window's thread after the worker's message.
    int Status() const;
    const UpdateCheckResult& Result() const;
    // The package's announced size (its content length), 0 until known.
    std::uint64_t PackageSize() const;

    struct Job;

  private:
    UpdateEndpoint m_endpoint;
    int m_mode = kModeCheck;
    HWND m_notify = nullptr;
    int m_attempts = 1;
    std::string m_downloadFolder;
    int m_failedStartStatus = 0;
    std::shared_ptr<Job> m_job;
};
