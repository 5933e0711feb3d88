#include "browse/web/UiThreadCall.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/ui/Messaging.h"
#include "platform/ui/WinUser.h"

namespace {

constexpr UINT kRunMessage = WM_APP + 0x155;
constexpr const char* kClassName = "VistrelleUiThreadCall";

struct Call {
    std::mutex lock;
    std::condition_variable changed;
    std::function<void()> work;  // cleared by the caller when it gives up
    bool done = false;
};

using CallHandle = std::shared_ptr<Call>;

LRESULT CALLBACK CallWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kRunMessage) {
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    const std::unique_ptr<CallHandle> handle = platform::ui::AdoptPayload<CallHandle>(lParam);
    Call& call = **handle;
    std::function<void()> work;
    {
        std::lock_guard guard(call.lock);
        work = std::move(call.work);
    }
    if (work) {
        work();
    }
    {
        std::lock_guard guard(call.lock);
        call.done = true;
    }
    call.changed.notify_all();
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
        DestroyWindow(window);
    }
}

bool UiThreadCall::Run(const std::function<void()>& work, std::chrono::milliseconds limit) const {
    auto call = std::make_shared<Call>();
    call->work = work;
    if (!platform::ui::PostOwned(window, kRunMessage, 0, std::make_unique<CallHandle>(call))) {
        return false;
    }
    std::unique_lock guard(call->lock);
    if (call->changed.wait_for(guard, limit, [&] { return call->done; })) {
        return true;
    }
    if (!call->work) {
        // The UI thread has taken the work and is running it: wait for it, the work reads our captures.
        call->changed.wait(guard, [&] { return call->done; });
        return true;
    }
    call->work = nullptr;
    return false;
}
