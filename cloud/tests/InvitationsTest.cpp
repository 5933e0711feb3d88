// Inviting friends: the addresses and the contact page's friend list as the dialogs collect them, and the
// sending against the fake TLS account server: sent only when the server answered 0, whatever else it said
// is reported as a failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/account/Invitations.h"
#include "cloud/tests/AccountServerSetup.h"
#include "cloud/tests/CloudWorkerSupport.h"
#include "tests/support/TempDir.h"

namespace cloud {
namespace {

using testing::FakeAccountReply;
using testing::FakeAccountServer;
using testing::FakeAccountServerSetup;

TEST(InviteAddresses, OnlyPlainAddressesCount) {
    struct Case {
        const char* text;
        bool valid;
    };
    // The refused rows cover a missing part on either side of the @, a second @, a space, and a
    // domain with no dot or with an empty label. The last row shows that an address with its line
    // ending still attached does not count, so a line has to be split off before it is checked.
    const Case cases[] = {
        {"ann@example.com", true},
        {"a.b-c+d@mail.example.org", true},
        {"", false},
        {"ann", false},
        {"@example.com", false},
        {"ann@", false},
        {"ann@example", false},
        {"ann@@example.com", false},
        {"an n@example.com", false},
        {"ann@example.", false},
        {"ann@.com", false},
        {"ann@exa..com", false},
        {"a@b@c.com", false},
        {"ann@example.com\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LooksLikeEmailAddress(c.text), c.valid) << c.text;
}

TEST(InviteAddresses, TheBoxGivesItsFirstFiveValidLines) {
    struct Case {
        const char* box;
        std::vector<std::string> addresses;
    };
    // Both kinds of line ending are accepted. Invalid and blank lines are skipped without ending
    // the collection, and a sixth valid address is dropped silently.
    const Case cases[] = {
        {"a@x.org\r\nb@x.org\r\n", {"a@x.org", "b@x.org"}},
        {"a@x.org\nnot an address\n\nb@x.org", {"a@x.org", "b@x.org"}},
        {"a@x.org\nb@x.org\nc@x.org\nd@x.org\ne@x.org\nf@x.org",
         {"a@x.org", "b@x.org", "c@x.org", "d@x.org", "e@x.org"}},
        {"bad\nworse\n", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CollectInviteAddresses(c.box), c.addresses) << c.box;
}

TEST(InviteAddresses, EnterIsRefusedAfterFiveLinesOrAnInvalidLine) {
    struct Case {
        const char* box;
        AddressEnter verdict;
    };
    // The line after a final line break counts even when it is empty: four addresses plus a line
    // break make five lines, so Enter is refused, while the same four without it still allow one
    // more. An empty last line is not an invalid one, as the third row shows.
    const Case cases[] = {
        {"", AddressEnter::kNewLine},
        {"a@x.org", AddressEnter::kNewLine},
        {"a@x.org\r\n", AddressEnter::kNewLine},
        {"a@x.org\r\nnobody", AddressEnter::kInvalidLine},
        {"a@x.org\nb@x.org\nc@x.org\nd@x.org", AddressEnter::kNewLine},
        {"a@x.org\nb@x.org\nc@x.org\nd@x.org\ne@x.org", AddressEnter::kTooMany},
        {"a@x.org\nb@x.org\nc@x.org\nd@x.org\n", AddressEnter::kTooMany},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckAddressEnter(c.box), c.verdict) << c.box;
}

TEST(InviteFriendList, NameAndAddressFieldsAlternateUnderTheLeadingSeparator) {
    struct Case {
        std::string text;
        std::vector<InvitedFriend> friends;
    };
    // Longer than a field may be, so the expected name below is its first kFriendFieldLimit bytes.
    const std::string longName(1500, 'n');
    std::string longWide;
    for (int i = 0; i < 700; ++i)
        longWide += "\xC3\xA9";  // 1400 bytes of two-byte characters
    // The first three characters of the text, whatever they are, serve as the separator: in the
    // second row that is ~~~, which makes |#| an ordinary name. Two separators in a row give an
    // empty name, and the friend is kept. A field counts only when its closing separator follows,
    // so the fourth row keeps Ann but loses the address. The wide row expects one byte less than
    // the limit, which suits an odd limit only; with an even one the expected text would end in
    // half a character.
    const Case cases[] = {
        {"|#|Ann|#|ann@example.com|#|Bob|#|bob@example.com|#|",
         {{"Ann", "ann@example.com"}, {"Bob", "bob@example.com"}}},
        {"~~~|#|~~~x@example.com~~~", {{"|#|", "x@example.com"}}},
        {"|#||#|nameless@example.com|#|", {{"", "nameless@example.com"}}},
        {"|#|Ann|#|ann@example.com", {{"Ann", ""}}},  // the address lacks its separator
        {"|#|" + longName + "|#|l@example.com|#|",
         {{longName.substr(0, kFriendFieldLimit), "l@example.com"}}},
        {"|#|", {}},
        {"|#", {}},  // shorter than the separator
        {"", {}},
        // A separator of characters longer than a byte: three characters, not three bytes.
        {"\xC2\xA7\xC2\xA7\xC2\xA7Zo\xC3\xAB\xC2\xA7\xC2\xA7\xC2\xA7z@example.com\xC2\xA7\xC2\xA7\xC2\xA7",
         {{"Zo\xC3\xAB", "z@example.com"}}},
        // A long field of two-byte characters is cut before the character that would not fit whole.
        {"|#|" + longWide + "|#|w@example.com|#|",
         {{longWide.substr(0, kFriendFieldLimit - 1), "w@example.com"}}},
    };
    // Only the first 40 bytes are printed on failure, which keeps the rows with very long fields
    // readable.
    for (const Case& c : cases)
        EXPECT_EQ(ParseFriendList(c.text), c.friends) << c.text.substr(0, 40);
}

TEST(InviteFriendList, AtMostAThousandFriendsAreRead) {
    std::string text = "|#|";
    // Each round adds a name and an address, each closed by the separator that also opens the next
    // field. Numbering starts at 0, so the thousandth friend is F999, and F1000 to F1004 must be
    // left out.
    for (int i = 0; i < 1005; ++i)
        text += "F" + std::to_string(i) + "|#|f" + std::to_string(i) + "@example.com|#|";
    const std::vector<InvitedFriend> friends = ParseFriendList(text);
    // A fatal check, because back() on an empty list would be undefined.
    ASSERT_EQ(friends.size(), kFriendListLimit);
    EXPECT_EQ(friends.back(), (InvitedFriend{"F999", "f999@example.com"}));
}

TEST(InviteBatch, AtMostFiveAddressesGo) {
    // Two more than a batch holds: the surplus is cut off rather than making the whole batch fail.
    // The commas stand only between addresses, and no addresses give an empty text.
    const std::vector<std::string> seven = {"a@x.org", "b@x.org", "c@x.org", "d@x.org",
                                            "e@x.org", "f@x.org", "g@x.org"};
    EXPECT_EQ(JoinAddressBatch(seven), "a@x.org,b@x.org,c@x.org,d@x.org,e@x.org");
    EXPECT_EQ(JoinAddressBatch({"a@x.org"}), "a@x.org");
    EXPECT_EQ(JoinAddressBatch({}), "");
}

// The wParam of every WM_INVITE_SENT the window received.
std::vector<WPARAM>& InviteAnswers() {
    // A static inside a function, because the window procedure is a plain callback with no test
    // object to store into. It outlives each window, so a test has to clear it before waiting for
    // a new answer.
    static std::vector<WPARAM> answers;
    return answers;
}

LRESULT InviteReceiverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INVITE_SENT) {
        InviteAnswers().push_back(wParam);
        return 0;
    }
    // Other messages need the default handling; answering 0 to WM_NCCREATE, for instance, would
    // make the window's creation fail.
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The window is created without WS_VISIBLE and so stays hidden; it exists only to receive
// messages. The caller must destroy it.
HWND MakeInviteReceiver() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = InviteReceiverProc;
    wc.lpszClassName = "InviteReceiver";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "InviteReceiver", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                           nullptr);
}

class InvitationsOnFakeServer : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so setup_ is not used while it is
        // still null.
        ASSERT_TRUE(server_.Started()) << server_.Error();
        setup_ = std::make_unique<FakeAccountServerSetup>(server_, dir_.Path());
    }

