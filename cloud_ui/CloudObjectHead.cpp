/*
 * Connects the properties sheet to the cloud client: it readies the storage and fetches an
 * object's metadata with a HEAD request on a worker. MakeCloudDetailsAccess bundles both functions
 * with the caller's names. The sheet calls Start with its window, waits for the finished message,
 * and then reads Metadata or ErrorText.
 */
#include "cloud_ui/CloudObjectHead.h"

#include "cloud/client/CloudTexts.h"
#include "cloud/client/S3Storage.h"
#include "cloud/worker/CloudWorker.h"
#include "cloud/worker/TransferMessages.h"

namespace cloud::ui {
namespace {

static_assert(WM_CLOUD_JOB_FINISHED == WM_TRANSFER_FINISHED, "the sheet waits for the workers' message");

class CloudObjectHead : public ICloudObjectHead {
  public:
    bool Start(const std::string& objectKey, HWND window) override {
        worker_ = std::make_unique<CCloudWorker>(kHeadJob, false);
        auto task = std::make_unique<CTransferTask>();
        task->objectKey = objectKey;
        task->wantMetadata = true;
        // The task and the window are handed over before Start, since the worker needs both once
        // it runs. The worker owns the task from here, and Metadata reads it back through
        // HeadTask.
        worker_->SetHeadTask(std::move(task));
        worker_->SetWindow(window);
        return worker_->Start() == 1;
    }
    CloudMetadata Metadata() const override {
        // Stays empty when Start has not been called or the worker holds no task.
        CloudMetadata pairs;
        if (const CTransferTask* task = worker_ ? worker_->HeadTask() : nullptr)
            for (const s3::S3MetaPair& pair : task->metadata)
                pairs.emplace_back(pair.name, pair.value);
        return pairs;
    }
    std::string ErrorText() const override { return worker_ ? worker_->ErrorText() : std::string(); }

  private:
    std::unique_ptr<CCloudWorker> worker_;  // stopped (waited for) when the sheet lets the request go
};

}  // namespace

bool PrepareCloudStorage(std::string& errorText) {
    CS3Storage* storage = CS3Storage::Current();
    if (!storage) {
        errorText = kTextServerInternal;
        return false;
    }
    // Zero means the client is ready. errorText is written only when the function returns false.
    if (storage->EnsureInitialized() == 0) return true;
    errorText = storage->ErrorText();
    return false;
}

std::unique_ptr<ICloudObjectHead> MakeCloudObjectHead() {
    return std::make_unique<CloudObjectHead>();
}

CloudDetailsAccess MakeCloudDetailsAccess(AVNames names) {
    CloudDetailsAccess access;
    access.prepareStorage = PrepareCloudStorage;
    access.makeHead = MakeCloudObjectHead;
    access.names = std::move(names);
    return access;
}

}  // namespace cloud::ui
