// Scanners as an optional import source (SANE's test backend stands for the scanner): a page arrives as a
// JPEG in the destination folder and never replaces a file already there.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "import/device/DeviceImporter.h"
#include "import/manager/ImportManager.h"
#include "import/tests/device_test_util.h"
#include "platform/devices/tests/devices_test_fixtures.h"
#include "shell/popups/PreDispatch.h"
#include "tests/support/Commands.h"
#include "tests/support/Env.h"
#include "tests/support/Files.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using test_support::TempDir;

namespace {

// Dispatches messages that `consumed` leaves, until the transfer is done; false when it is not in time.
bool PumpUntilDone(device_test::TransferReceiver& receiver, const std::function<bool(MSG&)>& consumed) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    MSG msg;
    while (!receiver.done && std::chrono::steady_clock::now() < deadline) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!consumed(msg)) DispatchMessageA(&msg);
    }
    return receiver.done;
}

// Hands every message to the importer first, as the application's loops do.
bool PumpThroughImporter(CDeviceImporter& importer, device_test::TransferReceiver& receiver) {
    return PumpUntilDone(receiver, [&](MSG& msg) { return importer.ProcessTwainMessage(&msg) == S_OK; });
}

// Gives the importer a scanner agent and starts scanning SANE's test scanner into the folder.
HRESULT StartScanning(CDeviceImporter& importer, HWND window, const std::string& folder) {
    importer.CreateAgents(window);
    importer.SetScannerAgent(std::make_unique<CScannerAgent>());
    DeviceSource scanner;
    scanner.flags = kSourceScanner;
    scanner.deviceId = "test:0";
    return importer.StartTransfer(window, scanner, folder, 0);
}

}  // namespace

TEST(DeviceScannerTest, ScannersAreListedOnlyOnceAnAgentIsGiven) {
    device_test::SaneTestBackend backend;
    test_support::ScopedEnv noCameras("VISTRELLE_CAMERA_DIRS", "");
    test_support::ScopedEnv noDrives("VISTRELLE_DRIVES", "C=/nonexistent");
    CDeviceImporter importer;
    importer.CreateAgents(nullptr);
    EXPECT_EQ(importer.ModeFlags(), kModeCameras | kModeDrives);
    std::vector<DeviceSource> sources;
    importer.EnumSources(nullptr, &sources);
    EXPECT_TRUE(sources.empty());
    importer.SetScannerAgent(std::make_unique<CScannerAgent>());
    importer.EnumSources(nullptr, &sources);
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].flags, kSourceScanner);
    EXPECT_EQ(sources[0].deviceId, "test:0");
    EXPECT_EQ(sources[0].label, "Noname frontend-tester (Scanner)");
}

TEST(DeviceScannerTest, ScannedPageIsSavedBesideAnEarlierImage0) {
    if (!test_support::HaveProgram("djpeg")) VISTRELLE_FAIL_MISSING("djpeg (libjpeg-turbo-progs) is needed");
    device_test::SaneTestBackend backend;
    TempDir dest("dest");
    test_support::WriteFileText(dest / "Image0.jpg", "an earlier scan");
    test_support::ScopedFixedPitchScreen screen;
    device_test::TransferReceiver receiver;
    CDeviceImporter importer;
    ASSERT_EQ(StartScanning(importer, receiver.window, dest.Path()), S_OK);
    ASSERT_TRUE(PumpThroughImporter(importer, receiver));
    EXPECT_EQ(receiver.doneKind, kSourceScanner);
    ASSERT_EQ(receiver.files.size(), 1u);
    EXPECT_EQ(receiver.files[0].kind, static_cast<WPARAM>(kSourceScanner));
    EXPECT_EQ(receiver.files[0].record.path, dest / "Image0-1.jpg");
    EXPECT_EQ(test_support::ReadFileText(dest / "Image0.jpg"), "an earlier scan");
    // The page decodes as a 157 x 196 colour picture.
    const auto header = test_support::CommandOutput(
        "djpeg -pnm " + test_support::Quote(dest / "Image0-1.jpg") + " | head -c 15");
    EXPECT_EQ(header.substr(0, 11), "P6\n157 196\n");
}

// The import makes the application's loops hand every message to the application's importer (as the
// application object runs its observers before dispatching), so a scanner's pages arrive whatever window or
// modal loop the user is in.
TEST(DeviceScannerTest, ApplicationLoopsHandEveryMessageToTheImporter) {
    device_test::SaneTestBackend backend;
    TempDir dest("dest");
    test_support::ScopedFixedPitchScreen screen;
    device_test::TransferReceiver receiver;
    HandMessagesToDeviceImporter();
    CDeviceImporter& importer = TheDeviceImporter();
    ASSERT_EQ(StartScanning(importer, receiver.window, dest.Path()), S_OK);
    const bool done = PumpUntilDone(receiver, [](MSG& msg) { return RunPreDispatchObservers(msg); });
    importer.SetScannerAgent(nullptr);
    ASSERT_TRUE(done);
    EXPECT_EQ(receiver.doneKind, kSourceScanner);
    ASSERT_EQ(receiver.files.size(), 1u);
    EXPECT_EQ(receiver.files[0].record.path, dest / "Image0.jpg");
    EXPECT_TRUE(fs::exists(dest / "Image0.jpg"));
}
