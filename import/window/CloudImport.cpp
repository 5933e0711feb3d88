/*
 * Gathers imported media into a batch and sends them to the cloud account in one upload. Queue is
 * called per medium and turns away what the cloud library already lists; Upload then hands over
 * the whole batch and leaves it empty for the next round. The upload borrows the frame window's
 * host and account but makes its own workers, so that they record media for this import.
 */
#include "import/window/CloudImport.h"

#include "browse/model/FolderTag.h"
#include "browse/model/WebLibraryUploadRecorder.h"
#include "cloud/client/AccountInfo.h"
#include "cloud/layout/FileDigests.h"
#include "cloud/layout/ObjectKeys.h"
#include "cloud/worker/VideoParseJob.h"
#include "cloud_ui/UploadCommand.h"
#include "core/db/MediaDb.h"
#include "core/db/WebMediaTable.h"
#include "import/window/ImportHost.h"

// Takes ownership in every case: on false the medium is destroyed with the call. A medium whose
// key cannot be computed or built is still queued, without the look-up and with objectKey left
// unset.
bool CCloudImportQueue::Queue(std::unique_ptr<CMediaObject> object) {
    const cloud::CAccountInfo* account = cloud::CAccountInfo::Current();
    if (!object || !account || !account->IsLoggedIn()) return false;
    const cloud::layout::KeyMode mode = account->UploadKeyMode();
    auto entry = std::make_unique<cloud::CUploadEntry>(std::move(object), static_cast<int>(mode));
    // The key as the account stores it, so that the cloud library's rows can tell a medium it holds.
    std::string mediaKey;
    const cloud::layout::AccountKeys keys = account->Keys();
    if (cloud::layout::ComputeMediaKey(entry->media->path, mediaKey) > 0) {
        if (const auto key = cloud::layout::BuildPrefixedObjectKey(mode, mediaKey, &keys)) {
            auto* web = dynamic_cast<CWebMediaTable*>(m_library.GetTable("Tbl_Media", TRUE));
            if (web && web->FindMedia(cloud::layout::StoreObjectKey(*key).text.c_str()) > 0) return false;
            entry->objectKey = *key;
        }
    }
    m_batch.push_back(std::move(entry));
    return true;
}

bool CCloudImportQueue::Upload(CWnd& frame, const std::function<void()>& hide) {
    if (m_batch.empty()) return false;
    // This import's upload records its media under their folders' tags.
    FolderTagCache folderTag;
    MediaDb* library = &m_library;
    const cloud::ui::CloudTransfers& frameTransfers = m_host.Transfers();
    const cloud::ui::CloudTransfers transfers{
        frameTransfers.host, frameTransfers.account, [library, &frame, &folderTag](int kind) {
            auto worker = std::make_unique<cloud::CUploadWorker>(kind, true);
            WebLibraryBatch batch;
            batch.cloudShown = true;
            batch.importRunning = true;
            batch.folderTag = &folderTag;
            worker->SetLibrary(MakeCloudUploadLibrary(library, nullptr, frame.GetSafeHwnd(), batch));
            return worker;
        }};
    cloud::ui::UploadCommandParts parts;
    parts.database = &m_library;
    parts.makeScanner = [this] { return m_host.MakeVideoScanner(); };
    parts.afterChecks = hide;
    const auto end = cloud::ui::SendUploadBatch(frame, transfers, std::move(m_batch), parts);
    // A moved-from vector has no guaranteed content. Clearing it also means that an upload that
    // did not finish is not kept for another try.
    m_batch.clear();
    return end == cloud::ui::UploadCommandEnd::Uploaded;
}
