// What the UI thread and a device transfer thread share: the state word and the item count, and whether the
// device went away during the transfer. A transfer holds it by shared pointer, so a thread given up after its
// stop time-out never touches freed memory.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

inline constexpr long kTransferRun = 0;
inline constexpr long kTransferStop = 1;
inline constexpr long kTransferPause = 2;

struct TransferControl {
    std::atomic<long> state{kTransferRun};
    std::atomic<int> itemCount{0};
    std::atomic<bool> threadRunning{false};
    // Told on the transfer thread the name of each item as its copy begins (set before the thread starts).
    std::function<void(const std::string& item)> itemStarting;

    // Waits in 300 ms steps while paused; true when the transfer may go on (the state is "run" and the device
    // is still there). A transfer that may not go on because its device went is marked as cut short by it.
    bool MayContinue();
    void ItemStarting(const std::string& item) const {
        if (itemStarting) itemStarting(item);
    }

    // The device a new transfer copies from (a drive's mount point or a camera's port); clears what the last
    // transfer left.
    void BeginTransferFrom(std::string source);
    // The platform's notice that the device named so went (any thread): true when it is this transfer's.
    bool NoticeDeviceGone(const std::string& name);
    // The transfer itself found its device gone (a copy failed and the device is no longer there).
    void EndedByRemoval() {
        sourceGone = true;
        cutShortByRemoval = true;
    }
    // Whether the transfer ended before its last item because its device went.
    bool CutShortByRemoval() const { return cutShortByRemoval.load(); }

  private:
    std::atomic<bool> sourceGone{false};
    std::atomic<bool> cutShortByRemoval{false};
    std::mutex sourceLock;
    std::string source;  // under sourceLock: the watcher's thread reads it
};
