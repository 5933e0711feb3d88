/*
 * Builds download tasks, finds metadata pairs by name and copies what a transfer needs from the
 * response headers into its task.
 */
#include "cloud/worker/TransferTask.h"

namespace cloud {

std::unique_ptr<CTransferTask> MakeDownloadTask(std::string objectKey, HWND window) {
    auto task = std::make_unique<CTransferTask>();
    task->objectKey = std::move(objectKey);
    task->window = window;
    task->status = s3::S3Status::InternalError;
    return task;
}

int FindMetaIndex(const CTransferTask* task, std::string_view name) {
    if (!task) return -1;
    for (size_t i = 0; i < task->metadata.size(); ++i)
        if (task->metadata[i].name == name) return static_cast<int>(i);
    return -1;
}

s3::S3Status OnObjectProperties(const s3::S3ResponseHeaders& headers, CTransferTask& task) {
    task.eTag = headers.eTag.value_or("");
    // Pairs the task already holds stay, so a repeated attempt keeps those of the first reply.
    if (task.wantMetadata && task.metadata.empty()) task.metadata = headers.metadata;
    return s3::S3Status::OK;
}

}  // namespace cloud
