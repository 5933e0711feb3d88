// The window that exports cloud media into a folder: a copy thread first copies the media the local media
// cache holds whole, then the others are downloaded into the folder, at most four at a time, and each
// finished file takes the medium's name. Ends with 2 (the caller asks Exported() whether anything came).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cloud_ui/TransferProgressWnd.h"
#include "cloud_ui/TransferRate.h"

class CWebMediaTable;

namespace cloud::ui {

// Messages of the copy thread: the cache pass is over; (0, index of the medium about to be copied).
inline constexpr UINT WM_EXPORT_CACHE_DONE = WM_USER + 1200;
inline constexpr UINT WM_EXPORT_CACHE_COPY = WM_USER + 1201;

// A cloud medium to export, read from the cloud library before the window runs.
struct ExportMedium {
    std::int64_t mediaId = 0;
    int mediaType = 0;  // 1 video
    int fileType = 0;
    std::string displayName;
    CloudMedium objects;
};

// The media the cloud library holds, in the given order.
std::vector<ExportMedium> LoadExportMedia(CWebMediaTable& media, const std::vector<std::int64_t>& ids);

// folder/name+extension, or, when that exists, "name 001", "name 002", ... (with no extension given, the
// name's own extension is kept after the number). Only the last component of the name counts: a name can
// never lead out of the folder. One longer than the file system takes becomes "tmp" and its extension
// (StorableName), as in the local export.
std::string MakeUniqueExportPath(const std::string& name, const std::string& folder, const char* extension);

class CExportProgressWnd : public CTransferProgressWnd {
  public:
    static constexpr int kMaxDownloads = 4;

    // `cache` answers where a medium's file lies in the local media cache.
    CExportProgressWnd(ITransferHost& host, std::vector<ExportMedium> media, std::string folder,
                       MediaCacheLookup cache);
    ~CExportProgressWnd() override;

    int Exported() const { return m_exported.load(); }
    int Handled() const { return m_handled.load(); }

  protected:
    bool Start() override;
    void OnProgress(WPARAM moved, LPARAM takenBack) override;
    void OnItemDone(WPARAM, std::unique_ptr<CTransferTask> task) override;
    void Cancel() override;
    afx_msg LRESULT OnCacheCopy(WPARAM, LPARAM index);
    afx_msg LRESULT OnCacheDone(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

  private:
    // One medium that is downloaded.
    struct Download {
        size_t index = 0;  // in m_media
        std::uint64_t size = 0;
        std::uint64_t received = 0;
        std::string path;  // the file the download writes
        std::string sourceName;
        bool failed = false;
        bool finished = false;
    };

    void CopyThread();
    bool QueueNextDownload();
    // Gives the finished download its export name; what to tell the user when that failed, else empty.
    std::string FinishMedia(Download& download);
    Download* FindDownload(const std::string& objectKey);
    void RemoveUnfinished();

    std::vector<ExportMedium> m_media;
    std::string m_folder;
    MediaCacheLookup m_cache;
    std::atomic<bool> m_cancelled{false};
    std::atomic<int> m_exported{0};
    std::atomic<int> m_handled{0};
    std::thread m_copyThread;
    // Written by the copy thread until it posts WM_EXPORT_CACHE_DONE, then the UI thread's.
    std::map<std::string, Download> m_downloads;
    std::vector<std::string> m_remaining;  // keys of m_downloads, in the media's order
    std::uint64_t m_total = 0;
    size_t m_next = 0;
    int m_inFlight = 0;
    bool m_ending = false;
    TransferRate m_rate;
    std::unique_ptr<CCloudWorker> m_worker;
};

}  // namespace cloud::ui
