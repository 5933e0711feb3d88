/*
 * Picks the source of a thumbnail by the library shown at the moment of each call: the local
 * loader, or the web thumbnail cache with a download worker. The worker is created on first need
 * and then kept.
 */
#include "browse/grid/ShownLibraryThumbLoader.h"

#include "browse/model/TagModel.h"
#include "browse/model/WebThumbCache.h"
#include "cloud/client/S3Storage.h"
#include "cloud/worker/CloudWorker.h"
#include "core/db/MediaDb.h"
#include "media/image/ImgBlock.h"

CShownLibraryThumbLoader::CShownLibraryThumbLoader(CTagModel& model, const CWnd& grid)
    : m_model(model), m_grid(grid), m_local(&model.Library()) {}

CShownLibraryThumbLoader::~CShownLibraryThumbLoader() = default;

std::unique_ptr<CImgBlock> CShownLibraryThumbLoader::Load(const CMedia& media, int size) {
    if (!m_model.CloudShown()) return m_local.Load(media, size);
    CWebThumbCache* thumbs = m_model.WebThumbs();
    if (!thumbs) return nullptr;
    WebThumbRequest request;
    request.width = request.height = size;
    request.media = &media;
    // This may be null when storage or the worker is not available; the cache is still asked.
    request.worker = EnsureWorker();
    request.resultWindow = m_grid.m_hWnd;
    return thumbs->GetThumbnail(request);
}

std::string CShownLibraryThumbLoader::FilePath(const CMedia& media) {
    return m_model.CloudShown() ? std::string() : m_local.FilePath(media);
}

// A failed attempt is not remembered, so the next cloud thumbnail tries again. m_worker is set
// only after Start has succeeded.
cloud::CCloudWorker* CShownLibraryThumbLoader::EnsureWorker() {
    if (m_worker) return m_worker.get();
    cloud::CS3Storage* storage = cloud::CS3Storage::Current();
    if (!storage || storage->EnsureInitialized() != 0) return nullptr;
    auto worker = std::make_unique<cloud::CCloudWorker>(cloud::kDownloadQueue, true);
    worker->SetPendingLimit(kDownloadsAtOnce);
    if (worker->Start() != 1) return nullptr;
    m_worker = std::move(worker);
    return m_worker.get();
}

// Both sides are emptied: the worker's queue and the cache's record of pending requests.
void CShownLibraryThumbLoader::CancelDownloads() {
    if (m_worker) m_worker->ClearDownloadQueue();
    if (CWebThumbCache* thumbs = m_model.WebThumbs()) thumbs->ClearPending();
}

// Without a worker nothing happens, and one created later does not start paused.
void CShownLibraryThumbLoader::PauseDownloads(bool pause) {
    if (m_worker) m_worker->Pause(pause);
}

bool CShownLibraryThumbLoader::LocalWorkerServes() const {
    return !m_model.CloudShown();
}
