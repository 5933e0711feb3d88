// The program: the application object runs the start-up, the message loop and the teardown.
#include <cstdio>
#include <string>
#include <vector>

#include "app/FramePanes.h"
#include "browse/web/ContactPageWnd.h"
#include "import/manager/ImportManager.h"
#include "platform/ui/Backend.h"
#include "playback/VideoItem.h"
#include "shell/app/ExitSignals.h"
#include "shell/app/MyApp.h"
#include "shell/frame/MainFrame.h"

namespace {

// The application object whose main frame hosts the panes.
class CVistrelleApp final : public CMyApp {
  protected:
    bool CreateMainFrame() override { return CMyFrameWnd::CreateMainFrame(*this, BrowsePaneMakers()); }
};

}  // namespace

int main(int argc, char** argv) {
    // First, so that every thread started later keeps the exit signals for the watcher.
    ExitSignals exitSignals;
    // Videos become media objects of the players before any import.
    RegisterVideoItems();
    RegisterImportServices();
    // The invite dialog opens web mail contact pages on the invitation site.
    RegisterContactPages();
    CVistrelleApp app;
    app.SetCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    app.SetExitSignals(&exitSignals);
    if (platform::ui::StartDisplayBackend())
        platform::ui::ShowMessageBoxesOnDisplay();
    else
        std::fprintf(stderr, "vistrelle: no display could be opened; the program runs without windows\n");
    return AfxWinMain();
}
