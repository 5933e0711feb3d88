// The update windows on the display (Xvfb under ctest): the check window while the service answers, then the
// patch window while the updater runs; screenshots of both stay in the build folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/base/MessageBox.h"
#include "platform/ui/Backend.h"
#include "shell/skin/SkinImage.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Require.h"
#include "update/UpdateController.h"
#include "update/tests/UpdateFrameStandIn.h"
#include "update/tests/UpdateTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace update_test;

// The colour of a pixel of a picture file as ImageMagick gives it.
std::string PixelOf(const std::string& picture, int x, int y) {
    return test_support::CommandOutput(test_support::MagickProgram("convert") + " " + Quote(picture) +
                                       " -format '%[pixel:p{" + std::to_string(x) + "," + std::to_string(y) +
                                       "}]' info:-");
}

TEST(UpdateWindowsScreen, CheckWindowThenPatchWindowAreShownOverTheFrame) {
    if (!test_support::HaveDisplay() || !test_support::HaveMagick("import"))
        VISTRELLE_FAIL_MISSING("needs a display and ImageMagick");
    UpdateStub stub;
    ASSERT_TRUE(stub.Ready()) << "openssl and python3 are needed for the HTTPS stub";
    test_support::TempDir dir("update-screen");
    SignedPackage package(dir);
    ASSERT_TRUE(package.Ready());
    stub.SetRoutes(package.Routes(
        R"("x-amz-meta-version: 1.3.0.0", "x-amz-meta-flag: 1", "x-amz-meta-desc: Faster$$Safer")",
        R"(, "delay": 2)"));
    ASSERT_TRUE(platform::ui::StartDisplayBackend());
    SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
    CUpdateFrameStandIn frame;
    frame.CreateEx(0, AfxRegisterWndClass(0), "Vistrelle", WS_POPUP | WS_VISIBLE, CRect(100, 100, 900, 700),
                   nullptr, 0);
    frame.SetTimer(1, 100);

    const std::string program = dir / "program";
    fs::create_directories(program);
    fs::create_directories(dir / "library");
    UpdateSettings settings;
    settings.endpoint = stub.Endpoint("/spawn.tar");
    settings.mainIni = dir / "Main.ini";
    settings.patch.downloadFolder = dir / "library/.update";
    settings.patch.publicKeyPath = package.PublicKey();
    settings.patch.notifySocket = dir / "instance.sock";
    settings.patch.programFolder = program;
    int closeRequests = 0;
    settings.patch.closeForUpdate = [&] { ++closeRequests; };
    CUpdateController controller(frame, settings);

    const std::string checkShot = std::filesystem::current_path().string() + "/UpdateCheckWindowScreen.png";
    const std::string patchShot = std::filesystem::current_path().string() + "/UpdatePatchWindowScreen.png";
    int ticks = 0;
    bool patchTaken = false;
    frame.onTick = [&] {
        ++ticks;
        if (ticks == 8) test_support::CheckedMagick("import", "-window root " + Quote(checkShot));
        if (!patchTaken && fs::exists(program + "/args.out")) {
            patchTaken = true;
            test_support::CheckedMagick("import", "-window root " + Quote(patchShot));
            controller.OnUpdaterNotify(kUpdaterCloseProgram);
        }
    };
    std::string asked;
    controller.RunManualCheck(1'800'000'000, [&](const std::string& question) {
        asked = question;
        return true;
    });
    EXPECT_FALSE(asked.empty());
    EXPECT_TRUE(patchTaken);
    EXPECT_EQ(closeRequests, 1);
    // The windows are centred on the frame: the check window (260 wide) and the patch window (400 wide),
    // each with its dark title strip over the grey body.
    EXPECT_EQ(PixelOf(checkShot, 500, 360), "srgb(38,43,56)");
    EXPECT_EQ(PixelOf(checkShot, 380, 420), "srgb(232,232,232)");
    EXPECT_EQ(PixelOf(patchShot, 690, 360), "srgb(38,43,56)");
    frame.DestroyWindow();
    SetSkinFolder("");
}

}  // namespace
