// Hands work from a server thread to the user-interface thread. The UI thread makes the caller (a hidden
// message-only window); any thread then posts work to it and goes on: nothing waits for the UI thread, so a
// busy UI thread holds up only the work given to it. The work owns what it uses and answers by itself.
#pragma once

#include <functional>

#include "platform/base/Types.h"

class UiThreadCall {
  public:
    // On the UI thread.
    UiThreadCall();
    ~UiThreadCall();  // work still queued is dropped unrun
    UiThreadCall(const UiThreadCall&) = delete;
    UiThreadCall& operator=(const UiThreadCall&) = delete;

    // Queues work for the UI thread; false when it cannot be queued (the caller is gone).
    bool Post(std::function<void()> work) const;

  private:
    HWND window = nullptr;
};
