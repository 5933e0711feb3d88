// Inviting friends from a web mail contact page on screen: the invite dialog's Gmail button opens the contact
// page of a local invitation site in the real HTML view; its sign-in page stays up until the user goes on
// to the list page, whose getFriendList and getOwnerName fill the friend list with check boxes; one friend
// ticked with the pointer and OK send exactly that address to the fake account server. A page with too
// short a list tells "No friend found." and closes. Screenshots of the contact page and the friend list
// stay in the build folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "browse/web/ContactPageWnd.h"
#include "browse/web/HttpListener.h"
#include "cloud/tests/AccountServerSetup.h"
#include "cloud_ui/FriendListDlg.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/ui/Backend.h"
#include "shell/skin/SkinContainer.h"
#include "tests/support/Commands.h"
#include "tests/support/Env.h"
#include "tests/support/Pump.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace {

using cloud::ui::CFriendListDlg;
using cloud::ui::CInviteDlg;
using Clock = std::chrono::steady_clock;

// The link covers the whole page, so a click at the page's centre is sure to follow it to the list
// page. There is no getFriendList here, which is what keeps the contact page open at this step.
constexpr const char* kSignInPage =
    "<html><head><title>Sign in</title></head><body style='margin:0'>"
    "<a id='go' href='/gmailinvite/list.php' style='display:block;position:fixed;left:0;top:0;right:0;"
    "bottom:0;background:#b0e0e6;font:28px sans-serif;padding:40px'>Sign in and show my contacts</a>"
    "</body></html>";
// Names and addresses alternate between '|#|' marks: Bob, then Ann, then an entry whose name is
// empty. That order lets the test see both the sorting and what is shown for a missing name.
constexpr const char* kListPage =
    "<html><head><title>Contacts</title><script>"
    "function getFriendList() { return '|#|Bob|#|bob@example.com|#|Ann|#|ann@example.com|#||#|"
    "nameless@example.com|#|'; }"
    "function getOwnerName() { return 'Zo\\u00eb Owner'; }"
    "</script></head><body style='background:#ffe4b5'><h1>Your contacts</h1></body></html>";
// One separator and no entry: getFriendList exists but yields no friend. The sign-in page is the
// other case, lacking the function altogether, and is left open.
constexpr const char* kEmptyListPage =
    "<html><head><script>function getFriendList() { return '|#|'; }</script></head><body></body></html>";

// Stages run one after another from a timer while the dialogs are up, each until it says it is done; a
// stage that does not finish in time fails the test and closes whatever is up.
struct Stages {
    std::vector<std::pair<const char*, std::function<bool()>>> list;
    std::size_t next = 0;
    Clock::time_point started = Clock::now();
    bool timedOut = false;
};
// The timer callback gets no pointer of its own, so RunStage finds its stages here. It points to a
// local of the running test and is null outside RunInvite.
Stages* gStages = nullptr;

std::string ShotPath(const char* name) {
    return std::filesystem::current_path().string() + "/" + name;
}

void Click(const POINT& at) {
    test_support::RunQuiet("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) +
                           " click 1");
}

