/*
 * Keeps the last final row or the abandoned mark in one atomic word. Release stores pair with
 * acquire loads, so a waiter that sees row 5 also sees the samples written before it was
 * published.
 */
#include "h264/front/PictureProgress.h"

#include <cassert>

void PictureProgress::Reset() {
    state_.store(kNone, std::memory_order_relaxed);
}

void PictureProgress::Publish(int32_t row) {
    assert(row >= state_.load(std::memory_order_relaxed) && "rows only advance");
    state_.store(row, std::memory_order_release);
    state_.notify_all();
}

void PictureProgress::Abandon() {
    state_.store(kAbandoned, std::memory_order_release);
    state_.notify_all();
}

bool PictureProgress::WaitFor(int32_t row) const {
    for (;;) {
        const int32_t now = state_.load(std::memory_order_acquire);
        if (now == kAbandoned) return false;
        if (now >= row) return true;
        // Sleeps only while the word still equals now, so a row published since the load is not
        // missed.
        state_.wait(now, std::memory_order_acquire);
    }
}

int32_t PictureProgress::Finished() const {
    const int32_t now = state_.load(std::memory_order_acquire);
    return now == kAbandoned ? kNone : now;
}

bool PictureProgress::Abandoned() const {
    return state_.load(std::memory_order_acquire) == kAbandoned;
}
