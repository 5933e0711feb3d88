// A card plugged in while the program runs reaches the frame's window as a forwarded device event naming its
// mount point; nothing is passed on while the frame is disabled. The mount table really changes (a tmpfs
// mounted in a temporary folder), the card itself comes from a made-up removable table.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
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

// The frame's stand-in, with nothing received yet.
HWND MakeFrame() {
    Received().clear();
    test_support::RegisterWhiteWindowClass("ArrivalFrame", FrameProcedure);
    return CreateWindowExA(0, "ArrivalFrame", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

TEST(DeviceArrivalNotices, APluggedCardOpensTheDeviceImportWithItsMountPoint) {
    const HWND frame = MakeFrame();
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

// A card that goes is told to the device importer's side, even while the frame is disabled (an import runs).
TEST(DeviceArrivalNotices, ACardThatGoesIsToldToTheImporter) {
    const HWND frame = MakeFrame();
    ASSERT_TRUE(frame);
    device_test::FakeCards cards;
    test_support::TempDir trigger("trigger"), card("card");
    cards.Add(card.Path(), false);
    std::mutex lock;
    std::vector<std::string> gone;
    {
        auto watcher = WatchDeviceArrivals(
            frame, [](const std::string&) { return false; },
            [&](const std::string& name) {
                const std::lock_guard hold(lock);
                gone.push_back(name);
            });
        ASSERT_TRUE(watcher->WatchesVolumes());
        EnableWindow(frame, FALSE);
        cards.Remove(card.Path());
        {
            device_test::ScopedTmpfs tmpfs(trigger.Path());
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (std::chrono::steady_clock::now() < deadline) {
                {
                    const std::lock_guard hold(lock);
                    if (!gone.empty()) break;
                }
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            }
        }
    }
    EXPECT_EQ(gone, std::vector<std::string>{card.Path()});
    EXPECT_TRUE(Received().empty());
    DestroyWindow(frame);
}

}  // namespace