POINT CentreOf(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// TRUE goes on to the next window and FALSE ends the enumeration. A handle without a permanent
// CWnd gives null, which the dynamic_cast passes over just as it does windows of other classes.
BOOL CALLBACK FindContactPage(HWND window, LPARAM found) {
    auto* page = dynamic_cast<CContactPageWnd*>(CWnd::FromHandlePermanent(window));
    if (!page || !page->IsWindowVisible()) return TRUE;
    *reinterpret_cast<CContactPageWnd**>(found) = page;
    return FALSE;
}

CContactPageWnd* ShownContactPage() {
    CContactPageWnd* page = nullptr;
    ::EnumWindows(FindContactPage, reinterpret_cast<LPARAM>(&page));
    return page;
}

// The messages are posted, not sent, so the timer callback can return before the windows act on
// them. A window that is not up is skipped.
void CloseEverything() {
    if (CContactPageWnd* page = ShownContactPage()) page->PostMessage(WM_COMMAND, CPageViewWnd::kClose);
    if (HWND list = ::FindWindowA(nullptr, "Choose friends to invite"))
        ::PostMessageA(list, WM_COMMAND, IDCANCEL, 0);
    if (HWND invite = ::FindWindowA(nullptr, "Invite friends"))
        ::PostMessageA(invite, WM_COMMAND, IDCANCEL, 0);
}

void CALLBACK RunStage(HWND, UINT, UINT_PTR timer, DWORD) {
    Stages* stages = gStages;
    // The timer outlives the dialog's modal loop, so it is ended here: on the tick after the last
    // stage or a timeout, or once gStages is null.
    if (!stages || stages->next >= stages->list.size()) {
        KillTimer(nullptr, timer);
        return;
    }
    if (Clock::now() - stages->started > std::chrono::seconds(40)) {
        ADD_FAILURE() << "stage " << stages->list[stages->next].first << " did not finish";
        stages->timedOut = true;
        // Moving past the end keeps further stages from running against windows that are closing,
        // and makes the next tick kill the timer.
        stages->next = stages->list.size();
        CloseEverything();
        return;
    }
    // A false answer leaves `next` alone, so the same function runs again on a later tick and must
    // bear being repeated. After a true one the next stage gets a full 40 seconds of its own.
    if (stages->list[stages->next].second()) {
        ++stages->next;
        stages->started = Clock::now();
    }
}

// Waits `ms` from the first time it is asked.
std::function<bool()> Wait(int ms) {
    // The stage list copies its functions, so the copies share one start time through the pointer.
    // It stays empty until the first call because the list is built long before the pause is
    // reached: Wait(800) counts from its first tick.
    auto since = std::make_shared<std::optional<Clock::time_point>>();
    return [since, ms] {
        if (!*since) *since = Clock::now();
        return Clock::now() - **since > std::chrono::milliseconds(ms);
    };
}

class InviteFriendsScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test_support::HaveDisplay() || !test_support::HaveProgram("import") ||
            !test_support::HaveProgram("xdotool"))
            VISTRELLE_FAIL_MISSING("needs a display, ImageMagick and xdotool");
        ASSERT_TRUE(platform::ui::StartDisplayBackend());
        module_ = LoadLibraryA("enRES");
        ASSERT_TRUE(module_) << "no enRES in " << VISTRELLE_BUILT_PROGRAM_DIR;
        AfxSetResourceHandle(module_);
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        ASSERT_TRUE(server_.Started()) << server_.Error();
        server_.SetReply(cloud::kInviteScript, "0");
        setup_ = std::make_unique<cloud::testing::FakeAccountServerSetup>(server_, dir_.Path());
        // Records the text and answers at once, so a message box cannot hold up the modal loop.
        // The lambda captures `this`, so TearDown has to put the previous handler back before the
        // fixture goes.
        previousBox_ = platform::SetMessageBoxHandler([this](HWND, const char* text, const char*, UINT) {
            boxes_.push_back(text);
            return IDOK;
        });
        // Port 0 lets the system pick a free port, so the site's address can be put together only
        // after Listen.
        site_ = "http://127.0.0.1:" + std::to_string(pages_.Listen(0));
        pages_.Serve();
        owner_.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1200, 900),
                        nullptr, 0);
    }
    void TearDown() override {
        // gtest runs TearDown even after a failed assertion in SetUp, hence the checks on the
        // window and the module. The resource handle is cleared before FreeLibrary so that it does
        // not name an unloaded module.
        gStages = nullptr;
        if (owner_.GetSafeHwnd()) owner_.DestroyWindow();
        pages_.Stop();
        platform::SetMessageBoxHandler(previousBox_);
        setup_.reset();
        SetSkinFolder("");
        AfxSetResourceHandle(nullptr);
        if (module_) FreeLibrary(module_);
    }

    // DoModal blocks until the dialog ends, so the timer is started first and drives the stages
    // from inside the message loops. The system chooses the timer's id and hands it to RunStage,
    // which needs it to stop the timer. `stages` must live until this returns.
    INT_PTR RunInvite(Stages& stages) {
        CInviteDlg dialog(&owner_, setup_->Client(), dir_ / "Option.ini",
                          [this](CWnd* owner, int command) { return RunContactPage(owner, command, site_); });
        gStages = &stages;
        SetTimer(nullptr, 0, 100, RunStage);
        const INT_PTR ended = dialog.DoModal();
        gStages = nullptr;
        return ended;
    }

    // The invite dialog is up: its Gmail button is clicked with the pointer.
    std::pair<const char*, std::function<bool()>> ClickGmail() {
        // Clicked once the dialog has been up a while (mapped on the display), again every two seconds
        // until the contact page shows.
        auto shown = std::make_shared<std::optional<Clock::time_point>>();
        auto clicked = std::make_shared<std::optional<Clock::time_point>>();
        return {"invite dialog", [this, shown, clicked] {
                    // A page without friends can open and close between two ticks and never be
                    // seen here; the message it leaves in boxes_ then shows that the click worked.
                    if (ShownContactPage() || !boxes_.empty()) return true;  // up, or come and gone
                    HWND invite = ::FindWindowA(nullptr, "Invite friends");
                    if (!invite || !::IsWindowVisible(invite)) return false;
                    const auto now = Clock::now();
                    if (!*shown) *shown = now;
                    if (now - **shown < std::chrono::milliseconds(700)) return false;
                    // The effect of a click is looked for on a later tick, so the stage does not
                    // finish here. The two-second gap gives the page time to appear before another
                    // click.
                    if (!*clicked || now - **clicked > std::chrono::seconds(2)) {
                        Click(CentreOf(::GetDlgItem(invite, CInviteDlg::kGmailContacts)));
                        *clicked = now;
                    }
                    return false;
                }};
    }

    // An empty result means an unknown path, which the listener answers with "missing". emptyList_
    // is read at each request, so a test may still set it after SetUp.
    std::string PageFor(const std::string& target) {
        if (target == "/gmailinvite/index.php") return emptyList_ ? kEmptyListPage : kSignInPage;
        if (target == "/gmailinvite/list.php") return kListPage;
        return {};
    }

    test_support::ScopedEnv program_{"VISTRELLE_PROGRAM_DIR", std::string(VISTRELLE_BUILT_PROGRAM_DIR)};
    test_support::TempDir dir_{"invite-friends-screen"};
    HMODULE module_ = nullptr;
    cloud::testing::FakeAccountServer server_;
    std::unique_ptr<cloud::testing::FakeAccountServerSetup> setup_;
    bool emptyList_ = false;
    std::vector<std::string> requested_;
    // Declared after emptyList_ and requested_, which its handler uses, so it is destroyed before
    // them.
    HttpListener pages_{[this](const HttpRequestHead& head, std::string_view) {
                            requested_.push_back(head.target);
                            const std::string page = PageFor(head.target);
                            return page.empty() ? MakeContentReply("missing", "text/plain")
                                                : MakeContentReply(page, "text/html");
                        },
                        HttpListenerLimits{}};
    std::string site_;
    CWnd owner_;
    std::vector<std::string> boxes_;
    platform::MessageBoxHandler previousBox_;
};

