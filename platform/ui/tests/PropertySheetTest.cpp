// Property sheets: pages are made the first time they are shown, OK reaches every made page, Cancel leaves
// them, PSH_NOAPPLYNOW leaves the Apply button out, and a click on a tab switches pages.
#include "platform/ui/PropertySheet.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Headless.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace {

using uitest::UiTest;
namespace headless = platform::ui::headless;

// Serves the page templates by number; numbers above 13 have none, which the test of a missing
// template relies on.
std::optional<DialogTemplate> PageTemplates(UINT id) {
    DialogTemplate t;
    t.style = WS_CHILD;
    // Page 11 is the widest (300 by 160) and the others are the tallest (260 by 200), so a sheet
    // that fits them needs 300 by 200, the size of no single page.
    t.cx = id == 11 ? 300 : 260;
    t.cy = id == 11 ? 160 : 200;
    t.caption = id == 11 ? "General" : id == 12 ? "Import" : "Third";
    if (id > 13) return std::nullopt;
    DialogControl edit{"Edit", 2006, "", 10, 10, 100, 22};
    edit.style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP;
    t.controls = {edit};
    return t;
}

struct Log {
    std::vector<std::string> events;
};

// Writes each call the sheet makes on a page into a shared log as the page's title and a word,
// such as "General init", so a test can compare the order across pages.
class NotedPage : public CPropertyPage {
  public:
    NotedPage(UINT id, Log& log) : CPropertyPage(id), log_(log) {}
    BOOL OnInitDialog() override {
        log_.events.push_back(Title() + " init");
        return CPropertyPage::OnInitDialog();
    }
    BOOL OnSetActive() override {
        log_.events.push_back(Title() + " active");
        return TRUE;
    }
    BOOL OnKillActive() override {
        log_.events.push_back(Title() + " left");
        // FALSE refuses to let the page go. The "left" event is logged before that, so it appears
        // for a refused attempt too.
        return keep ? FALSE : TRUE;
    }
    void OnOK() override { log_.events.push_back(Title() + " ok"); }
    bool keep = false;

  private:
    // Only a reference: the log has to outlive the page.
    Log& log_;
};

// Runs the test's script from inside DoModal, while the dialog is being set up. The script can
// inspect and switch pages directly, but closes the sheet by posting a command.
class ScriptedSheet : public CPropertySheet {
  public:
    using CPropertySheet::CPropertySheet;
    BOOL OnInitDialog() override {
        if (script) script(*this);
        return TRUE;
    }
    std::function<void(ScriptedSheet&)> script;
};

// A sheet of the pages "General" (template 11) and "Import" (12).
struct SheetTest : UiTest {
    void SetUp() override {
        UiTest::SetUp();
        AfxSetDialogTemplateSource(PageTemplates);
        sheet.AddPage(&general);
        sheet.AddPage(&import);
    }
    void TearDown() override {
        // The template source is shared by the program, so it is cleared for the tests that
        // follow.
        AfxSetDialogTemplateSource(nullptr);
        UiTest::TearDown();
    }
    // The order of these members matters: the pages refer to the log, and the sheet is given the
    // pages' addresses. Destruction runs backwards, so the sheet goes first and the log last.
    Log log;
    NotedPage general{11, log};
    NotedPage import{12, log};
    ScriptedSheet sheet{"Options"};
};

TEST_F(SheetTest, PagesAreMadeWhenFirstShownAndOkReachesEveryMadePage) {
    NotedPage third(13, log);
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.AddPage(&third);
    sheet.script = [&](ScriptedSheet& s) {
        EXPECT_TRUE(general.m_hWnd);
        EXPECT_FALSE(import.m_hWnd) << "a page not shown yet has no window";
        EXPECT_FALSE(::GetDlgItem(s.m_hWnd, ID_APPLY_NOW)) << "PSH_NOAPPLYNOW leaves Apply out";
        EXPECT_TRUE(::GetDlgItem(s.m_hWnd, IDOK));
        EXPECT_TRUE(s.SetActivePage(1));
        EXPECT_TRUE(import.m_hWnd);
        // The page left behind is hidden, not destroyed. The style bit is read because
        // IsWindowVisible would also depend on whether the sheet itself is shown.
        EXPECT_FALSE(::GetWindowLongPtrA(general.m_hWnd, GWL_STYLE) & WS_VISIBLE);
        EXPECT_TRUE(::GetWindowLongPtrA(import.m_hWnd, GWL_STYLE) & WS_VISIBLE);
        // Posted, not sent, so that it waits in the queue until the setup is over and the modal
        // loop reads it.
        s.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    };
    EXPECT_EQ(sheet.DoModal(), IDOK);
    // Opening gives the first two events and the switch the next three. OK then asks only the
    // active page, Import, whether it may be left, and after that reaches the made pages in their
    // order.
    const std::vector<std::string> expected{"General init",  "General active", "General left", "Import init",
                                            "Import active", "Import left",    "General ok",   "Import ok"};
    EXPECT_EQ(log.events, expected) << "the third page was never made, so it is never told OK";
    EXPECT_FALSE(sheet.m_hWnd);
    EXPECT_FALSE(general.m_hWnd);
}