    test_support::TempDir dir_{"invitations"};
    FakeAccountServer server_;
    // Built in SetUp, once the server is known to run. Being declared after the folder and the
    // server, it is destroyed before them.
    std::unique_ptr<FakeAccountServerSetup> setup_;
    // Six addresses, one more than a batch holds, so that the request itself shows the cut.
    const std::vector<std::string> friends_ = {"ann@example.com", "bob@example.org", "cy@example.net",
                                               "di@example.com",  "ed@example.com",  "fay@example.com"};
};

// The server's answer decides: an invitation it refused or never answered is not reported as sent.
TEST_F(InvitationsOnFakeServer, OnlyTheServersZeroCountsAsSent) {
    struct Case {
        FakeAccountReply reply;
        bool sent;
        const char* text;
    };
    // The first two rows show that text after the 0 does no harm. Another number, or text with no
    // number, is a refusal. A 500 status outweighs the 0 in its body, and an empty body with
    // status 200 counts as no answer.
    const Case cases[] = {
        {{200, 0, "0"}, true, ""},
        {{200, 0, "0 ok"}, true, ""},
        {{200, 0, "3"}, false, kTextInviteRefused},
        {{200, 0, "-1 quota"}, false, kTextInviteRefused},
        {{200, 0, "sent"}, false, kTextInviteRefused},
        {{500, 0, "0"}, false, kTextInviteNoAnswer},
        {{200, 0, ""}, false, kTextInviteNoAnswer},
    };
    for (const Case& c : cases) {
        server_.SetReply(kInviteScript, c.reply);
        const InviteOutcome outcome = PostInvitations(setup_->Client(), "Zo\xC3\xAB Q", friends_);
        EXPECT_EQ(outcome.sent, c.sent) << c.reply.status << " " << c.reply.body;
        EXPECT_EQ(outcome.errorText, c.text) << c.reply.status << " " << c.reply.body;
    }
    const auto requests = server_.RequestsTo(kInviteScript);
    // Stops the test before requests[0] is read from an empty list. Every round posts the same
    // name and friends, so looking at the first request is enough.
    ASSERT_FALSE(requests.empty());
    // Field gives the value as it was encoded in the request: the two UTF-8 bytes of the ë become
    // %C3%AB, and the space becomes %20, not a plus sign. The address list below is therefore
    // encoded before it is compared, and it lacks the sixth friend.
    EXPECT_EQ(requests[0].Field("n"), "Zo%C3%AB%20Q");
    EXPECT_EQ(
        requests[0].Field("f"),
        EncodeFormValue("ann@example.com,bob@example.org,cy@example.net,di@example.com,ed@example.com"));
}