TEST_F(InviteFriendsScreen, OneTickedFriendOfTheContactPageIsInvited) {
    CContactPageWnd* page = nullptr;
    std::vector<std::string> rows;
    std::string name;
    Stages stages;
    stages.list = {
        ClickGmail(),
        {"sign-in page",
         [&] {
             page = ShownContactPage();
             return page && page->Title() == "Sign in";  // the document's title
         }},
        {"pause", Wait(800)},
        {"contact page shot",
         [&] {
             test_support::CommandOutput("import -window root " + ShotPath("InviteContactPageScreen.png"));
             EXPECT_TRUE(ShownContactPage()) << "the sign-in page has no friend list and stays up";
             // PageRect is added to the window's corner to get the screen coordinates that Click
             // takes.
             const CRect pageRect = page->PageRect();
             RECT window{};
             page->GetWindowRect(&window);
             Click(POINT{window.left + pageRect.CenterPoint().x, window.top + pageRect.CenterPoint().y});
             return true;
         }},
        {"friend list",
         [&] {
             HWND list = ::FindWindowA(nullptr, "Choose friends to invite");
             return list && ::IsWindowVisible(list);
         }},
        {"pause", Wait(600)},
        {"tick Bob",
         [&] {
             HWND dialog = ::FindWindowA(nullptr, "Choose friends to invite");
             auto* friends = dynamic_cast<CFriendListDlg*>(CWnd::FromHandlePermanent(dialog));
             // Nothing is recorded until the dialog is found, so a retry cannot add the rows
             // twice.
             if (!friends) return false;
             CListCtrl& list = friends->List();
             int bob = -1;
             for (int i = 0; i < list.GetItemCount(); ++i) {
                 rows.push_back(list.GetItemText(i, 0) + "=" + list.GetItemText(i, 1));
                 if (list.GetItemText(i, 0) == "Bob") bob = i;
             }
             char text[128] = {};
             ::GetWindowTextA(::GetDlgItem(dialog, CFriendListDlg::kNameBox), text, sizeof text);
             name = text;
             RECT row{};
             EXPECT_TRUE(list.GetItemRect(bob, &row));
             // Nine pixels in from the row's left edge is where the check box is hit, at half the
             // row's height: a row from 20 to 40 gives 30. The point is in the list's client
             // coordinates and must be converted before Click.
             POINT box{row.left + 9, (row.top + row.bottom) / 2};
             ::ClientToScreen(list.m_hWnd, &box);
             Click(box);
             return true;
         }},
        {"Bob ticked",
         [&] {
             HWND dialog = ::FindWindowA(nullptr, "Choose friends to invite");
             auto* friends = dynamic_cast<CFriendListDlg*>(CWnd::FromHandlePermanent(dialog));
             // Bob is row 1 because Ann sorts to row 0. Waiting for the check mark makes sure OK
             // is not pressed before the tick has been handled.
             return friends && friends->List().GetCheck(1);
         }},
        {"pause", Wait(400)},
        {"friend list shot and OK",
         [&] {
             test_support::CommandOutput("import -window root " + ShotPath("InviteFriendListScreen.png"));
             Click(CentreOf(::GetDlgItem(::FindWindowA(nullptr, "Choose friends to invite"), IDOK)));
             return true;
         }},
    };
    EXPECT_EQ(RunInvite(stages), IDOK);
    EXPECT_FALSE(stages.timedOut);
    // The rows are ordered by name although the page gives Bob first, and the entry without a name
    // shows its address in both columns.
    EXPECT_EQ(rows, (std::vector<std::string>{"Ann=ann@example.com", "Bob=bob@example.com",
                                              "nameless@example.com=nameless@example.com"}));
    EXPECT_EQ(name, "Zo\xC3\xAB Owner");
    const auto posts = server_.RequestsTo(cloud::kInviteScript);
    ASSERT_EQ(posts.size(), 1u);
    // Field gives the value still form-encoded, so the expected text is encoded as well.
    EXPECT_EQ(posts[0].Field("f"), cloud::EncodeFormValue("bob@example.com")) << "only the ticked friend";
    EXPECT_EQ(posts[0].Field("n"), cloud::EncodeFormValue("Zo\xC3\xAB Owner"));
    // The text after << is evaluated only when the check fails, and then boxes_ has a first
    // element.
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

TEST_F(InviteFriendsScreen, APageWithoutFriendsSaysSoAndCloses) {
    emptyList_ = true;
    bool shownAgain = false;
    Stages stages;
    stages.list = {
        ClickGmail(),
        {"invite dialog again",
         [&] {
             HWND invite = ::FindWindowA(nullptr, "Invite friends");
             // The invite dialog is also visible before the page opens, so it is the recorded
             // message that shows the page has come and gone. Cancel is posted once, because the
             // stage then reports that it is done.
             shownAgain = invite && ::IsWindowVisible(invite) && !ShownContactPage() && !boxes_.empty();
             if (shownAgain) ::PostMessageA(invite, WM_COMMAND, IDCANCEL, 0);
             return shownAgain;
         }},
    };
    EXPECT_EQ(RunInvite(stages), IDCANCEL);
    EXPECT_TRUE(shownAgain);
    EXPECT_EQ(boxes_, std::vector<std::string>{kTextNoFriendFound});
    EXPECT_TRUE(server_.RequestsTo(cloud::kInviteScript).empty());
}

}  // namespace
