// The byte count, progress position and rate of a transfer window. Bytes taken back before a retried piece
// move the start later by the time they took at the current rate, so that a repeat does not change the rate.
#pragma once

#include <cstdint>

namespace cloud::ui {

class TransferRate {
  public:
    static constexpr int kProgressRange = 65535;

    // A new count over `total` bytes that starts at `tick` (milliseconds).
    void Begin(std::uint64_t total, std::uint32_t tick);
    // The bytes of a WM_TRANSFER_PROGRESS: `moved` in, `takenBack` out (a piece about to be repeated). The
    // rate is measured at `tick`. Nothing happens while the total is 0.
    void Add(std::uint64_t moved, std::uint64_t takenBack, std::uint32_t tick);
    // The same without the rate (the thumbnail and library windows).
    void AddWithoutRate(std::uint64_t moved, std::uint64_t takenBack);
    // Bytes that will never arrive count as received; the start moves back by the time they would have
    // taken at the current rate.
    void SkipBytes(std::uint64_t bytes);

    std::int64_t Received() const { return received_; }
    std::uint64_t Total() const { return total_; }
    double RateKbPerSecond() const { return rate_; }
    double ReceivedKb() const { return static_cast<double>(received_) / 1024.0; }
    double ReceivedMb() const { return static_cast<double>(received_) / 1048576.0; }
    double TotalKb() const { return static_cast<double>(total_) / 1024.0; }
    double TotalMb() const { return static_cast<double>(total_) / 1048576.0; }
    // received / total x 65535, within 0..65535.
    int Position() const;

  private:
    // Milliseconds that `bytes` take at the current rate (0 while it is 0).
    double MillisecondsFor(std::uint64_t bytes) const;

    std::int64_t received_ = 0;
    std::uint64_t total_ = 0;
    double rate_ = 0.0;
    double startTick_ = 0.0;
};

}  // namespace cloud::ui
