// A window that collects what device transfers post to the import window, for the device tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "import/device/DeviceImportMessages.h"
#include "platform/ui/Messaging.h"
#include "platform/ui/WinUser.h"
#include "tests/support/HeadlessScreen.h"

namespace device_test {

// One WM_IMPORT_DEVICE_FILE: the source kind from wParam and a copy of the record, which outlives
// the adopted payload.
struct ReceivedFile {
    WPARAM kind;
    DeviceFileRecord record;
};

// Only one receiver can be in use at a time, since the window procedure finds it through one
// static pointer and a second would take over its messages.
class TransferReceiver {
  public:
    TransferReceiver() {
        // Set before the window is created, so Procedure can find the receiver from the first
        // message on.
        Instance() = this;
        test_support::RegisterWhiteWindowClass("DeviceTransferReceiver", Procedure);
        window = CreateWindowExA(0, "DeviceTransferReceiver", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
    }
    ~TransferReceiver() {
        // A test may have destroyed the window already, so the handle is checked first.
        if (IsWindow(window)) DestroyWindow(window);
        Instance() = nullptr;
    }
    // A copy would destroy the same window a second time and clear the shared pointer.
    TransferReceiver(const TransferReceiver&) = delete;
    TransferReceiver& operator=(const TransferReceiver&) = delete;

    // Dispatches messages until WM_IMPORT_DEVICE_DONE arrives; false when it does not within the time.
    bool PumpUntilDone(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        MSG msg;
        // done is never reset here, so after one finished transfer a further call returns true at
        // once.
        while (!done && std::chrono::steady_clock::now() < deadline) {
            // The 5 ms limit lets the loop check the deadline when no message comes.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
        }
        return done;
    }

    HWND window = nullptr;
    std::vector<ReceivedFile> files;
    std::vector<SkippedFile> sourcesGone;  // WM_IMPORT_STATUS kImportStatusSourceGone
    bool done = false;
    WPARAM doneCount = 0;
    LPARAM doneKind = 0;

  private:
    static TransferReceiver*& Instance() {
        static TransferReceiver* instance = nullptr;
        return instance;
    }
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        TransferReceiver* self = Instance();
        if (self && message == WM_IMPORT_DEVICE_FILE) {
            // Records are appended as they arrive, so tests can check the order of the copies.
            self->files.push_back({wParam, *platform::ui::AdoptPayload<DeviceFileRecord>(lParam)});
            return 0;
        }
        if (self && message == WM_IMPORT_STATUS) {
            if (auto status = platform::ui::AdoptPayload<SkippedFile>(lParam);
                status && wParam == kImportStatusSourceGone)
                self->sourcesGone.push_back(*status);
            return 0;
        }
        if (self && message == WM_IMPORT_DEVICE_DONE) {
            self->done = true;
            // For this message wParam and lParam are plain numbers, the count and the source kind,
            // so there is no payload to adopt.
            self->doneCount = wParam;
            self->doneKind = lParam;
            return 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
};

}  // namespace device_test
