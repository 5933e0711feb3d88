/*
 * Does the worker thread's network work with libcurl. Job::Run picks the mode: a check sends a
 * HEAD request with retries, a download fetches the package into a file and then its signature
 * through memory. Each request is one Transfer, set up and then performed once; libcurl calls back
 * into it for headers, body and progress on the same thread. The job's stop flag is read in the
 * callbacks and between steps, and a job that finds it set at the end posts no closing message.
 */
#include "update/UpdateTransfer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "cloud/s3/S3ResponseHeaders.h"
#include "cloud/s3/S3StatusMapping.h"
#include "platform/ui/WinUser.h"
#include "update/UniqueFd.h"

namespace {

using cloud::s3::S3ResponseHeaders;

// One HTTPS request of the job: its handle, its response headers and where its body goes.
class Transfer {
  public:
    enum class Body { None, File, Memory };

    Transfer(CUpdateChecker::Job& job, Body body) : m_job(job), m_body(body) {
        cloud::s3::InitResponseHeaders(m_headers);
    }
    ~Transfer() {
        if (m_easy) curl_easy_cleanup(m_easy);
    }
    // libcurl keeps this object's address for its callbacks, so it may not be copied or moved.
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // 0, or kUpdateRequestSetupFailed.
    int SetUp(const std::string& url, bool head, bool needMetadata);
    // The request's status: 0 or a storage status.
    int Perform();

    // The descriptor is borrowed: the caller keeps it open until Perform returns and closes it.
    void SetFile(int fd) { m_fd = fd; }
    const std::string& Memory() const { return m_memory; }

  private:
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    // Once per transfer: the HTTP code and the metadata into a status (and, in check mode, the result).
    int ProcessHeaders();

    CUpdateChecker::Job& m_job;
    Body m_body;
    CURL* m_easy = nullptr;
    S3ResponseHeaders m_headers;
    bool m_needMetadata = false;
    bool m_headersProcessed = false;
    int m_headerStatus = 0;
    int m_fd = -1;
    std::string m_memory;
    bool m_bodyFailed = false;
};

int Transfer::SetUp(const std::string& url, bool head, bool needMetadata) {
    m_needMetadata = needMetadata;
    m_easy = curl_easy_init();
    if (!m_easy || !IsSecureUpdateUrl(url)) return kUpdateRequestSetupFailed;
    bool ok = curl_easy_setopt(m_easy, CURLOPT_URL, url.c_str()) == CURLE_OK;
    // After one failure `set` makes no more calls and the request is never sent. So a libcurl that
    // refuses an option, such as the limit to HTTPS, cannot run without it.
    const auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(m_easy, option, value) == CURLE_OK;
    };
    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, CUpdateChecker::kMaxRedirects);
    set(CURLOPT_TCP_NODELAY, 1L);
    set(CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    set(CURLOPT_HEADERDATA, this);
    set(CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    set(CURLOPT_WRITEDATA, this);
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    set(CURLOPT_XFERINFODATA, this);
    set(CURLOPT_LOW_SPEED_LIMIT, 1024L);
    set(CURLOPT_LOW_SPEED_TIME, 15L);
    set(CURLOPT_CONNECTTIMEOUT, 15L);
    if (head) set(CURLOPT_NOBODY, 1L);
    if (!m_job.endpoint.caFile.empty()) set(CURLOPT_CAINFO, m_job.endpoint.caFile.c_str());
    return ok ? 0 : kUpdateRequestSetupFailed;
}

// A HEAD request or an empty body reaches no body callback, so the headers are judged here at the
// latest. When curl fails, the header status comes first: a 404 makes OnBody refuse the body, curl
// then reports only a write error, and the mapped 404 is the real reason.
int Transfer::Perform() {
    const CURLcode code = curl_easy_perform(m_easy);
    if (code == CURLE_OK) {
        const int status = ProcessHeaders();
        return status == 0 && m_bodyFailed ? kUpdateLocalFailure : status;
    }
    if (m_headersProcessed && m_headerStatus != 0) return m_headerStatus;  // the body was refused for it
    if (m_bodyFailed) return kUpdateLocalFailure;
    return static_cast<int>(cloud::s3::CurlCodeToS3Status(code));
}

size_t Transfer::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    const size_t length = size * count;
    // A redirect's answer comes first: only the last response's headers count.
    if (length >= 5 && std::memcmp(data, "HTTP/", 5) == 0) cloud::s3::InitResponseHeaders(transfer.m_headers);
    cloud::s3::ParseResponseHeader(data, length, transfer.m_headers);
    return length;
}

// Returning 0 for a block makes curl abort. The headers are judged before the first byte is
// stored, so the text of an error page never lands in the package file.
size_t Transfer::OnBody(char* data, size_t size, size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    const size_t length = size * count;
    if (transfer.m_job.stop.load() || transfer.ProcessHeaders() != 0) return 0;
    switch (transfer.m_body) {
        case Body::None:
            return length;
        case Body::Memory:
            if (transfer.m_memory.size() + length > CUpdateChecker::kMaxSignatureBytes) {
                transfer.m_bodyFailed = true;
                return 0;
            }
            transfer.m_memory.append(data, length);
            return length;
        case Body::File:
            break;
    }
    for (size_t written = 0; written < length;) {
        // write may take fewer bytes than asked; the loop goes on from there, and repeats a call
        // broken off by a signal.
        const ssize_t n = write(transfer.m_fd, data + written, length - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            transfer.m_bodyFailed = true;
            return 0;
        }
        written += static_cast<size_t>(n);
    }
    PostMessageA(transfer.m_job.notify, WM_PATCH_PROGRESS, length, 0);
    return length;
}

