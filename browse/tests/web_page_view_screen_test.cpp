// The page view popup on screen: the real HTML view loads two pages from a local listener, the title line
// follows the page view's notices, back and forward follow the page's history, and a screenshot of the
// display shows the framed page. The page view is made while the popup is being created, before the popup is
// on screen, as every page view popup makes it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "browse/tests/page_view_test_util.h"
#include "browse/web/HtmlViewHost.h"
#include "browse/web/HttpListener.h"
#include "browse/web/PageViewWnd.h"
#include "browse/web/WebPageView.h"
#include "platform/ui/Backend.h"
#include "tests/support/Commands.h"
#include "tests/support/Pump.h"
#include "tests/support/Require.h"

namespace {

using webtest::TestPageViewWnd;

using test_support::PumpUntil;

bool PumpUntilTitle(const CPageViewWnd& popup, const std::string& title, int seconds) {
    return PumpUntil([&] { return popup.Title() == title; }, seconds);
}

bool ButtonEnabled(CWnd& popup, UINT id) {
    CWnd* button = popup.GetDlgItem(id);
    return button && button->IsWindowEnabled();
}

TEST(PageViewScreen, ShowsThePageAndFollowsItsTitleAndHistory) {
    if (!test_support::HaveDisplay() || !test_support::HaveProgram("import"))
        VISTRELLE_FAIL_MISSING("needs a display and ImageMagick");
    ASSERT_TRUE(platform::ui::StartDisplayBackend());
    SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
    HttpListener pages(
        [](const HttpRequestHead& head, std::string_view) {
            const std::string colour = head.target == "/first" ? "#ffd700" : "#1e90ff";
            return MakeContentReply("<html><body style='margin:0;background:" + colour + "'></body></html>",
                                    "text/html");
        },
        HttpListenerLimits{});
    const std::string base = "http://127.0.0.1:" + std::to_string(pages.Listen(0));
    pages.Serve();

    CWnd owner;
    owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE, CRect(20, 20, 900, 700),
                   nullptr, 0);
    const std::string shot = std::filesystem::current_path().string() + "/PageViewScreen.png";
    TestPageViewWnd popup;
    webtest::ActWhileUp(popup, [&](TestPageViewWnd& p) {
        p.PageView()->Navigate(base + "/first");
        EXPECT_TRUE(PumpUntilTitle(p, base + "/first", 20)) << p.Title();
        p.PageView()->Navigate(base + "/second");
        EXPECT_TRUE(PumpUntilTitle(p, base + "/second", 20)) << p.Title();
        EXPECT_TRUE(PumpUntil([&] { return ButtonEnabled(p, CPageViewWnd::kBack); }, 10));
        EXPECT_FALSE(ButtonEnabled(p, CPageViewWnd::kForward));
        p.SendMessage(WM_COMMAND, CPageViewWnd::kBack);
        EXPECT_TRUE(PumpUntilTitle(p, base + "/first", 20)) << p.Title();
        EXPECT_TRUE(PumpUntil([&] { return ButtonEnabled(p, CPageViewWnd::kForward); }, 10));
        EXPECT_FALSE(ButtonEnabled(p, CPageViewWnd::kBack));
        // The first page has loaded again, and the display shows what was drawn.
        EXPECT_TRUE(PumpUntil(
            [&] {
                return p.PageView()->Host()->View().Evaluate("document.readyState",
                                                             std::chrono::seconds(5)) ==
                       std::optional<std::string>("\"complete\"");
            },
            20));
        test_support::DispatchAndPresent();
        test_support::CommandOutput("import -window root " + shot);
        // Dragged by its title bar, the popup follows the pointer. The program takes the pointer's events in
        // their order, so the steps need no pauses.
        test_support::RunQuiet(
            "(xdotool mousemove --sync 360 64 mousedown 1 mousemove --sync 410 104 "
            "mousemove --sync 460 144 mouseup 1) &");
        EXPECT_TRUE(PumpUntil(
            [&] {
                CRect r;
                p.GetWindowRect(&r);
                return r.TopLeft() == CPoint(160, 130);
            },
            10));
        p.SendMessage(WM_COMMAND, CPageViewWnd::kClose);
    });
    EXPECT_EQ(popup.DoModal(&owner, 60, 50, -1, -1, FALSE), 2);
    webtest::StopActing();
    owner.DestroyWindow();
    SetSkinFolder("");
    pages.Stop();

    // The first page's yellow fills the page rectangle of the popup.
    const CRect page = popup.PageRect();
    const std::string colour = test_support::CommandOutput(
        "convert " + shot + " -crop 1x1+" + std::to_string(60 + page.CenterPoint().x) + "+" +
        std::to_string(50 + page.CenterPoint().y) + " -format '%[hex:u.p{0,0}]' info:");
    EXPECT_EQ(colour, "FFD700") << "see " << shot;
}

}  // namespace
