// The window that deletes cloud media: the delete job removes each medium's objects, the window names the
// medium it just handled and counts it, and at the end tells how many were deleted when not all were.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloud_ui/TransferProgressWnd.h"

class CWebMediaTable;

namespace cloud::ui {

// One cloud medium to delete: its id, the name the window shows and its objects.
struct CloudDeleteItem {
    std::int64_t mediaId = 0;
    std::string displayName;
    DeleteEntry objects;
};

// The items of the media that the cloud library holds (media without a row are left out).
std::vector<CloudDeleteItem> LoadCloudDeleteItems(CWebMediaTable& media,
                                                  const std::vector<std::int64_t>& ids);

class CDeleteProgressWnd : public CTransferProgressWnd {
  public:
    // `deletedIds` receives the ids of the media whose objects are all gone; it must outlive the window.
    CDeleteProgressWnd(ITransferHost& host, std::vector<CloudDeleteItem> items,
                       std::vector<std::int64_t>* deletedIds);
    ~CDeleteProgressWnd() override;

    static std::unique_ptr<CCloudWorker> MakeDefaultWorker();

  protected:
    bool Start() override;
    void OnProgress(WPARAM allGone, LPARAM entry) override;
    void OnFinished(WPARAM deleted, LPARAM asked) override;
    void Cancel() override;

  private:
    std::vector<std::int64_t> m_ids;
    std::vector<std::string> m_names;
    std::vector<DeleteEntry> m_entries;  // the job borrows them
    std::vector<std::int64_t>* m_deletedIds;
    int m_handled = 0;
    std::unique_ptr<CCloudWorker> m_worker;
};

}  // namespace cloud::ui
