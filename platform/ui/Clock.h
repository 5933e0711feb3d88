// The window layer reads the product clock (platform/base/Clock.h).
#pragma once

#include "platform/base/Clock.h"

namespace platform::ui {
using platform::Clock;
using platform::FakeClock;
using platform::GetClock;
using platform::SetClock;
}  // namespace platform::ui
