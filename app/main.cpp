// The program: the application object runs the start-up, the message loop and the teardown.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/FramePanes.h"
#include "frame/MainFrame.h"
#include "import/device/DeviceImporter.h"
#include "import/entry/ImportServices.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/base/StartupTrace.h"
#include "platform/ui/Backend.h"
#include "playback/VideoItem.h"
#include "shell/app/ExitSignals.h"
#include "shell/app/MyApp.h"

namespace {

// The application object whose main frame hosts the panes. Its media objects are the pictures and the
// players' video items.
class CVistrelleApp final : public CMyApp {
  public:
    CVistrelleApp() : CMyApp(MakeImportServices(), MediaObjectMaker(MakeVideoItem)) {}

  protected:
    bool CreateMainFrame() override { return CMyFrameWnd::CreateMainFrame(*this, BrowsePaneMakers()); }
};

// A display that is named but refuses the first connection (its server busy) is tried again for about three
// seconds before the program goes on without windows.
bool OpenDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool named = (x11 && *x11) || (wayland && *wayland);
    for (int attempt = 1;; ++attempt) {
        if (platform::ui::StartDisplayBackend()) return true;
        if (!named || attempt == 15) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

}  // namespace

int main(int argc, char** argv) {
    startup_trace::Mark("main");
    // First, so that every thread started later keeps the exit signals for the watcher.
    ExitSignals exitSignals;
    // A scanner's pages reach the device importer whatever window or modal loop the user is in.
    HandMessagesToDeviceImporter();
    CVistrelleApp app;
    app.SetCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    app.SetExitSignals(&exitSignals);
    if (OpenDisplay())
        platform::ui::ShowMessageBoxesOnDisplay();
    else
        std::fprintf(stderr, "vistrelle: no display could be opened; the program runs without windows\n");
    startup_trace::Mark("display-open");
    return AfxWinMain();
}