TEST_F(SheetTest, APageThatRefusesToBeLeftKeepsTheSheetOpen) {
    sheet.script = [&](ScriptedSheet& s) {
        general.keep = true;
        EXPECT_FALSE(s.SetActivePage(1));
        EXPECT_EQ(s.GetActiveIndex(), 0);
        s.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);  // refused: the page keeps the sheet
    };
    // Then the user presses Escape (a timer of another window stands in for the user).
    HWND user = Make(WS_POPUP, 0, 0, 10, 10);
    int escapes = 0;
    // Handles only the timer and leaves other messages alone. Killing the timer on its first tick
    // keeps the key press to a single one.
    Handle(user, [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_TIMER) return std::nullopt;
        KillTimer(h, 1);
        ++escapes;
        headless::PressKey(VK_ESCAPE);
        headless::ReleaseKey(VK_ESCAPE);
        return 0;
    });
    SetTimer(user, 1, 5, nullptr);
    // The clock is already past the 5 ms timer when DoModal starts, so the tick needs no further
    // advance, which nobody could make while DoModal blocks.
    clock->Advance(10);
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(escapes, 1);
    // The page is asked whether it may be left before any page hears OK, so a refusal means OnOK
    // is not called at all.
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "General ok"), 0);
}

TEST_F(SheetTest, AClickOnATabShowsItsPageAndTheSheetIsSizedForTheLargestPage) {
    sheet.script = [&](ScriptedSheet& s) {
        // The sheet has to be on screen for the click to hit it and for IsWindowVisible to be true
        // of its page.
        s.ShowWindow(SW_SHOW);
        RECT client;
        s.GetClientRect(&client);
        EXPECT_GE(client.right, 300) << "wide enough for the widest page";
        EXPECT_GE(client.bottom, 200) << "tall enough for the tallest page";
        EXPECT_TRUE(::GetDlgItem(s.m_hWnd, ID_APPLY_NOW)) << "Apply is there without PSH_NOAPPLYNOW";
        const RECT tab = s.TabRect(1);
        // The middle of the second tab, in the sheet's client coordinates; the click needs screen
        // coordinates.
        POINT p{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2};
        ::ClientToScreen(s.m_hWnd, &p);
        headless::Click(p.x, p.y);
        // Dispatches the click here, inside the script, since the modal loop has not begun to read
        // messages.
        UiTest::Pump();
        EXPECT_EQ(s.GetActiveIndex(), 1);
        EXPECT_TRUE(import.m_hWnd && ::IsWindowVisible(import.m_hWnd));
        // The tab row shows the pages' captions: the shown tab is painted in the window colour.
        const headless::Image shot = headless::CaptureWindow(s.m_hWnd);
        EXPECT_EQ(shot.At(tab.left + 3, tab.top + 6), GetSysColor(COLOR_WINDOW) & 0xFFFFFF);
        const RECT first = s.TabRect(0);
        EXPECT_EQ(shot.At(first.left + 3, first.top + 6), GetSysColor(COLOR_BTNFACE) & 0xFFFFFF);
        s.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    };
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

TEST_F(SheetTest, AMissingPageTemplateFailsTheSheet) {
    NotedPage missing(99, log);
    // This local sheet hides the fixture's, which already has two good pages. Its only page asks
    // for template 99, which does not exist; a sheet without pages fails in the same way.
    CPropertySheet sheet("Broken");
    sheet.AddPage(&missing);
    EXPECT_EQ(sheet.DoModal(), -1);
    CPropertySheet empty("Empty");
    EXPECT_EQ(empty.DoModal(), -1);
}

}  // namespace
