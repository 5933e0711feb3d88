// The invite dialog over the language module's templates 1030 and 1032: the typed addresses go to the
// server in one post under the busy popup, the server's refusal is told (never a success it did not give),
// a cancelled choosing dialog keeps the typed name, and Enter in the address box is refused after five lines.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cloud_ui/FriendListDlg.h"
#include "cloud_ui/InviteDlg.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/ui/Headless.h"
#include "shell/skin/SkinContainer.h"
#include "tests/support/Env.h"
#include "tests/support/TempDir.h"

namespace cloud::ui {
namespace {

// The account server as the dialog sees it: the posts it got and the reply it gives.
class ScriptedServer : public AccountServerLink {
  public:
    // The call is recorded before the answer is given, so a test can check what was sent even when
    // the reply stands for a refusal or for no answer at all.
    std::optional<std::vector<std::string>> Post(std::string_view script,
                                                 const std::vector<AccountField>& fields) override {
        posts.push_back({std::string(script), fields});
        return reply;
    }
    int RegionIndex() const override { return 0; }

    struct Posted {
        std::string script;
        std::vector<AccountField> fields;
    };
    std::vector<Posted> posts;
    // The default "0" is the answer the dialog takes as success. A test puts another value here
    // for a refusal, or nullopt for a server that did not answer.
    std::optional<std::vector<std::string>> reply = std::vector<std::string>{"0"};
};

// Steps run one after another from a timer while dialogs are up (each in whatever modal loop runs then).
std::vector<std::function<void()>> gSteps;

// Each tick takes one step off the front of gSteps and runs it. The first tick that finds the
// queue empty kills the timer, so a finished run leaves nothing ticking once its messages are
// pumped.
void CALLBACK RunNextStep(HWND, UINT, UINT_PTR timer, DWORD) {
    if (gSteps.empty()) {
        KillTimer(nullptr, timer);
        return;
    }
    // The step is moved out and erased before it is called. A step may start a modal loop in which
    // this timer fires again, and a step still in the queue would then be run a second time.
    auto step = std::move(gSteps.front());
    gSteps.erase(gSteps.begin());
    step();
}

// The whole title must match, so "Invite friends" does not find "Invite friends by e-mail". The
// result is null when no such window is up, and tests use that to tell that a dialog is absent.
HWND DialogWithCaption(const char* caption) {
    return FindWindowA(nullptr, caption);
}

std::string ItemTextOf(HWND dialog, int id) {
    // Text longer than 255 characters is cut to fit, with the last byte left for the terminator.
    char text[256] = {};
    ::GetWindowTextA(::GetDlgItem(dialog, id), text, sizeof text);
    return text;
}

void SetItemText(HWND dialog, int id, const char* text) {
    ::SetWindowTextA(::GetDlgItem(dialog, id), text);
}

// Tests queue steps, call Run, and then check three records: the posts in m_server, the message
// texts in m_boxes and the name kept in m_ini. FriendListTest builds on the same fixture and adds
// contact pages.
class InviteDialogTest : public ::testing::Test {
  protected:
    InviteDialogTest() {
        m_module = LoadLibraryA("enRES");
        AfxSetResourceHandle(m_module);
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        // Message boxes are answered with IDYES at once and only their text is kept, so none of
        // them blocks a run. The handler captures this, which is why the destructor must put the
        // previous one back.
        m_previousBox = platform::SetMessageBoxHandler([this](HWND, const char* text, const char*, UINT) {
            m_boxes.push_back(text);
            return IDYES;
        });
    }
    ~InviteDialogTest() override {
        // Steps hold references to locals of the test that queued them. Clearing the queue keeps a
        // timer that is still alive from running a leftover step after those locals are gone.
        gSteps.clear();
        platform::SetMessageBoxHandler(m_previousBox);
        SetSkinFolder("");
        // The resource handle is reset before the module is freed, so that no later resource
        // lookup goes to an unloaded module.
        AfxSetResourceHandle(nullptr);
        if (m_module) FreeLibrary(m_module);
    }
    // The module is loaded in the constructor but checked here, because a fatal googletest
    // assertion returns from its function and cannot be used in a constructor.
    void SetUp() override { ASSERT_TRUE(m_module) << "no enRES in " << VISTRELLE_BUILT_PROGRAM_DIR; }

