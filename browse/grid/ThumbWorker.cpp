/*
 * Runs one background thread that takes thumbnail requests from a shared queue, loads each image
 * and posts the result to a window. Callers change the queue and its flags under m_mutex, and Run
 * sleeps on m_wake until it may go on. A request already taken from the queue is still loaded and
 * posted after CancelAll or Pause.
 */
#include "browse/grid/ThumbWorker.h"

#include "media/image/ImgBlock.h"
#include "platform/ui/Messaging.h"

// m_thread is the last member declared, so the queue, mutex and flags exist before Run touches
// them.
CThumbWorker::CThumbWorker(LoaderFactory makeLoader, HWND notify)
    : m_makeLoader(std::move(makeLoader)), m_notify(notify), m_thread([this] { Run(); }) {}

CThumbWorker::~CThumbWorker() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void CThumbWorker::Request(const std::vector<ThumbRequest>& batch) {
    {
        std::lock_guard lock(m_mutex);
        // The newest batch is what the window shows now: it goes first, in its own order.
        m_queue.insert(m_queue.begin(), batch.begin(), batch.end());
    }
    m_wake.notify_one();
}

void CThumbWorker::CancelAll() {
    std::lock_guard lock(m_mutex);
    m_queue.clear();
}

void CThumbWorker::Pause(bool pause) {
    {
        std::lock_guard lock(m_mutex);
        m_paused = pause;
    }
    m_wake.notify_one();
}

size_t CThumbWorker::Pending() const {
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

void CThumbWorker::Run() {
    std::unique_ptr<IThumbLoader> loader = m_makeLoader ? m_makeLoader() : nullptr;
    for (;;) {
        ThumbRequest request;
        {
            std::unique_lock lock(m_mutex);
            // m_stop is tested apart from m_paused, so the destructor can end a paused worker too.
            m_wake.wait(lock, [this] { return m_stop || (!m_paused && !m_queue.empty()); });
            if (m_stop) return;
            request = m_queue.front();
            m_queue.pop_front();
        }
        // Decoding runs without the lock, so the UI thread never waits for it.
        auto arrival = std::make_unique<ThumbArrival>();
        arrival->request = request;
        if (loader) {
            CMedia media(request.id, request.mediaType, 0);
            arrival->image = loader->Load(media, request.size);
        }
        // Posted even when no image was loaded, so the window gets an answer for the request.
        platform::ui::PostOwned(m_notify, WM_THUMB_ARRIVED, 0, std::move(arrival));
    }
}
