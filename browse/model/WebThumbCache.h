// Thumbnails of the cloud library for the grid: answered from the web thumbnail table (webthumbdb) when the
// medium's thumbnail was fetched before, otherwise one background download of the medium's ".thumb" object
// is started and the request answers none. The finished download arrives at the result window as
// WM_TRANSFER_ITEM_DONE with its task (ThumbTaskMedia names the medium); the window stores the bytes in the
// table and reports the arrival with RemovePending, so the next request finds the thumbnail.
//
// UI thread only. A queued task belongs to the worker; a deferred one stays here until it is queued.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/WinUser.h"

class CImgBlock;
class CMedia;
class CWebThumbTable;
class MediaDb;
namespace cloud {
class CCloudWorker;
class CTransferTask;
}  // namespace cloud

struct WebThumbRequest {
    int width = 0;
    int height = 0;
    const CMedia* media = nullptr;
    cloud::CCloudWorker* worker = nullptr;  // the download queue (kind 4); none: answers from the table only
    bool queueAtBack = true;                // else at the front (taken next)
    HWND resultWindow = nullptr;            // receives the finished download
    // Collect the download in the deferred list instead of queuing it (a rendering pass gathers its
    // requests and queues them together); a download already queued for the medium is moved there too.
    bool defer = false;
};

// What a finished thumbnail download brought.
enum class WebThumbArrival {
    kStored,       // fetched: its bytes (when it had any) are in the table now
    kNoThumbnail,  // the medium has no thumbnail object: show it as such, without an error
    kFailed,       // the storage could not be reached or refused: a lost connection
    kForeign,      // not a thumbnail task of this cache
};

class CWebThumbCache {
  public:
    static constexpr size_t kThumbBufferBytes = 0xC000;  // a thumbnail object fits in 48 KB
    static constexpr int kNoThumbnailBit = 8;            // media status: the medium has no thumbnail object

    // cacheFolder: the local media cache, emptied when the cache is opened.
    CWebThumbCache(MediaDb& library, std::string cacheFolder);
    ~CWebThumbCache();
    CWebThumbCache(const CWebThumbCache&) = delete;
    CWebThumbCache& operator=(const CWebThumbCache&) = delete;

    // The first time: empties the cache folder and checks that the web thumbnail table is there. False
    // while the table is not available (the cache stays closed); true at once when already open.
    bool Open();
    bool IsOpen() const { return m_open; }
    const std::string& CacheFolder() const { return m_cacheFolder; }

    // The medium's thumbnail decoded for the box, or none (a download may have been started).
    std::unique_ptr<CImgBlock> GetThumbnail(const WebThumbRequest& request);

    // Records a finished download: its medium is no longer pending, and a fetched thumbnail is stored in the
    // web thumbnail table (the next request finds it).
    WebThumbArrival Arrive(const cloud::CTransferTask& task);
    // The grid reports an arrival: true when the id was pending (it no longer is).
    bool RemovePending(std::int64_t mediaId);
    bool IsPending(std::int64_t mediaId) const { return m_pending.contains(mediaId); }
    // The downloads were cancelled: no id is pending, nothing deferred.
    void ClearPending();

    size_t DeferredCount() const { return m_deferred.size(); }
    // Queues the deferred downloads at the back of their worker's queue, in order; how many were queued.
    size_t QueueDeferred();

    // The medium a thumbnail task was made for, or null for any other task.
    static const CMedia* ThumbTaskMedia(const cloud::CTransferTask& task);

  private:
    CWebThumbTable* Table() const;
    std::unique_ptr<cloud::CTransferTask> MakeThumbTask(const CMedia& media, HWND resultWindow);
    void DeferQueuedTask(cloud::CCloudWorker& worker, std::int64_t mediaId);

    MediaDb& m_library;
    std::set<std::int64_t> m_pending;
    bool m_open = false;
    std::vector<std::unique_ptr<cloud::CTransferTask>> m_deferred;
    std::string m_cacheFolder;
};
