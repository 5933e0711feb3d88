// A card plugged in while the program runs reaches the frame's window as a forwarded device event naming its
// mount point; nothing is passed on while the frame is disabled. The mount table really changes (a tmpfs
// mounted in a temporary folder), the card itself comes from a made-up removable table.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "import/device/DeviceArrivalNotices.h"
#include "platform/devices/tests/devices_test_fixtures.h"
#include "platform/ui/Messaging.h"
#include "shell/app/SingleInstance.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/TempDir.h"

namespace {

std::vector<ForwardedCommand>& Received() {
    static std::vector<ForwardedCommand> received;
    return received;
}

LRESULT CALLBACK FrameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_FORWARD_COMMANDLINE && wParam == kForwardedDevice) {
        Received().push_back(*platform::ui::AdoptPayload<ForwardedCommand>(lParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Dispatches messages until `count` events arrived or the time is up.
void PumpForEvents(std::size_t count, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    MSG msg;
    while (Received().size() < count && std::chrono::steady_clock::now() < deadline) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
}

TEST(DeviceArrivalNotices, APluggedCardOpensTheDeviceImportWithItsMountPoint) {
    Received().clear();
    test_support::RegisterWhiteWindowClass("ArrivalFrame", FrameProcedure);
    const HWND frame =
        CreateWindowExA(0, "ArrivalFrame", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(frame);
    device_test::FakeCards cards;
    test_support::TempDir trigger("trigger"), card("card"), second("second");
    {
        auto watcher = WatchDeviceArrivals(frame, [](const std::string&) { return false; });
        ASSERT_TRUE(watcher->WatchesVolumes());
        cards.Add(card.Path(), false);
        {
            device_test::ScopedTmpfs tmpfs(trigger.Path());
            PumpForEvents(1, std::chrono::seconds(10));
        }
        ASSERT_EQ(Received().size(), 1u);
        EXPECT_EQ(Received()[0].device, card.Path());
        EXPECT_EQ(Received()[0].path, "");

        // A modal window is up: the next card is not offered.
        EnableWindow(frame, FALSE);
        cards.Add(second.Path(), false);
        {
            device_test::ScopedTmpfs tmpfs(trigger.Path());
            PumpForEvents(2, std::chrono::milliseconds(500));
        }
        EXPECT_EQ(Received().size(), 1u);
    }
    DestroyWindow(frame);
}

}  // namespace