    // Runs the invite dialog with the steps; its end code.
    INT_PTR Run(std::vector<std::function<void()>> steps) {
        CInviteDlg dialog(nullptr, m_server, m_ini, m_runner);
        // The queue and the timer must be ready before DoModal, which does not return until the
        // dialog ends. The steps given therefore have to lead to its closing.
        gSteps = std::move(steps);
        // With no window given, the system picks the timer's id, and RunNextStep uses the id it is
        // passed to kill it.
        SetTimer(nullptr, 0, 30, RunNextStep);
        return dialog.DoModal();
    }
    // Opens the typing dialog, fills it and presses OK there.
    std::vector<std::function<void()>> TypeAndInvite(const char* addresses, const char* name) {
        // The command is posted, not sent, so this step returns before the typing dialog opens,
        // and the dialog does not run inside the timer callback. The second step copies the two
        // pointers and not the text, so callers must pass strings that outlive the run, as
        // literals do.
        return {[] {
                    ::PostMessageA(DialogWithCaption("Invite friends"), WM_COMMAND,
                                   CInviteDlg::kTypeAddresses, 0);
                },
                [=] {
                    const HWND typing = DialogWithCaption("Invite friends by e-mail");
                    ASSERT_TRUE(typing);
                    SetItemText(typing, CInviteEmailDlg::kAddressBox, addresses);
                    SetItemText(typing, CInviteEmailDlg::kNameBox, name);
                    ::PostMessageA(typing, WM_COMMAND, IDOK, 0);
                }};
    }

