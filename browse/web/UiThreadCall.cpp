/*
 * Runs posted functions on the thread that made the window, when that thread dispatches its
 * messages. Post moves the function to the heap and sends its pointer as the message's lParam, and
 * the window procedure takes it back and runs it.
 */
#include "browse/web/UiThreadCall.h"

#include <memory>

#include "platform/ui/Messaging.h"
#include "platform/ui/WinUser.h"

namespace {

constexpr UINT kRunMessage = WM_APP + 0x155;
constexpr const char* kClassName = "VistrelleUiThreadCall";

using Work = std::function<void()>;

LRESULT CALLBACK CallWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kRunMessage) {
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    // Owned from here on, so the work is freed after it has run; an empty function is skipped.
    const std::unique_ptr<Work> work = platform::ui::AdoptPayload<Work>(lParam);
    if (work && *work) {
        (*work)();
    }
    return 0;
}

void RegisterCallClass() {
    WNDCLASSA wc{};
    if (GetClassInfoA(nullptr, kClassName, &wc)) {
        return;
    }
    wc.lpfnWndProc = &CallWindowProc;
    wc.lpszClassName = kClassName;
    RegisterClassA(&wc);
}

}  // namespace

UiThreadCall::UiThreadCall() {
    RegisterCallClass();
    window = CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

UiThreadCall::~UiThreadCall() {
    if (window) {
        // Windows lets only the thread that created a window destroy it.
        DestroyWindow(window);
    }
}

bool UiThreadCall::Post(std::function<void()> work) const {
    return window && platform::ui::PostOwned(window, kRunMessage, 0, std::make_unique<Work>(std::move(work)));
}
