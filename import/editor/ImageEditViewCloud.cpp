// The image edit view in the cloud library: a save writes over the photo's cached file and uploads it again
// (as a new medium, or replacing the medium's objects) under the busy popup; the upload's end moves the
// cached file to its object's cache name and shows the result.
#include <filesystem>

#include "browse/WaitCursor.h"
#include "browse/grid/MediaGridView.h"
#include "browse/host/SingleBrowserWnd.h"
#include "cloud/client/CloudTexts.h"
#include "cloud/layout/ObjectKeys.h"
#include "cloud/worker/UploadWorker.h"
#include "cloud_ui/CloudTransfers.h"
#include "core/db/WebMediaTable.h"
#include "import/editor/ImageEditView.h"
#include "media/items/ImageItem.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/base/MessageBox.h"
#include "shell/app/SharedLibrary.h"
#include "shell/popups/TipPopupWnd.h"

namespace fs = std::filesystem;

namespace {

// The thumbnails' sizes and minimum sizes of the object that goes up.
constexpr int kUploadThumbnailBox = 128;
constexpr int kUploadMinimum = 10;

// The cached file as it was before the save: put back when the save fails, removed when it holds.
class CachedFileBackup {
  public:
    explicit CachedFileBackup(const std::string& path) : m_path(path), m_backup(MakeBackup(path)) {}
    ~CachedFileBackup() {
        if (!m_backup.empty()) std::remove(m_backup.c_str());
    }
    CachedFileBackup(const CachedFileBackup&) = delete;
    CachedFileBackup& operator=(const CachedFileBackup&) = delete;
    bool Taken() const { return !m_backup.empty(); }
    void Restore() {
        if (!m_backup.empty() && std::rename(m_backup.c_str(), m_path.c_str()) == 0) m_backup.clear();
    }

  private:
    std::string m_path;
    std::string m_backup;
};

// The upload's one entry: the saved file as a JPEG medium with its thumbnails, the photo's title, id and
// picture time.
cloud::UploadList MakeUploadList(const CMediaRecord& photo, const MediaObjectMaker& mediaObjects) {
    cloud::UploadList list;
    auto object = mediaObjects.CreateMediaObject(kMediaTypeJpeg, photo.path.c_str());
    if (!object || !object->LoadThumbnail(kUploadThumbnailBox, kUploadThumbnailBox, TRUE, FALSE,
                                          kUploadMinimum, kUploadMinimum, kUploadMinimum))
        return list;
    object->title = photo.title;
    object->mediaId = photo.mediaId;
    object->pictureTime = photo.pictureTime;
    list.push_back(std::make_unique<cloud::CUploadEntry>(std::move(object)));
    return list;
}

}  // namespace

std::unique_ptr<cloud::CUploadWorker> CImageEditView::MakeUploadWorker(int kind) {
    // The frame's maker records the uploaded photo in the cloud library.
    return m_host.Transfers().makeUploadWorker(kind);
}

std::string CImageEditView::CloudCachePath(std::int64_t mediaId, const std::string& folder) {
    SharedLibrary library;
    auto* web = dynamic_cast<CWebMediaTable*>(library.Library().GetTable("Tbl_Media", TRUE));
    std::string key;
    if (!web || !web->GetObjectKey(mediaId, key) || key.empty()) return {};
    return (fs::path(folder) / cloud::layout::CacheFileName(key)).string();
}

bool CImageEditView::SaveEditedToCloud(bool newMedium, int quality) {
    CWaitCursorScope wait;
    if (!m_media) return false;
    CImgBlock* image = EditedImage();
    if (!image) return false;
    const std::string cached = m_media->path;
    CachedFileBackup backup(cached);
    bool uploaded = false;
    CImageItem writer(cached.c_str());  // carries the photo's EXIF block into the saved file
    writer.mediaId = m_media->mediaId;
    if (backup.Taken() && writer.SaveAsJpeg(image, cached.c_str(), quality)) {
        cloud::UploadList list = MakeUploadList(*m_media, m_host.MediaObjects());
        auto worker =
            list.empty() ? nullptr : MakeUploadWorker(newMedium ? cloud::kUploadJob : cloud::kReUploadJob);
        if (worker) {
            worker->SetUploadList(std::move(list));
            worker->SetWindow(m_hWnd);
            m_worker = std::move(worker);
            if (m_worker->Start()) {
                CTipPopupWnd popup;
                popup.LoadImage("zemwait");
                m_busyPopup = &popup;
                uploaded = popup.DoModal(this, m_hWnd, FALSE) == 1;
                m_busyPopup = nullptr;
            }
        }
    }
    if (!uploaded) {
        backup.Restore();
        const std::string workerText = m_worker ? m_worker->ErrorText() : std::string();
        const std::string text = workerText.empty() ? cloud::kTextLocalInternal : workerText;
        MessageBoxA(GetSafeHwnd(), text.c_str(), "Vistrelle", MB_OK | MB_ICONERROR);
        PostCloseViewerCommand();
    }
    m_worker.reset();
    return uploaded;
}

LRESULT CImageEditView::OnTransferFinished(WPARAM count, LPARAM) {
    // Downloads (kind 4 and up) end otherwise.
    if (!m_worker || m_worker->Kind() >= cloud::kDownloadQueue) return 0;
    CWaitCursorScope wait;
    auto* upload = dynamic_cast<cloud::CUploadWorker*>(m_worker.get());
    const bool done = upload && upload->ErrorStatus() == cloud::s3::S3Status::OK && count >= 1 &&
                      !upload->Entries().empty() && upload->Entries().front()->media && m_media;
    if (done) {
        const CMediaObject& object = *upload->Entries().front()->media;
        const bool newId = object.mediaId != m_media->mediaId;
        // The cached file takes its (possibly new) object's cache name.
        std::string path = m_media->path;
        const std::string moved = CloudCachePath(object.mediaId, fs::path(path).parent_path().string());
        std::error_code error;
        if (!moved.empty() && moved != path) {
            fs::rename(path, moved, error);
            if (!error) path = moved;
        }
        auto record = std::make_unique<CMediaRecord>(static_cast<const CMediaRecord&>(object));
        record->path = path;
        m_media = std::move(record);
        m_mediaId = m_media->mediaId;
        if (newId) {
            ShowSavedMedium(m_host, m_mediaId, true, nullptr);
        } else {
            CMediaGridView* grid = m_host.GetMediaGrid();
            CSingleBrowserWnd* single = m_host.GetSingleBrowser();
            const bool large = object.thumbnail && object.thumbnailSize > 0;
            if (grid && single)
                grid->UpdateItemThumbnail(single->ShownPosition(),
                                          large ? object.thumbnail.get() : object.smallThumbnail.get(),
                                          large ? object.thumbnailSize : object.smallThumbnailSize);
        }
        ReloadFromFile();
    }
    if (m_busyPopup) m_busyPopup->EndModalLoop(done ? 1 : 2);
    return 0;
}
