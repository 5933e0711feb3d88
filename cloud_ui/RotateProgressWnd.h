// The window that turns a cloud photo: its file comes from the local media cache or is downloaded into it,
// is turned by 90 degrees there, and goes up again replacing the medium's objects (the re-upload job).
// Ends with 1 done, 2 cancelled, 3 the upload failed, 5 the download or the rotation failed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cloud/worker/UploadWorker.h"
#include "cloud_ui/CloudTransfers.h"
#include "cloud_ui/TransferProgressWnd.h"
#include "cloud_ui/TransferRate.h"

namespace cloud::ui {

// The cloud photo to turn.
struct RotateMedium {
    std::int64_t mediaId = 0;
    int fileType = 0;
    CloudMedium objects;  // key, pieces and size
};

class CRotateProgressWnd : public CTransferProgressWnd {
  public:
    static constexpr int kDone = 1, kCancelled = 2, kUploadFailed = 3, kLoadFailed = 5;

    // `makeUpload` makes the re-upload job's worker; `keyMode` is the account's (the replaced objects keep
    // the account's key form); `cache` answers where the medium's file lies in the local media cache.
    CRotateProgressWnd(ITransferHost& host, UploadWorkerMaker makeUpload, RotateMedium medium,
                       bool counterClockwise, int keyMode, MediaCacheLookup cache);
    ~CRotateProgressWnd() override;

    // The cached file that was turned (empty before the download ended).
    const std::string& CachedPath() const { return m_path; }

  protected:
    bool Start() override;
    void OnProgress(WPARAM moved, LPARAM takenBack) override;
    void OnItemDone(WPARAM fromCache, std::unique_ptr<CTransferTask> task) override;
    void OnPhase(WPARAM phase, LPARAM) override;
    void OnFinished(WPARAM uploaded, LPARAM) override;
    void Cancel() override;

  private:
    // Tells the failure, keeps the result and ends through Cancel.
    void Fail(const std::string& text, int result);
    bool RotateAndUpload();
    void ShowRate();

    UploadWorkerMaker m_makeUpload;
    RotateMedium m_medium;
    bool m_counterClockwise;
    int m_keyMode;
    MediaCacheLookup m_cache;
    std::string m_path;
    std::uint64_t m_size = 0;
    bool m_rotated = false;
    int m_result = kCancelled;
    TransferRate m_rate;
    std::unique_ptr<CCloudWorker> m_download;
    std::unique_ptr<CUploadWorker> m_upload;
};

}  // namespace cloud::ui