// Nonzero ends the transfer, so a stop works even while no data arrives.
int Transfer::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(self)->m_job.stop.load() ? 1 : 0;
}

int Transfer::ProcessHeaders() {
    // The headers are judged once and the stored answer is repeated, since OnBody asks again for
    // each block.
    if (m_headersProcessed) return m_headerStatus;
    m_headersProcessed = true;
    m_headers.final = true;
    long code = 0;
    if (curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK) return m_headerStatus = 1;
    if (code < 200 || code > 299)
        return m_headerStatus = static_cast<int>(cloud::s3::HttpStatusToS3Status(code));
    if (!m_needMetadata) return m_headerStatus = 0;
    if (m_headers.contentLength == 0) return m_headerStatus = kUpdateNoContent;
    m_job.packageSize.store(m_headers.contentLength);
    int present = 0;
    UpdateCheckResult found;
    for (const auto& item : m_headers.metadata) {
        if (item.name == "version") {
            found.version = item.value;
        } else if (item.name == "flag") {
            found.flag = std::atoi(item.value.c_str());
        } else if (item.name == "desc") {
            found.description = item.value;
        } else {
            continue;
        }
        ++present;
    }
    if (m_job.mode == CUpdateChecker::kModeCheck) m_job.result = std::move(found);
    // Two of the three fields are enough: version and flag give 0, version alone gives
    // kUpdateMetadataIncomplete. Flag and desc also give 0, so a successful result can lack its
    // version.
    return m_headerStatus = present >= 2 ? 0 : kUpdateMetadataIncomplete;
}

// Waits `length`, ending early when a stop is asked.
void PauseUnlessStopped(const CUpdateChecker::Job& job, std::chrono::milliseconds length) {
    // Sleeps in steps of 10 ms, so 500 ms takes 50 steps and a stop is noticed within about one.
    for (auto waited = std::chrono::milliseconds(0); waited < length && !job.stop.load();
         waited += std::chrono::milliseconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The HEAD request, repeated after a failure while attempts are left.
int RunCheck(CUpdateChecker::Job& job) {
    for (int attempt = 1;; ++attempt) {
        // A new Transfer per attempt, as its header status is kept once set.
        Transfer transfer(job, Transfer::Body::None);
        int status = transfer.SetUp(job.endpoint.url, true, true);
        if (status == 0) status = transfer.Perform();
        // A failed setup is not repeated. With attempts 2, a failure, a 500 ms pause and a second
        // failure return the second status.
        if (status == 0 || status == kUpdateRequestSetupFailed || job.stop.load() || attempt >= job.attempts)
            return status;
        PauseUnlessStopped(job, std::chrono::milliseconds(500));
    }
}

// The package into its file (created new, never through a link), then its signature.
int RunDownload(CUpdateChecker::Job& job) {
    // O_EXCL refuses an existing file, so what an earlier run left is removed first.
    unlink(job.packagePath.c_str());
    unlink(job.signaturePath.c_str());
    UniqueFd package(
        open(job.packagePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!package) return kUpdateLocalFailure;
    int status;
    {
        Transfer transfer(job, Transfer::Body::File);
        transfer.SetFile(package.Get());
        status = transfer.SetUp(job.endpoint.url, false, true);
        if (status == 0) status = transfer.Perform();
    }
    // Write errors that the system reports late show up here, before the package counts as
    // complete.
    if (status == 0 && fsync(package.Get()) != 0) status = kUpdateLocalFailure;
    // A stop can return 0 here without a signature; Run looks at the flag too and deletes the
    // package.
    if (status != 0 || job.stop.load()) return status;
    Transfer signature(job, Transfer::Body::Memory);
    status = signature.SetUp(job.endpoint.url + ".sig", false, false);
    if (status == 0) status = signature.Perform();
    if (status != 0) return status;
    UniqueFd out(open(job.signaturePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out || write(out.Get(), signature.Memory().data(), signature.Memory().size()) !=
                    static_cast<ssize_t>(signature.Memory().size()))
        return kUpdateLocalFailure;
    return 0;
}

}  // namespace

void CUpdateChecker::Job::Run() {
    if (mode == kModeCheck) {
        // The check is background work: it gives way to the user's.
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 5);
        status = RunCheck(*this);
        // lParam points into this job, so the job must outlive the handling of the message.
        if (!stop.load())
            PostMessageA(notify, WM_UPDATE_CHECK_DONE, static_cast<WPARAM>(status),
                         reinterpret_cast<LPARAM>(&result));
        return;
    }
    status = RunDownload(*this);
    // Both files are removed whichever step was reached; unlink on one not yet made merely fails.
    if (status != 0 || stop.load()) {
        unlink(packagePath.c_str());
        unlink(signaturePath.c_str());
    }
    if (!stop.load()) PostMessageA(notify, WM_PATCH_DOWNLOADED, static_cast<WPARAM>(status), 0);
}
