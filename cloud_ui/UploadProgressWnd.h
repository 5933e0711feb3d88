// The window that uploads media: the upload job (kind 1) takes the upload list, the window shows the bytes
// and rate of the object transfers and then the cloud library update, and tells how the batch ended.
#pragma once

#include <functional>
#include <memory>

#include "cloud/worker/UploadWorker.h"
#include "cloud_ui/TransferProgressWnd.h"
#include "cloud_ui/TransferRate.h"

namespace cloud::ui {

class CUploadProgressWnd : public CTransferProgressWnd {
  public:
    using WorkerMaker = std::function<std::unique_ptr<CUploadWorker>(int kind)>;

    // The window takes the list over and hands it to the upload job.
    explicit CUploadProgressWnd(UploadList list);
    ~CUploadProgressWnd() override;

    // How the job's worker is made (tests give a worker of their own); returns the previous maker.
    static WorkerMaker SetWorkerMaker(WorkerMaker maker);
    static std::unique_ptr<CUploadWorker> MakeWorker(int kind);

  protected:
    bool Start() override;
    void OnProgress(WPARAM moved, LPARAM takenBack) override;
    void OnPhase(WPARAM phase, LPARAM) override;
    void OnFinished(WPARAM uploaded, LPARAM already) override;
    void Cancel() override;

  private:
    UploadList m_list;
    size_t m_count = 0;
    TransferRate m_rate;
    std::unique_ptr<CUploadWorker> m_worker;
};

}  // namespace cloud::ui
