// The window that uploads media: the upload job (kind 1) takes the upload list, the window shows the bytes
// and rate of the object transfers and then the cloud library update, and tells how the batch ended.
#pragma once

#include <memory>

#include "cloud/worker/UploadWorker.h"
#include "cloud_ui/CloudTransfers.h"
#include "cloud_ui/TransferProgressWnd.h"
#include "cloud_ui/TransferRate.h"

namespace cloud::ui {

class CUploadProgressWnd : public CTransferProgressWnd {
  public:
    // `makeWorker` makes the upload job's worker (the caller's records the media in its library); the window
    // takes the list over and hands it to the job.
    CUploadProgressWnd(ITransferHost& host, UploadWorkerMaker makeWorker, UploadList list);
    ~CUploadProgressWnd() override;

  protected:
    bool Start() override;
    void OnProgress(WPARAM moved, LPARAM takenBack) override;
    void OnPhase(WPARAM phase, LPARAM) override;
    void OnFinished(WPARAM uploaded, LPARAM already) override;
    void Cancel() override;

  private:
    UploadWorkerMaker m_makeWorker;
    UploadList m_list;
    size_t m_count = 0;
    TransferRate m_rate;
    std::unique_ptr<CUploadWorker> m_worker;
};

}  // namespace cloud::ui
