// The product clock replaced by a FakeClock for a scope: tick counts, window timers and message times move
// only when the test advances them, so timed behaviour is checked without sleeping.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/Clock.h"

namespace test_support {

class ScopedFakeClock {
  public:
    explicit ScopedFakeClock(std::uint64_t startMs = 1000)
        : clock_(std::make_shared<platform::FakeClock>(startMs)) {
        platform::SetClock(clock_);
    }
    ~ScopedFakeClock() { platform::SetClock(nullptr); }
    ScopedFakeClock(const ScopedFakeClock&) = delete;
    ScopedFakeClock& operator=(const ScopedFakeClock&) = delete;

    void Advance(std::uint64_t ms) { clock_->Advance(ms); }
    std::uint64_t NowMs() const { return clock_->NowMs(); }

  private:
    std::shared_ptr<platform::FakeClock> clock_;
};

}  // namespace test_support
