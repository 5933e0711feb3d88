// The HTML view on screen follows the window it covers as the window layer has it: a page whose host is
// hidden through an ancestor leaves the screen and comes back with it, and a host moved into a popup that is
// not on screen yet shows its page in that popup once the popup shows, not over the window it came from.
// The display is read back with ImageMagick; the screenshots stay in the working folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "browse/web/HtmlViewHost.h"
#include "browse/web/HttpListener.h"
#include "browse/web/HttpReply.h"
#include "platform/ui/Backend.h"
#include "tests/support/Commands.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/Pump.h"
#include "tests/support/Require.h"

namespace {

constexpr char kPageColour[] = "FF8C00";

using test_support::PumpUntil;

// The colour of a screen point as "RRGGBB", from a screenshot kept under `name`.
std::string ScreenColour(const std::string& name, POINT at) {
    platform::ui::FlushDisplay();
    const std::string shot = std::filesystem::current_path().string() + "/" + name + ".png";
    test_support::CommandOutput("import -window root " + shot);
    return test_support::CommandOutput("convert " + shot + " -crop 1x1+" + std::to_string(at.x) + "+" +
                                       std::to_string(at.y) + " -format '%[hex:u.p{0,0}]' info:");
}

// Pumps until the screen point shows (or stops showing) the page's colour.
bool PageShownAt(const std::string& name, POINT at, bool shown) {
    return PumpUntil([&] { return (ScreenColour(name, at) == kPageColour) == shown; }, 15);
}

POINT CentreOnScreen(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class HtmlViewScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test_support::HaveDisplay() || !test_support::HaveProgram("import"))
            VISTRELLE_FAIL_MISSING("needs a display and ImageMagick");
        ASSERT_TRUE(platform::ui::StartDisplayBackend());
        test_support::RegisterWhiteWindowClass("HtmlViewScreen");
        frame = CreateWindowExA(0, "HtmlViewScreen", "HtmlViewScreen frame", WS_POPUP | WS_VISIBLE, 40, 40,
                                600, 400, nullptr, nullptr, nullptr, nullptr);
        pane = CreateWindowExA(0, "HtmlViewScreen", "", WS_CHILD | WS_VISIBLE, 50, 50, 400, 300, frame,
                               nullptr, nullptr, nullptr);
        host = CreateWindowExA(0, "HtmlViewScreen", "", WS_CHILD | WS_VISIBLE, 20, 20, 300, 200, pane,
                               nullptr, nullptr, nullptr);
        ASSERT_TRUE(frame && pane && host);
        const unsigned short port = pages.Listen(0);
        ASSERT_NE(port, 0);
        pages.Serve();
        url = "http://127.0.0.1:" + std::to_string(port) + "/";
    }
    void TearDown() override {
        pages.Stop();
        for (HWND w : {popup, frame})
            if (w) DestroyWindow(w);
        test_support::DispatchAndPresent();
    }

    HttpListener pages{[](const HttpRequestHead&, std::string_view) {
                           return MakeContentReply(std::string("<html><body style='margin:0;background:#") +
                                                       kPageColour + "'></body></html>",
                                                   "text/html");
                       },
                       HttpListenerLimits{}};
    std::string url;
    HWND frame = nullptr, pane = nullptr, host = nullptr, popup = nullptr;
};

TEST_F(HtmlViewScreen, ThePageFollowsItsHostThroughHiddenAncestorsAndIntoAPopup) {
    HtmlViewHost view(host, host);
    view.Navigate(url);
    ASSERT_TRUE(PumpUntil([&] { return view.IsLoaded(); }, 30));
    const POINT inFrame = CentreOnScreen(host);
    ASSERT_TRUE(PageShownAt("HtmlViewScreen-shown", inFrame, true));

    // The pane between the frame and the host hides: the page goes with it, and comes back with it.
    ShowWindow(pane, SW_HIDE);
    EXPECT_TRUE(PageShownAt("HtmlViewScreen-pane-hidden", inFrame, false))
        << "the page stayed over the frame";
    ShowWindow(pane, SW_SHOW);
    EXPECT_TRUE(PageShownAt("HtmlViewScreen-pane-shown", inFrame, true));

    // The host is lent to a popup made but not shown yet (as a popup borrows the map while it is created).
    popup = CreateWindowExA(0, "HtmlViewScreen", "HtmlViewScreen popup", WS_POPUP, 700, 120, 340, 240,
                            nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(popup, nullptr);
    SetParent(host, popup);
    SetWindowPos(host, nullptr, 0, 0, 340, 240, SWP_NOZORDER | SWP_NOACTIVATE);
    view.UpdatePlacement();
    EXPECT_TRUE(PageShownAt("HtmlViewScreen-lent", inFrame, false)) << "the page stayed over the frame";
    ShowWindow(popup, SW_SHOWNA);
    EXPECT_TRUE(PageShownAt("HtmlViewScreen-popup", CentreOnScreen(popup), true))
        << "the popup shows no page";
    EXPECT_NE(ScreenColour("HtmlViewScreen-popup", inFrame), kPageColour);
}

}  // namespace