TEST_F(InvitationsOnFakeServer, TheSenderThreadReportsTheAnswerToTheWindow) {
    const HWND window = MakeInviteReceiver();
    ASSERT_TRUE(window);
    struct Case {
        const char* body;
        WPARAM reported;
    };
    // The window gets 1 for sent and 0 for not sent, the reverse of the server's own convention,
    // in which 0 means success.
    for (const Case& c : {Case{"0", 1}, Case{"9", 0}}) {
        server_.SetReply(kInviteScript, c.body);
        CInviteSender sender;
        ASSERT_TRUE(sender.Start(setup_->Client(), "", {"ann@example.com"}, window));
        // A sender that was started and not yet finished refuses a second start, so one invitation
        // cannot go out twice.
        EXPECT_FALSE(sender.Start(setup_->Client(), "", {"ann@example.com"}, window));
        // Messages from another thread reach the window procedure only while this thread handles
        // its messages, which PumpUntil does. Clearing here therefore removes the previous round's
        // answer, not the one awaited.
        InviteAnswers().clear();
        ASSERT_TRUE(testing::PumpUntil([] { return !InviteAnswers().empty(); }));
        EXPECT_EQ(InviteAnswers(), std::vector<WPARAM>{c.reported}) << c.body;
        // Finish must agree with what the window was told.
        EXPECT_EQ(sender.Finish().sent, c.reported == 1);
    }
    EXPECT_EQ(server_.RequestsTo(kInviteScript).back().Field("n"), "");  // no name: no field
    // Each sender ended with its round of the loop, so none is left that could still report to
    // this window.
    DestroyWindow(window);
}

}  // namespace
}  // namespace cloud
