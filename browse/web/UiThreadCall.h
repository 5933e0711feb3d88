// A synchronous, time-limited call from a server thread into the user-interface thread. The UI thread makes
// the caller (a hidden message-only window); any thread then runs work on it and waits up to a deadline.
// A call that timed out is abandoned: when the UI thread reaches it later, the work is skipped.
#pragma once

#include <chrono>
#include <functional>

#include "platform/base/Types.h"

class UiThreadCall {
  public:
    // On the UI thread.
    UiThreadCall();
    ~UiThreadCall();
    UiThreadCall(const UiThreadCall&) = delete;
    UiThreadCall& operator=(const UiThreadCall&) = delete;

    // Runs work on the UI thread; true when it ran within the limit (work's own result is its business).
    bool Run(const std::function<void()>& work, std::chrono::milliseconds limit) const;

  private:
    HWND window = nullptr;
};
