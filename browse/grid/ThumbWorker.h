// A thread that decodes grid thumbnails from the library's thumbdb on a connection of its own and posts
// each one to the grid window as a ThumbArrival (WM_THUMB_ARRIVED, the block owned by the message). The
// UI thread asks for batches; the queue's lock is held only to hand a batch over, never while decoding or
// while the grid renders.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "browse/grid/GridThumbCache.h"
#include "platform/ui/WinUser.h"

inline constexpr UINT WM_THUMB_ARRIVED = WM_USER + 203;

struct ThumbArrival {
    ThumbRequest request;
    std::unique_ptr<CImgBlock> image;  // null when the medium has no thumbnail
};

class CThumbWorker {
  public:
    // makeLoader runs on the worker thread (it opens the worker's own connection there).
    using LoaderFactory = std::function<std::unique_ptr<IThumbLoader>()>;

    CThumbWorker(LoaderFactory makeLoader, HWND notify);
    ~CThumbWorker();
    CThumbWorker(const CThumbWorker&) = delete;
    CThumbWorker& operator=(const CThumbWorker&) = delete;

    // Queues requests (newest batch first: what the user looks at now comes before older wishes).
    void Request(const std::vector<ThumbRequest>& batch);
    void CancelAll();
    void Pause(bool pause);
    size_t Pending() const;

  private:
    void Run();

    LoaderFactory m_makeLoader;
    HWND m_notify;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<ThumbRequest> m_queue;
    bool m_paused = false;
    bool m_stop = false;
    std::thread m_thread;
};
