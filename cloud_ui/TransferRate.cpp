/*
 * Keeps the average rate since a start tick, and shifts that tick whenever bytes are taken back or
 * skipped, so that neither distorts the rate.
 */
#include "cloud_ui/TransferRate.h"

#include <algorithm>

namespace cloud::ui {

void TransferRate::Begin(std::uint64_t total, std::uint32_t tick) {
    received_ = 0;
    total_ = total;
    rate_ = 0.0;
    startTick_ = tick;
}

double TransferRate::MillisecondsFor(std::uint64_t bytes) const {
    if (rate_ <= 0.0) return 0.0;
    return (static_cast<double>(bytes) / 1024.0) / rate_ * 1000.0;
}

void TransferRate::Add(std::uint64_t moved, std::uint64_t takenBack, std::uint32_t tick) {
    if (total_ == 0) return;
    if (takenBack != 0) {
        received_ -= static_cast<std::int64_t>(takenBack);
        // At 100 KB/s, taking back 50 KB moves the start 500 ms later: 1000 KB in 10 s becomes 950
        // KB in 9.5 s, still 100 KB/s.
        startTick_ += MillisecondsFor(takenBack);
    }
    received_ += static_cast<std::int64_t>(moved);
    const double elapsed = (static_cast<double>(tick) - startTick_) / 1000.0;
    // Within the first 10 ms the earlier rate stays, which avoids dividing by almost nothing.
    if (elapsed > 0.01) rate_ = (static_cast<double>(received_) / 1024.0) / elapsed;
}

void TransferRate::AddWithoutRate(std::uint64_t moved, std::uint64_t takenBack) {
    if (total_ == 0) return;
    received_ += static_cast<std::int64_t>(moved) - static_cast<std::int64_t>(takenBack);
}

void TransferRate::SkipBytes(std::uint64_t bytes) {
    received_ += static_cast<std::int64_t>(bytes);
    startTick_ -= MillisecondsFor(bytes);
}

int TransferRate::Position() const {
    // By bytes, not whole kilobytes: a total under 1 KB has a position too.
    if (total_ == 0) return 0;
    const double done = static_cast<double>(received_) / static_cast<double>(total_);
    return std::clamp(static_cast<int>(done * kProgressRange), 0, kProgressRange);
}

}  // namespace cloud::ui
