// One object transfer between the storage service and this computer: which object, from or into which file
// or memory buffer, which byte range, with which metadata, for which worker and window, and how it ended.
//
// Ownership: every field owns what it holds (or is a plain borrowed pointer, said so), so destroying a task
// frees it whole, whoever holds it: its builder, a worker's queue, the thread that runs it, the window
// layer while a message carrying it is queued, or the receiving window.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/s3/S3Access.h"
#include "cloud/s3/S3ResponseHeaders.h"
#include "cloud/s3/S3Status.h"
#include "platform/ui/WinUser.h"

namespace cloud {

class CCloudWorker;

// An object of the task's owner that travels with the task and is handed back with it (an upload entry,
// an object of the receiving window).
class TransferContext {
  public:
    virtual ~TransferContext() = default;
};

struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};
using OpenFile = std::unique_ptr<FILE, FileCloser>;

class CTransferTask {
  public:
    // GET into a file: 1 writes into the existing file at the file offset, 0 creates or truncates it.
    static constexpr int kOpenExisting = 1;
    static constexpr int kCreate = 0;

    CTransferTask() = default;
    virtual ~CTransferTask() = default;
    CTransferTask(const CTransferTask&) = delete;
    CTransferTask& operator=(const CTransferTask&) = delete;

    std::string objectKey;
    // 0 success; download tasks start at 1 so that a task that never ran counts as failed.
    s3::S3Status status = s3::S3Status::InternalError;
    std::vector<s3::S3MetaPair> metadata;  // PUT: sent; GET and HEAD: the response's, when wanted
    bool wantMetadata = false;
    CCloudWorker* worker = nullptr;  // borrowed: the worker that runs the task
    HWND window = nullptr;           // GET: receives the finished task

    // GET: the target file (empty: the data buffer); PUT: the source file (empty: the data buffer).
    std::string localPath;
    // GET into memory: the buffer's capacity is the range length, which must stay larger than the object.
    // PUT from memory: the bytes to send.
    std::vector<char> data;

    // GET
    uint64_t rangeStart = 0;   // first byte of the object (0: from the start)
    uint64_t rangeLength = 0;  // bytes to fetch (0: to the end); a memory GET's capacity
    uint64_t fileOffset = 0;   // where the bytes go in the file; PUT from a file: the first byte to send
    int openMode = kCreate;
    uint64_t received = 0;  // bytes written to the file or buffer in this attempt

    // PUT
    std::optional<std::string> contentMd5;
    uint64_t contentLength = 0;
    std::optional<std::string> ifMatch;  // the ETag the object must still have (a store that checks it)

    // How the service answered: the reply's ETag (a 2xx reply's), and whether an error reply named its code
    // (a missing object is one only when the service said NoSuchKey) with its message.
    std::string eTag;
    bool serviceError = false;
    std::string serviceMessage;

    std::unique_ptr<TransferContext> context;  // handed back with the task, freed with it
    void* borrowedContext = nullptr;           // an object the task's holder owns (a media chunk)

    // While the task runs.
    OpenFile file;

    // The bytes a memory GET received.
    std::string_view ReceivedData() const { return {data.data(), static_cast<size_t>(received)}; }
};

// A GET task as windows and workers build them: status 1 until it ran.
std::unique_ptr<CTransferTask> MakeDownloadTask(std::string objectKey, HWND window);

// Index of the first metadata pair named exactly `name`, -1 when there is none (or no task).
int FindMetaIndex(const CTransferTask* task, std::string_view name);

// Response-headers callback of every transfer: keeps the ETag, and copies the response's metadata into a task
// that has none yet when the task asked for them. The transfer goes on (OK).
s3::S3Status OnObjectProperties(const s3::S3ResponseHeaders& headers, CTransferTask& task);

}  // namespace cloud
