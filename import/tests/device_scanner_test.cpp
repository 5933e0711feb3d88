// Scanners as an optional import source (SANE's test backend stands for the scanner): a page arrives as a
// JPEG in the destination folder and never replaces a file already there.
#include <gtest/gtest.h>

#include <filesystem>

#include "import/device/DeviceImporter.h"
#include "import/tests/device_test_util.h"
#include "platform/devices/tests/devices_test_fixtures.h"
#include "tests/support/Commands.h"
#include "tests/support/Env.h"
#include "tests/support/Files.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using test_support::TempDir;

namespace {

// Hands every message to the importer first, as the frame's PreTranslateMessage does.
bool PumpThroughImporter(CDeviceImporter& importer, device_test::TransferReceiver& receiver) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    MSG msg;
    while (!receiver.done && std::chrono::steady_clock::now() < deadline) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (importer.ProcessTwainMessage(&msg) != S_OK) DispatchMessageA(&msg);
    }
    return receiver.done;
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
    importer.CreateAgents(receiver.window);
    importer.SetScannerAgent(std::make_unique<CScannerAgent>());
    DeviceSource scanner;
    scanner.flags = kSourceScanner;
    scanner.deviceId = "test:0";
    ASSERT_EQ(importer.StartTransfer(receiver.window, scanner, dest.Path(), 0), S_OK);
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