    test_support::ScopedEnv m_program{"VISTRELLE_PROGRAM_DIR", std::string(VISTRELLE_BUILT_PROGRAM_DIR)};
    test_support::TempDir m_dir{"invite-dialog"};
    // This must stay below m_dir, because members are initialised in the order they are declared
    // and the path is built from that folder.
    std::string m_ini = m_dir / "Option.ini";
    HMODULE m_module = nullptr;
    ScriptedServer m_server;
    // Left empty here, which turns the contact buttons off. FriendListTest assigns it in SetUp,
    // before Run hands it to the dialog.
    CInviteDlg::ContactPageRunner m_runner;
    std::vector<int> m_pagesRun;  // commands the runner was asked for
    std::vector<std::string> m_boxes;
    platform::MessageBoxHandler m_previousBox;
};

// Of the three typed lines the middle one is no address and is dropped, and the other two are
// joined with a comma. The name loses its outer spaces, so "  Zoe  " goes out as "Zoe".
TEST_F(InviteDialogTest, TypedAddressesAreSentInOnePost) {
    EXPECT_EQ(Run(TypeAndInvite("ann@example.com\r\nnot an address\r\nbob@example.org", "  Zoe  ")), IDOK);
    ASSERT_EQ(m_server.posts.size(), 1u);
    EXPECT_EQ(m_server.posts[0].script, "sendinvite_do.php");
    ASSERT_EQ(m_server.posts[0].fields.size(), 2u);
    EXPECT_EQ(m_server.posts[0].fields[0].name, "n");
    EXPECT_EQ(m_server.posts[0].fields[0].value, "Zoe");
    EXPECT_EQ(m_server.posts[0].fields[1].name, "f");
    EXPECT_EQ(m_server.posts[0].fields[1].value, "ann@example.com,bob@example.org");
    EXPECT_TRUE(m_boxes.empty());
}

// Whatever the server answered other than 0 is told as a failure.
TEST_F(InviteDialogTest, ARefusalOrNoAnswerIsTold) {
    struct Case {
        std::optional<std::vector<std::string>> reply;
        const char* told;
    };
    // A reply of "4" and a missing reply have different texts. Both runs still end with IDOK, so
    // the message is the only sign of the failure.
    const Case cases[] = {{std::vector<std::string>{"4"}, kTextInviteRefused},
                          {std::nullopt, kTextInviteNoAnswer}};
    for (const Case& c : cases) {
        m_server.reply = c.reply;
        // The texts pile up over the whole test, so the first case's message would otherwise be
        // counted in the second.
        m_boxes.clear();
        EXPECT_EQ(Run(TypeAndInvite("ann@example.com", "Zoe")), IDOK);
        EXPECT_EQ(m_boxes, std::vector<std::string>{c.told});
    }
}

// Five steps run in order: open the typing dialog, press OK without a valid address, press OK with
// a blank name, cancel the typing dialog, cancel the invite dialog. Both refusals show in the
// typing dialog still being found by the next step and in the empty list of posts.
TEST_F(InviteDialogTest, NothingIsSentWithoutAddressesOrName) {
    auto steps = TypeAndInvite("not an address", "Zoe");
    steps.push_back([] {
        // Still up: the balloon asked for addresses. Now a good address without a name.
        const HWND typing = DialogWithCaption("Invite friends by e-mail");
        ASSERT_TRUE(typing);
        SetItemText(typing, CInviteEmailDlg::kAddressBox, "ann@example.com");
        SetItemText(typing, CInviteEmailDlg::kNameBox, "   ");
        ::PostMessageA(typing, WM_COMMAND, IDOK, 0);
    });
    steps.push_back([] {
        const HWND typing = DialogWithCaption("Invite friends by e-mail");
        ASSERT_TRUE(typing);
        SetItemText(typing, CInviteEmailDlg::kNameBox, "Kept Name");
        ::PostMessageA(typing, WM_COMMAND, IDCANCEL, 0);
    });
    steps.push_back([] { ::PostMessageA(DialogWithCaption("Invite friends"), WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(Run(std::move(steps)), IDCANCEL);
    EXPECT_TRUE(m_server.posts.empty());
    EXPECT_EQ(ReadInviteName(m_ini), "Kept Name");
}

// The five addresses end without a line break, so the Enter sent after them would begin a sixth
// line. It is sent and not posted, so the refusal is already recorded when the step goes on to
// cancel.
TEST_F(InviteDialogTest, TheTypingDialogStartsWithTheKeptName) {
    WriteInviteName(m_ini, "Ann Sender");
    std::string shown;
    EXPECT_EQ(Run({[] {
                       ::PostMessageA(DialogWithCaption("Invite friends"), WM_COMMAND,
                                      CInviteDlg::kTypeAddresses, 0);
                   },
                   [&] {
                       const HWND typing = DialogWithCaption("Invite friends by e-mail");
                       ASSERT_TRUE(typing);
                       char name[64] = {};
                       ::GetWindowTextA(::GetDlgItem(typing, CInviteEmailDlg::kNameBox), name, sizeof name);
                       // Copied out while the dialog is up, since its controls no longer exist
                       // when Run returns and the text is compared.
                       shown = name;
                       EXPECT_TRUE(platform::ui::headless::RenderWindowToPng(typing, m_dir / "typing.png"));
                       EXPECT_TRUE(platform::ui::headless::RenderWindowToPng(
                           DialogWithCaption("Invite friends"), m_dir / "invite.png"));
                       // Enter after five lines is refused with the five-friends message.
                       SetItemText(typing, CInviteEmailDlg::kAddressBox,
                                   "a@x.org\r\nb@x.org\r\nc@x.org\r\nd@x.org\r\ne@x.org");
                       ::SendMessageA(::GetDlgItem(typing, CInviteEmailDlg::kAddressBox), WM_CHAR, VK_RETURN,
                                      0);
                       ::PostMessageA(typing, WM_COMMAND, IDCANCEL, 0);
                   },
                   [] { ::PostMessageA(DialogWithCaption("Invite friends"), WM_COMMAND, IDCANCEL, 0); }}),
              IDCANCEL);
    EXPECT_EQ(shown, "Ann Sender");
    EXPECT_EQ(m_boxes, std::vector<std::string>{kTextFiveFriends});
}

// ---- contact pages and the friend list ----

// Ann, Bob, a friend without a name, Cy and Dee, Eve and Fay, in an order the list sorts.
const char* const kSixFriends =
    "|#|Fay|#|fay@example.com|#|Bob|#|bob@example.com|#||#|anon@example.com|#|Cy|#|cy@example.com|#|"
    "Dee|#|dee@example.com|#|Ann|#| ann@example.com |#|Eve|#|eve@example.com|#|";

HWND FriendList() {
    return DialogWithCaption("Choose friends to invite");
}

// The reference belongs to the dialog's own object, so it may be used only while that dialog is
// up, inside the step that asked for it.
CListCtrl& ListOf(HWND dialog) {
    auto* list = dynamic_cast<CFriendListDlg*>(CWnd::FromHandlePermanent(dialog));
    EXPECT_TRUE(list);
    return list->List();
}

class FriendListTest : public InviteDialogTest {
  protected:
    void SetUp() override {
        InviteDialogTest::SetUp();
        // The runner stands in for a contact page: it notes which button asked and returns
        // m_contacts as it is at that moment, so a test can change the contacts after SetUp. An
        // empty friend list gives nullopt, as for a page closed without a result.
        m_runner = [this](CWnd*, int command) -> std::optional<ContactList> {
            m_pagesRun.push_back(command);
            if (m_contacts.friendList.empty()) return std::nullopt;
            return m_contacts;
        };
    }
    // Presses a contact button; the friend list comes up.
    std::function<void()> Press(int command) {
        // The command is captured by value because the step runs long after Press has returned.
        return [command] { ::PostMessageA(DialogWithCaption("Invite friends"), WM_COMMAND, command, 0); };
    }
    // The text holds seven entries, six with a name and one without. The second value is the page
    // owner's name, which fills the name box when none is kept.
    ContactList m_contacts{kSixFriends, "Owner Person"};
};

// Sorting puts Ann in row 0 and Eve in row 4, the two rows ticked. The entry without a name shows
// its address in both columns and comes last. Ann's address keeps its spaces in the list but is
// posted without them.
TEST_F(FriendListTest, TheTickedFriendsAndTheNameAreSent) {
    std::vector<std::string> rows;
    std::string name;
    EXPECT_EQ(Run({Press(CInviteDlg::kGmailContacts),
                   [&] {
                       const HWND dialog = FriendList();
                       ASSERT_TRUE(dialog);
                       CListCtrl& list = ListOf(dialog);
                       for (int i = 0; i < list.GetItemCount(); ++i)
                           rows.push_back(list.GetItemText(i, 0) + "=" + list.GetItemText(i, 1));
                       name = ItemTextOf(dialog, CFriendListDlg::kNameBox);
                       list.SetCheck(0);  // Ann
                       list.SetCheck(4);  // Eve
                       EXPECT_TRUE(platform::ui::headless::RenderWindowToPng(dialog, m_dir / "friends.png"));
                       ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
                   }}),
              IDOK);
    EXPECT_EQ(m_pagesRun, std::vector<int>{CInviteDlg::kGmailContacts});
    EXPECT_EQ(rows,
              (std::vector<std::string>{"Ann= ann@example.com ", "Bob=bob@example.com", "Cy=cy@example.com",
                                        "Dee=dee@example.com", "Eve=eve@example.com", "Fay=fay@example.com",
                                        "anon@example.com=anon@example.com"}));
    EXPECT_EQ(name, "Owner Person") << "no kept name: the page's owner";
    ASSERT_EQ(m_server.posts.size(), 1u);
    ASSERT_EQ(m_server.posts[0].fields.size(), 2u);
    EXPECT_EQ(m_server.posts[0].fields[0].value, "Owner Person");
    EXPECT_EQ(m_server.posts[0].fields[1].value, "ann@example.com,eve@example.com");
    EXPECT_TRUE(m_boxes.empty());
}

// Cancelling the friend list also ends the invite dialog, with IDOK, so no step closes "Invite
// friends" here. Cancelling the typing dialog differs: it leads back to the invite dialog, which
// needs its own cancel.
TEST_F(FriendListTest, ASixthTickIsRefusedAndNoTickSendsNothing) {
    WriteInviteName(m_ini, "Kept Sender");
    int ticked = 0;
    std::string name;
    EXPECT_EQ(Run({Press(CInviteDlg::kMsnContacts),
                   [&] {
                       const HWND dialog = FriendList();
                       ASSERT_TRUE(dialog);
                       name = ItemTextOf(dialog, CFriendListDlg::kNameBox);
                       ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);  // nothing ticked: a balloon, still up
                   },
                   [&] {
                       const HWND dialog = FriendList();
                       ASSERT_TRUE(dialog);
                       CListCtrl& list = ListOf(dialog);
                       // Rows 0 to 4 take their ticks, and i = 5 brings the five-friends message
                       // and stays unticked. The count is read back from the list over all seven
                       // rows, which gives 5.
                       for (int i = 0; i < 6; ++i)
                           list.SetCheck(i);
                       for (int i = 0; i < list.GetItemCount(); ++i)
                           ticked += list.GetCheck(i) ? 1 : 0;
                       SetItemText(dialog, CFriendListDlg::kNameBox, "Typed Then Left");
                       ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
                   }}),
              IDOK);
    EXPECT_EQ(name, "Kept Sender");
    EXPECT_EQ(ticked, 5);
    EXPECT_EQ(m_boxes, std::vector<std::string>{kTextFiveFriends});
    EXPECT_TRUE(m_server.posts.empty());
    EXPECT_EQ(ReadInviteName(m_ini), "Typed Then Left");
}

TEST_F(FriendListTest, APageClosedWithoutFriendsShowsTheInviteDialogAgain) {
    // With the list empty the runner returns nullopt, so no friend list opens and the next step
    // has to find the invite dialog.
    m_contacts.friendList.clear();
    bool shownAgain = false;
    EXPECT_EQ(Run({Press(CInviteDlg::kYahooContacts),
                   [&] {
                       const HWND invite = DialogWithCaption("Invite friends");
                       // Visibility is checked as well, because a window can be found by its
                       // caption while it is hidden.
                       shownAgain = invite && ::IsWindowVisible(invite);
                       EXPECT_FALSE(FriendList());
                       ::PostMessageA(invite, WM_COMMAND, IDCANCEL, 0);
                   }}),
              IDCANCEL);
    EXPECT_TRUE(shownAgain);
    EXPECT_EQ(m_pagesRun, std::vector<int>{CInviteDlg::kYahooContacts});
}

TEST_F(InviteDialogTest, WithoutARunnerTheContactButtonsAreOff) {
    std::vector<BOOL> enabled;
    EXPECT_EQ(Run({[&] {
                  const HWND invite = DialogWithCaption("Invite friends");
                  // The loop relies on the button ids being consecutive, with the three contact
                  // buttons first and the typing button last. That gives the four values compared
                  // below, of which only the last is on.
                  for (int id = CInviteDlg::kMsnContacts; id <= CInviteDlg::kTypeAddresses; ++id)
                      enabled.push_back(::IsWindowEnabled(::GetDlgItem(invite, id)));
                  ::PostMessageA(invite, WM_COMMAND, IDCANCEL, 0);
              }}),
              IDCANCEL);
    EXPECT_EQ(enabled, (std::vector<BOOL>{FALSE, FALSE, FALSE, TRUE}));
}

}  // namespace
}  // namespace cloud::ui
