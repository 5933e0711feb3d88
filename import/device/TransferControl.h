// What the UI thread and a device transfer thread share: the state word and the item count. A transfer
// holds it by shared pointer, so a thread given up after its stop time-out never touches freed memory.
#pragma once

#include <atomic>

inline constexpr long kTransferRun = 0;
inline constexpr long kTransferStop = 1;
inline constexpr long kTransferPause = 2;

struct TransferControl {
    std::atomic<long> state{kTransferRun};
    std::atomic<int> itemCount{0};
    std::atomic<bool> threadRunning{false};

    // Waits in 300 ms steps while paused; true when the transfer may go on (the state is "run").
    bool MayContinue() const;
};
