// The single transfers of the cloud worker: PUT, GET, DELETE and HEAD with their retry rules, the data
// callbacks and the progress messages.
#include <algorithm>
#include <cstring>
#include <thread>

#include "cloud/client/Retry.h"
#include "cloud/layout/FileDigests.h"
#include "cloud/s3/S3Operations.h"
#include "cloud/worker/CloudWorker.h"
#include "cloud/worker/TransferMessages.h"
#include "platform/ui/Messaging.h"

namespace cloud {
namespace {

using s3::S3Status;
using namespace std::chrono_literals;

constexpr size_t kPutReadBuffer = 10u << 20;

bool Seek(FILE* file, uint64_t offset) {
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

// Opens the task's file as its mode says: the existing file at the file offset, or a new one.
bool OpenTarget(CTransferTask& task) {
    task.file.reset(
        fopen(task.localPath.c_str(), task.openMode == CTransferTask::kOpenExisting ? "r+b" : "wb"));
    return task.file &&
           (task.openMode != CTransferTask::kOpenExisting || Seek(task.file.get(), task.fileOffset));
}

// The task's callbacks; `stopped` (may be empty) ends a running request within about a second.
s3::S3Callbacks Completing(CTransferTask& task, std::function<bool()> stopped) {
    s3::S3Callbacks callbacks;
    callbacks.stopped = std::move(stopped);
    task.eTag.clear();
    task.serviceError = false;
    task.serviceMessage.clear();
    callbacks.onComplete = [&task](S3Status status, const s3::S3ErrorInfo* error) {
        task.status = status;
        task.serviceError = error != nullptr;
        task.serviceMessage = error ? error->message.value_or("") : std::string();
    };
    callbacks.onHeaders = [&task](const s3::S3ResponseHeaders& headers) {
        return OnObjectProperties(headers, task);
    };
    return callbacks;
}

// The body source of a PUT: the task's file through a read buffer, or its data buffer.
class PutSource {
  public:
    explicit PutSource(CTransferTask& task) : task_(task) {
        if (!task.localPath.empty())
            buffer_.resize(static_cast<size_t>(std::min<uint64_t>(kPutReadBuffer, task.contentLength)));
    }
    void Rewind() {
        left_ = task_.contentLength;
        fill_ = next_ = 0;
        position_ = 0;
        if (task_.file) Seek(task_.file.get(), task_.fileOffset);
    }
    uint64_t Left() const { return left_; }
    // Up to `wanted` bytes into `out`; -2 at the end of the body, -1 on a read failure.
    int64_t Supply(size_t wanted, char* out) {
        if (left_ == 0) return s3::kS3BodyComplete;
        size_t count = 0;
        if (task_.file) {
            if (next_ == fill_) {
                const size_t want = static_cast<size_t>(std::min<uint64_t>(left_, buffer_.size()));
                fill_ = fread(buffer_.data(), 1, want, task_.file.get());
                next_ = 0;
                if (fill_ < want && ferror(task_.file.get())) return -1;
                if (fill_ == 0) return -1;  // the file ended before the content length
            }
            count = std::min(wanted, fill_ - next_);
            std::memcpy(out, buffer_.data() + next_, count);
            next_ += count;
        } else {
            if (position_ + left_ > task_.data.size()) return -1;
            count = static_cast<size_t>(std::min<uint64_t>(wanted, left_));
            std::memcpy(out, task_.data.data() + position_, count);
            position_ += count;
        }
        left_ -= count;
        return static_cast<int64_t>(count);
    }

  private:
    CTransferTask& task_;
    std::vector<char> buffer_;
    size_t fill_ = 0, next_ = 0;
    uint64_t position_ = 0;
    uint64_t left_ = 0;
};

}  // namespace

void CCloudWorker::ReportProgress(HWND window, WPARAM moved, LPARAM takenBack) const {
    if (progress_ && window && IsWindow(window)) PostMessageA(window, WM_TRANSFER_PROGRESS, moved, takenBack);
}

void CCloudWorker::PutObjectTask(CTransferTask& task) {
    if (!task.localPath.empty()) {
        task.file.reset(fopen(task.localPath.c_str(), "rb"));
        if (!task.file || !Seek(task.file.get(), task.fileOffset)) {
            task.file.reset();
            task.status = S3Status::InternalError;
            return;
        }
    }
    // Every PUT names its bytes' MD5, so the service refuses a body damaged on the way.
    if (!task.contentMd5) {
        if (task.localPath.empty())
            task.contentMd5 =
                task.contentLength <= task.data.size()
                    ? layout::ContentMd5Of(task.data.data(), static_cast<size_t>(task.contentLength))
                    : std::string();
        else
            task.contentMd5 =
                layout::ComputeRangeContentMd5(task.localPath, task.fileOffset, task.contentLength);
        if (!task.contentMd5 || task.contentMd5->empty()) {
            task.contentMd5.reset();
            task.file.reset();
            task.status = S3Status::InternalError;
            return;
        }
    }
    PutSource source(task);
    source.Rewind();
    s3::S3PutOptions options;
    options.md5 = task.contentMd5;
    options.ifMatchETag = task.ifMatch;
    options.metadata = task.metadata;
    s3::S3Callbacks callbacks = Completing(task, [this] { return IsStopping(); });
    callbacks.supplyData = [&](size_t wanted, char* out) -> int64_t {
        if (IsStopping()) return -1;
        const int64_t count = source.Supply(wanted, out);
        if (count > 0) ReportProgress(window_, static_cast<WPARAM>(count), 0);
        return count;
    };
    RetryRule rule;
    rule.stopped = [this] { return IsStopping(); };
    rule.beforeRepeat = [&] {
        ReportProgress(window_, 0, static_cast<LPARAM>(task.contentLength - source.Left()));
        source.Rewind();
    };
    task.status = RetryWhileRetryable(rule, [&] {
        s3::S3PutObject(AccessFor(task.objectKey), callbacks, task.objectKey, task.contentLength, &options);
        return task.status;
    });
    task.file.reset();
    task.data = {};  // a memory PUT's bytes are gone after the PUT
}

S3Status CCloudWorker::GetAttempt(CTransferTask& task) {
    const bool toFile = !task.localPath.empty();
    // From the first byte the bytes may be the whole object (a file GET without a range, a memory GET that
    // ends before its capacity): then they must match the object's content hash.
    const bool mayBeWhole = task.rangeStart == 0 && (!toFile || task.rangeLength == 0);
    layout::StreamMd5 md5;
    s3::S3Callbacks callbacks = Completing(task, [this] { return IsStopping(); });
    callbacks.receiveData = [&](size_t count, const char* bytes) {
        if (mayBeWhole) md5.Add(bytes, count);
        if (IsStopping()) return S3Status::AbortedByCallback;
        if (toFile) {
            // A server that sends more than the range asked for would write over the next range's bytes.
            if (task.rangeLength > 0 && task.received + count > task.rangeLength)
                return S3Status::ErrorInvalidRange;
            if (fwrite(bytes, 1, count, task.file.get()) != count) return S3Status::AbortedByCallback;
        } else {
            // The buffer must stay larger than the object.
            if (task.received + count >= task.rangeLength || task.received + count > task.data.size())
                return S3Status::AbortedByCallback;
            std::memcpy(task.data.data() + task.received, bytes, count);
        }
        task.received += count;
        ReportProgress(task.window, count, 0);
        return S3Status::OK;
    };
    s3::S3GetObject(AccessFor(task.objectKey), callbacks, task.objectKey, nullptr, task.rangeStart,
                    task.rangeLength);
    // Counted by the bytes actually written: a range that arrived short is a failed download, never a
    // finished piece of the file.
    if (task.status == S3Status::OK && toFile && task.rangeLength > 0 && task.received != task.rangeLength)
        task.status = S3Status::ErrorIncompleteBody;
    // A body cut short under a Content-Length that says it is whole, or damaged on the way.
    const bool whole = mayBeWhole && (toFile || task.received < task.rangeLength);
    if (task.status == S3Status::OK && whole && !layout::MatchesPlainETag(task.eTag, md5.Hex()))
        task.status = S3Status::ErrorBadDigest;
    if (toFile && task.status == S3Status::OK && fflush(task.file.get()) != 0)
        task.status = S3Status::AbortedByCallback;
    return task.status;
}

void CCloudWorker::RunGet(CTransferTask& task) {
    task.received = 0;
    const bool toFile = !task.localPath.empty();
    if (toFile && !OpenTarget(task)) {
        task.file.reset();
        task.status = S3Status::InternalError;
        return;
    }
    if (!toFile && task.data.size() < task.rangeLength)
        task.data.resize(static_cast<size_t>(task.rangeLength));
    RetryRule rule;
    rule.stopped = [this] { return IsStopping(); };
    bool reopenFailed = false;
    rule.beforeRepeat = [&] {
        ReportProgress(task.window, 0, static_cast<LPARAM>(task.received));
        task.received = 0;
        if (!toFile) task.rangeStart = 0;
        if (toFile && !OpenTarget(task)) reopenFailed = true;
    };
    task.status = RetryWhileRetryable(rule, [&] {
        if (reopenFailed) return S3Status::InternalError;
        return GetAttempt(task);
    });
    task.file.reset();
}

void CCloudWorker::GetObjectTask(std::unique_ptr<CTransferTask> task) {
    RunGet(*task);
    const HWND window = task->window;
    if (!IsStopping() && window && IsWindow(window))
        platform::ui::PostOwned(window, WM_TRANSFER_ITEM_DONE, 0, std::move(task));
    task.reset();
    std::this_thread::sleep_for(5ms);
}

void CCloudWorker::GetObjectNow(CTransferTask& task) {
    task.localPath.clear();
    RetryRule rule;
    rule.stopped = [this] { return IsStopping(); };
    const uint64_t rangeStart = task.rangeStart;
    rule.beforeRepeat = [&] {
        task.rangeStart = rangeStart;
        task.received = 0;
    };
    task.received = 0;
    if (task.data.size() < task.rangeLength) task.data.resize(static_cast<size_t>(task.rangeLength));
    task.status = RetryWhileRetryable(rule, [&] { return GetAttempt(task); });
    std::this_thread::sleep_for(5ms);
}

void CCloudWorker::DeleteObjectTask(CTransferTask& task, bool abortWhenStopping) {
    RetryRule rule;
    rule.attempts = kDeleteAttempts;
    rule.pause = kDeleteRetryPause;
    if (abortWhenStopping) rule.stopped = [this] { return IsStopping(); };
    std::function<bool()> stopped;
    if (abortWhenStopping) stopped = [this] { return IsStopping(); };
    task.status = RetryWhileRetryable(rule, [&] {
        s3::S3DeleteObject(AccessFor(task.objectKey), Completing(task, stopped), task.objectKey);
        return task.status;
    });
}

void CCloudWorker::HeadObjectTask(CTransferTask& task) {
    RetryRule rule;
    rule.stopped = [this] { return IsStopping(); };
    task.wantMetadata = true;
    task.status = RetryWhileRetryable(rule, [&] {
        s3::S3HeadObject(AccessFor(task.objectKey), Completing(task, [this] { return IsStopping(); }),
                         task.objectKey);
        return task.status;
    });
}

}  // namespace cloud
