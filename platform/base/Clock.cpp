/*
 * Holds the process-wide clock and the listeners that are told when it changes. SetClock and
 * FakeClock::Advance change the time first and run the listeners afterwards, so a woken waiter
 * reads the new time. The clock and the listener list have separate mutexes.
 */
#include "platform/base/Clock.h"

#include <chrono>
#include <mutex>
#include <vector>

namespace platform {
namespace {

class MonotonicClock final : public Clock {
  public:
    std::uint64_t NowMs() const override {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    }
};

struct ClockState {
    std::mutex clockMutex;
    std::shared_ptr<const Clock> clock = std::make_shared<MonotonicClock>();  // guarded by clockMutex
    std::mutex listenersMutex;
    std::vector<ClockListener> listeners;
};

// Never destroyed: threads that end after main() still read the time.
ClockState& State() {
    static auto* state = new ClockState;
    return *state;
}

// Runs a copy of the list with no lock held, so a listener may read the clock or add a listener
// without deadlock.
void TellListeners() {
    std::vector<ClockListener> listeners;
    {
        std::lock_guard lock(State().listenersMutex);
        listeners = State().listeners;
    }
    for (ClockListener listener : listeners)
        listener();
}

}  // namespace

void FakeClock::Advance(std::uint64_t ms) {
    now_ += ms;
    TellListeners();
}

void SetClock(std::shared_ptr<Clock> clock) {
    std::shared_ptr<const Clock> installed =
        clock ? std::shared_ptr<const Clock>(std::move(clock)) : std::make_shared<MonotonicClock>();
    {
        std::lock_guard lock(State().clockMutex);
        State().clock.swap(installed);
    }
    // The clock replaced (`installed` now) is released outside the lock.
    TellListeners();
}

std::shared_ptr<const Clock> GetClock() {
    // The caller shares ownership, so a clock replaced meanwhile stays valid while it is in use.
    std::lock_guard lock(State().clockMutex);
    return State().clock;
}

void AddClockListener(ClockListener listener) {
    std::lock_guard lock(State().listenersMutex);
    State().listeners.push_back(listener);
}

}  // namespace platform
