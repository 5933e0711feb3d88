// How far a picture being decoded on a picture worker is finished: the last macroblock row whose samples are
// final (deblocked), published by the worker that decodes it to a worker whose picture refers to it.
#pragma once
#include <atomic>
#include <cstdint>

class PictureProgress {
  public:
    static constexpr int32_t kNone = -1;

    // A new picture: no row finished, not abandoned. Only while nobody waits.
    void Reset();
    // Rows 0..row are final; rows only ever advance. Wakes the waiters.
    void Publish(int32_t row);
    // The picture will not be finished here (it turned out damaged, or its decoding failed): every waiter
    // returns false.
    void Abandon();
    // Blocks until row `row` is final (true) or the picture is abandoned (false); no spinning.
    bool WaitFor(int32_t row) const;
    // The last final row (kNone before the first).
    int32_t Finished() const;
    bool Abandoned() const;

  private:
    static constexpr int32_t kAbandoned = INT32_MIN;
    // The last final row, or kAbandoned: one word, so a waiter sleeps on it (futex-like) until it changes.
    std::atomic<int32_t> state_{kNone};
};
