/*
 * Looks a medium's thumbnail up in the web thumbnail table and, on a miss, builds a download task
 * that carries its own clone of the medium. The task goes either straight to the worker or into
 * m_deferred, which QueueDeferred later empties into the workers' queues. Arrive recognises a
 * finished task by that clone and saves its bytes for the next lookup. m_pending ties these steps
 * together: an id enters it once its task is queued or deferred, and while it is there
 * GetThumbnail starts no second download.
 */
#include "browse/model/WebThumbCache.h"

#include <climits>
#include <span>
#include <string_view>

#include "browse/model/MediaCacheFolder.h"
#include "cloud/layout/ObjectKeys.h"
#include "cloud/worker/CloudWorker.h"
#include "cloud/worker/TransferTask.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaEntries.h"
#include "core/db/WebMediaTable.h"
#include "core/db/WebThumbTable.h"
#include "core/services/MemStream.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/image/ImgBlock.h"

namespace {

// The medium a thumbnail download was made for travels with its task.
class ThumbTaskContext : public cloud::TransferContext {
  public:
    // Cloned because the request holds only a plain pointer, while the task may outlive the
    // caller's medium.
    explicit ThumbTaskContext(const CMedia& media) : media(CMedia::Clone(&media)) {}
    std::unique_ptr<CMedia> media;
};

std::unique_ptr<CImgBlock> DecodeThumbnail(std::vector<BYTE>& bytes, int width, int height) {
    // The stream takes an int length, so a larger size would be mangled by the cast below.
    if (bytes.empty() || bytes.size() > size_t(INT_MAX)) return nullptr;
    CMemStream stream(bytes.data(), int(bytes.size()));
    return LoadJpegScaled(width, height, 32, true, &stream, nullptr);
}

}  // namespace

CWebThumbCache::CWebThumbCache(MediaDb& library, std::string cacheFolder)
    : m_library(library), m_cacheFolder(std::move(cacheFolder)) {}

CWebThumbCache::~CWebThumbCache() = default;

bool CWebThumbCache::Open() {
    if (m_open) return true;
    // Runs before the table check, so each Open that fails empties the folder again on the next
    // try.
    DeleteFolderContents(m_cacheFolder);
    m_open = Table() != nullptr;
    return m_open;
}

// Asked each time rather than kept: closing the cloud library deletes the table with webthumbdb.
CWebThumbTable* CWebThumbCache::Table() const {
    return m_library.GetWebThumbTable();
}

std::unique_ptr<CImgBlock> CWebThumbCache::GetThumbnail(const WebThumbRequest& request) {
    const CMedia* media = request.media;
    if (!m_open || !media) return nullptr;
    if (CWebThumbTable* table = Table()) {
        std::vector<BYTE> bytes;
        // Bytes that are missing or fail to decode do not end the request: it goes on to the
        // download below.
        if (table->LoadThumbnailBytes(media->mediaId, bytes))
            if (auto image = DecodeThumbnail(bytes, request.width, request.height)) return image;
    }
    if (!request.worker || (media->status & kNoThumbnailBit)) return nullptr;
    if (m_pending.contains(media->mediaId)) {
        // The id stays in m_pending, since the task only changes owner.
        if (request.defer) DeferQueuedTask(*request.worker, media->mediaId);
        return nullptr;
    }
    auto task = MakeThumbTask(*media, request.resultWindow);
    if (!task) return nullptr;
    if (request.defer) {
        // QueueDeferred reads the worker from the task, as the request is gone by then.
        task->worker = request.worker;
        m_deferred.push_back(std::move(task));
    } else if (!request.worker->QueueDownload(std::move(task), request.queueAtBack)) {
        return nullptr;
    }
    // Reached only once the task is queued or deferred; a refused one leaves no id behind to block
    // later requests.
    m_pending.insert(media->mediaId);
    return nullptr;
}

std::unique_ptr<cloud::CTransferTask> CWebThumbCache::MakeThumbTask(const CMedia& media, HWND resultWindow) {
    auto* table = dynamic_cast<CWebMediaTable*>(m_library.GetTable("Tbl_Media", TRUE));
    std::string key;
    if (!table || !table->GetObjectKey(media.mediaId, key) || key.empty()) return nullptr;
    auto task = cloud::MakeDownloadTask(cloud::layout::ThumbObjectName(key), resultWindow);
    task->rangeLength = kThumbBufferBytes;
    task->data.resize(kThumbBufferBytes);
    task->context = std::make_unique<ThumbTaskContext>(media);
    return task;
}

void CWebThumbCache::DeferQueuedTask(cloud::CCloudWorker& worker, std::int64_t mediaId) {
    auto task = worker.TakeQueuedDownload([mediaId](const cloud::CTransferTask& queued) {
        const CMedia* media = ThumbTaskMedia(queued);
        return media && media->mediaId == mediaId;
    });
    if (!task) return;
    task->worker = &worker;
    m_deferred.push_back(std::move(task));
}

WebThumbArrival CWebThumbCache::Arrive(const cloud::CTransferTask& task) {
    const CMedia* media = ThumbTaskMedia(task);
    if (!media) return WebThumbArrival::kForeign;
    // Done before the status is looked at, so a failed download can be requested again too.
    RemovePending(media->mediaId);
    using cloud::s3::S3Status;
    if (task.status != S3Status::OK) {
        // A key in the account's own bucket answers "too short" when the account has no bucket of its own.
        const bool ownBucketMissing = task.status == S3Status::InvalidBucketNameTooShort &&
                                      !cloud::layout::LiesInSharedBucket(task.objectKey);
        return task.status == S3Status::ErrorNoSuchKey || ownBucketMissing ? WebThumbArrival::kNoThumbnail
                                                                           : WebThumbArrival::kFailed;
    }
    const std::string_view bytes = task.ReceivedData();
    CWebThumbTable* table = Table();
    if (bytes.empty() || !table) return WebThumbArrival::kStored;
    table->SaveThumbnail(media->mediaId,
                         std::span(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()));
    return WebThumbArrival::kStored;
}

bool CWebThumbCache::RemovePending(std::int64_t mediaId) {
    // Answers false when Arrive has already erased the id.
    return m_pending.erase(mediaId) > 0;
}

void CWebThumbCache::ClearPending() {
    m_pending.clear();
    m_deferred.clear();
}

size_t CWebThumbCache::QueueDeferred() {
    size_t queued = 0;
    std::vector<std::unique_ptr<cloud::CTransferTask>> deferred;
    // The member list is empty before the loop starts, so a task deferred meanwhile would not
    // disturb the iteration.
    deferred.swap(m_deferred);
    for (auto& task : deferred) {
        cloud::CCloudWorker* worker = task->worker;
        const CMedia* media = ThumbTaskMedia(*task);
        // Copied out now because the medium belongs to the task, which is moved away below.
        const std::int64_t id = media ? media->mediaId : 0;
        if (worker && worker->QueueDownload(std::move(task), true))
            ++queued;
        else
            m_pending.erase(id);  // never queued: a later request may ask again
    }
    return queued;
}

const CMedia* CWebThumbCache::ThumbTaskMedia(const cloud::CTransferTask& task) {
    // The cast gives null for a missing or different context; the medium returned lives only as
    // long as the task.
    const auto* context = dynamic_cast<const ThumbTaskContext*>(task.context.get());
    return context ? context->media.get() : nullptr;
}
