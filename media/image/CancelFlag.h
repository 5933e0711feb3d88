// The flag another thread sets (non-zero) to stop a long decode or filter; decoders and the editor's
// filters poll the same type, so one flag can stop a load and the adjustment that follows it.
#pragma once

#include <atomic>

using CancelFlag = std::atomic<int>;
