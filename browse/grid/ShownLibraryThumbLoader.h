// The grid's thumbnails from the library shown: the local library's thumbdb, or in the cloud library the web
// thumbnail cache of the tag model, whose downloads run on a download queue made on the first cloud request
// (two transfers at a time) and arrive at the grid as WM_TRANSFER_ITEM_DONE.
#pragma once

#include <memory>

#include "browse/grid/LibraryThumbLoader.h"
#include "platform/ui/Afx.h"

class CTagModel;
namespace cloud {
class CCloudWorker;
}

class CShownLibraryThumbLoader : public IThumbLoader {
  public:
    static constexpr int kDownloadsAtOnce = 2;

    // grid: the window the cloud thumbnails arrive at (its handle is read at each request).
    CShownLibraryThumbLoader(CTagModel& model, const CWnd& grid);
    ~CShownLibraryThumbLoader() override;

    std::unique_ptr<CImgBlock> Load(const CMedia& media, int size) override;
    std::string FilePath(const CMedia& media) override;
    void CancelDownloads() override;
    void PauseDownloads(bool pause) override;
    // The cloud library's thumbnails come through the web thumbnail cache, never from the local worker.
    bool LocalWorkerServes() const override;

    // The download queue, or null before the first cloud request (or when it could not start).
    cloud::CCloudWorker* DownloadWorker() const { return m_worker.get(); }

  private:
    cloud::CCloudWorker* EnsureWorker();

    CTagModel& m_model;
    const CWnd& m_grid;
    CLibraryThumbLoader m_local;
    std::unique_ptr<cloud::CCloudWorker> m_worker;
};
