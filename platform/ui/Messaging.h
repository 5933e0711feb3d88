// Posting heap objects safely. A posted message may carry an object that belongs to the receiver: the layer
// keeps it with the message, hands it over when the message is dispatched to a live window (the handler
// takes it with AdoptPayload), and frees it when the message can never be delivered: the window is gone
// before or when the post is made, the window is destroyed with the message still queued, the thread's queue
// ends, or the message is taken off the queue and dropped without being dispatched.
#pragma once

#include <memory>

#include "platform/ui/WinUser.h"

namespace platform::ui {

using PayloadDeleter = void (*)(void*);

// Core of PostOwned: the object at lParam is freed with `deleter` when the message is undeliverable.
BOOL PostMessageOwning(HWND hwnd, UINT message, WPARAM wParam, void* object, PayloadDeleter deleter);
BOOL PostThreadMessageOwning(DWORD threadId, UINT message, WPARAM wParam, void* object,
                             PayloadDeleter deleter);

template <class T>
BOOL PostOwned(HWND hwnd, UINT message, WPARAM wParam, std::unique_ptr<T> object) {
    return PostMessageOwning(hwnd, message, wParam, object.release(),
                             [](void* p) { delete static_cast<T*>(p); });
}

template <class T>
BOOL PostThreadOwned(DWORD threadId, UINT message, WPARAM wParam, std::unique_ptr<T> object) {
    return PostThreadMessageOwning(threadId, message, wParam, object.release(),
                                   [](void* p) { delete static_cast<T*>(p); });
}

// The receiver's side: takes the object a dispatched message carried.
template <class T>
std::unique_ptr<T> AdoptPayload(LPARAM lParam) {
    return std::unique_ptr<T>(reinterpret_cast<T*>(lParam));
}

// Number of messages (posted, sent and waiting) in the calling thread's queue; for tests and diagnostics.
size_t PendingMessageCount();

}  // namespace platform::ui
