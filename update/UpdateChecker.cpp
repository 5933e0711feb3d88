/*
 * Prepares a transfer job, runs it on the worker thread and reads its outcome. Start copies the
 * settings into a fresh job that the thread's function keeps alive, so later setter calls affect
 * the next start alone. Stop reaches the thread through the job's flag, and the getters read the
 * latest job.
 */
#include "update/UpdateChecker.h"

#include <mutex>
#include <thread>

#include "cloud/client/StorageLayerUsers.h"
#include "platform/ui/Afx.h"
#include "update/UpdateTransfer.h"

namespace {

// libcurl's global state, shared with the storage client, is made once and kept for the process.
bool TransferLibraryReady() {
    static std::once_flag once;
    static bool ready = false;
    // The outcome of the one attempt is kept, so after a failure each later Start fails too.
    std::call_once(once, [] { ready = cloud::EnterStorageLayer(); });
    return ready;
}

}  // namespace

CUpdateChecker::CUpdateChecker(UpdateEndpoint endpoint)
    : CWorkerThread(kStopLimit), m_endpoint(std::move(endpoint)) {}

CUpdateChecker::~CUpdateChecker() {
    StopBeforeDestruction();
}

std::string CUpdateChecker::PackagePath() const {
    return m_downloadFolder + "/" + kPackageName;
}

std::string CUpdateChecker::SignaturePath() const {
    return m_downloadFolder + "/" + kSignatureName;
}

int CUpdateChecker::Start() {
    // Set to failure first, so that each early return below leaves a status to read; cleared just
    // before the launch.
    m_failedStartStatus = kUpdateLocalFailure;
    if (HasThread()) return 0;
    if (m_mode == kModeCheck && !m_notify) {
        if (CWnd* frame = AfxGetMainWnd()) m_notify = frame->GetSafeHwnd();
    }
    if (m_mode == kModeDownload && (!m_notify || m_downloadFolder.empty())) return 0;
    if (!TransferLibraryReady()) return 0;
    auto job = std::make_shared<Job>();
    job->endpoint = m_endpoint;
    job->mode = m_mode;
    job->notify = m_notify;
    job->attempts = m_attempts;
    if (m_mode == kModeDownload) {
        job->packagePath = PackagePath();
        job->signaturePath = SignaturePath();
    }
    m_job = job;
    m_failedStartStatus = 0;
    return LaunchThread([job] { job->Run(); });
}

int CUpdateChecker::Stop() {
    // Raised before the base class waits, so that the transfer is already aborting during the
    // wait.
    if (m_job) m_job->stop.store(true);
    if (CWorkerThread::Stop() == 1) return 1;
    if (WasAbandoned()) return 0;
    // The thread was ending by itself after its message (its end sets the stop state first): wait for it.
    for (auto waited = std::chrono::milliseconds(0); HasThread() && waited < kStopLimit;
         waited += std::chrono::milliseconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return HasThread() ? 0 : CWorkerThread::Stop();
}

int CUpdateChecker::Status() const {
    // A refused start comes first, since the job of an earlier run may still be there with its own
    // status.
    if (m_failedStartStatus != 0 || !m_job) return m_failedStartStatus;
    return m_job->status;
}

const UpdateCheckResult& CUpdateChecker::Result() const {
    // Gives callers something to refer to before the first start. Otherwise the reference leads
    // into the job and does not outlast the next Start, unless copied.
    static const UpdateCheckResult none;
    return m_job ? m_job->result : none;
}

std::uint64_t CUpdateChecker::PackageSize() const {
    return m_job ? m_job->packageSize.load() : 0;
}
