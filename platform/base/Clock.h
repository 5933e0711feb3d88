// The one clock the product reads time from: tick counts (GetTickCount), window timers, message times and
// hang detection. The process uses a monotonic clock; tests install a FakeClock and move time by hand, so
// timed behaviour is exact and needs no sleeping.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace platform {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual std::uint64_t NowMs() const = 0;
    // True when waits must not sleep until a deadline of this clock (time moves only by Advance).
    virtual bool IsManual() const { return false; }
};

class FakeClock final : public Clock {
  public:
    explicit FakeClock(std::uint64_t startMs = 1000) : now_(startMs) {}
    std::uint64_t NowMs() const override { return now_.load(); }
    bool IsManual() const override { return true; }
    // Moves time forward and tells the clock's listeners, so waits on deadlines (due timers) re-check them.
    void Advance(std::uint64_t ms);

  private:
    std::atomic<std::uint64_t> now_;
};

// Installs the clock for the whole process; nullptr restores the monotonic clock.
void SetClock(std::shared_ptr<Clock> clock);
std::shared_ptr<const Clock> GetClock();

// Called on every thread that moves or replaces the clock, after the change; a listener must only take note
// and wake its waiters. Listeners stay for the life of the process.
using ClockListener = void (*)();
void AddClockListener(ClockListener listener);

}  // namespace platform
