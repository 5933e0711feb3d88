// The account server client against the fake TLS account server: form encoding, replies, the certificate pin
// checked in the handshake, the host.config refresh, and the time limits and stop of a post.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "cloud/account/AccountClient.h"
#include "cloud/tests/AccountServerSetup.h"
#include "cloud/tests/FakeAccountServer.h"
#include "platform/base/Geo.h"
#include "platform/base/Locale.h"
#include "tests/support/TempDir.h"

namespace cloud {
namespace {

using testing::FakeAccountServer;
using testing::FakeAccountServerSetup;
using testing::HostConfigText;
using testing::TestCertificate;

// Reads the whole file byte for byte; a file that cannot be opened gives an empty string.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A client configured for the fake server: host.config names it with the given pin, and its storage copy is
// the server's "host.config" path (trusted through the server's own certificate).
class AccountClientTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps gtest from running the test body, so no test goes on without a
    // server.
    void SetUp() override { ASSERT_TRUE(server_.Started()) << server_.Error(); }
    // The client is reached through setup_, so the reference is good only while that setup lives.
    // A test calls this at most once, because a second call would replace the setup under the
    // first reference. Tests that wait for a stalled reply to be cut off pass a shorter lowSpeed.
    CAccountClient& Client(const std::string& pin, std::chrono::seconds lowSpeed = std::chrono::seconds(30)) {
        setup_ = std::make_unique<FakeAccountServerSetup>(server_, dir_.Path(), pin, lowSpeed);
        return setup_->Client();
    }
    std::string HostConfigPath() const { return dir_ / "host.config"; }

    // One request: 1 when posted, the reply fields in `fields`.
    int PostLogin(CAccountClient& client, std::vector<std::string>* fields = nullptr) {
        // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
        EXPECT_EQ(client.BeginRequest(500), 1);
        client.AddField("user name@example.com", "e", true);
        client.AddField("2", "v", false);
        const int posted = client.Post("login_do.php");
        // The fields are copied before EndRequest, after which no reply is held. A missing reply
        // becomes an empty list, so the caller's comparison fails instead of the access.
        if (posted && fields) *fields = client.GetReplyFields().value_or(std::vector<std::string>{});
        client.EndRequest();
        return posted;
    }

    // Members are destroyed in reverse order, so setup_ goes first, while the server and the
    // directory it was built from still exist.
    test_support::TempDir dir_{"account-client"};
    FakeAccountServer server_;
    std::unique_ptr<FakeAccountServerSetup> setup_;
};

// The encoding is stricter than URLs require: '.', '-', '_' and '~' are escaped as well. It works
// on bytes, not characters, so the two UTF-8 bytes of one accented letter give two escapes, with
// upper-case hex digits.
TEST(AccountFormTest, EncodesEveryByteButLettersAndDigits) {
    EXPECT_EQ(EncodeFormValue("a b@c.d"), "a%20b%40c%2Ed");
    EXPECT_EQ(EncodeFormValue("Az09-_~"), "Az09%2D%5F%7E");
    EXPECT_EQ(EncodeFormValue("\xc3\xa9"), "%C3%A9");
    EXPECT_EQ(EncodeFormValue(""), "");
}

// AddField takes the value before the name, so AddField("2", "v", false) arrives as "v=2". The
// reply is split at its blanks, which gives eight fields here.
TEST_F(AccountClientTest, PostsTheFormAndReadsTheReply) {
    server_.SetReply("login_do.php", "0 1 42 prefix ak sk us 500");
    CAccountClient& client = Client(server_.Pin());
    std::vector<std::string> fields;
    ASSERT_EQ(PostLogin(client, &fields), 1) << client.ErrorText();
    EXPECT_EQ(fields, (std::vector<std::string>{"0", "1", "42", "prefix", "ak", "sk", "us", "500"}));
    const auto requests = server_.RequestsTo("login_do.php");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, "e=user%20name%40example%2Ecom&v=2");
}

// The code is the number in the first field, and the text after it only adds fields: "7 Account
// locked" gives code 7 and three fields. An empty body is still a reply, with code 0 and one
// field. ErrorText stays empty even for a nonzero code, since the post itself succeeded.
TEST_F(AccountClientTest, ReplyCodesOfShortReplies) {
    struct Case {
        std::string body;
        int code;
        size_t fields;
    };
    CAccountClient& client = Client(server_.Pin());
    for (const Case& c : {Case{"201", 201, 1}, Case{"", 0, 1}, Case{"7 Account locked", 7, 3}}) {
        server_.SetReply("login_do.php", c.body);
        ASSERT_EQ(client.BeginRequest(500), 1);
        ASSERT_EQ(client.Post("login_do.php"), 1);
        EXPECT_EQ(client.GetReplyCode(), c.code) << c.body;
        EXPECT_EQ(client.GetReplyFields()->size(), c.fields) << c.body;
        EXPECT_EQ(client.ErrorText(), "") << c.body;
        client.EndRequest();
    }
    // No reply held.
    EXPECT_EQ(client.GetReplyCode(), -1);
    EXPECT_EQ(client.ErrorText(), kTextAccountServerInternal);
}

// The number given to BeginRequest does not limit the form: a value of 700 characters must arrive
// whole after a request begun with 100. The exact body also shows that no ampersand leads or
// trails.
TEST_F(AccountClientTest, LongFormGrowsAndFieldsJoinWithOneAmpersand) {
    server_.SetReply("register_do.php", "0");
    CAccountClient& client = Client(server_.Pin());
    const std::string longName(700, 'n');
    ASSERT_EQ(client.BeginRequest(100), 1);
    client.AddField("x", "e", true);
    client.AddField(longName.c_str(), "fn", true);
    ASSERT_EQ(client.Post("register_do.php"), 1);
    client.EndRequest();
    EXPECT_EQ(server_.RequestsTo("register_do.php").at(0).body, "e=x&fn=" + longName);
}

// A refused BeginRequest leaves the open request in place and needs no EndRequest of its own: one
// call after the refusal is enough to begin again.
TEST_F(AccountClientTest, OneRequestAtATime) {
    CAccountClient& client = Client(server_.Pin());
    ASSERT_EQ(client.BeginRequest(500), 1);
    EXPECT_EQ(client.BeginRequest(500), 0);
    EXPECT_EQ(client.ErrorText(), kTextInternalSoftware);
    client.EndRequest();
    EXPECT_EQ(client.BeginRequest(500), 1);
    client.EndRequest();
}

// The pin matched and the server answered, so a new host.config could not help and none is
// fetched. The body has the shape of a login reply, so only the 404 can make the post fail.
TEST_F(AccountClientTest, HttpErrorFailsWithoutRefresh) {
    server_.SetReply("login_do.php", {404, 0, "0 1 2 3 4 5 6 7"});
    CAccountClient& client = Client(server_.Pin());
    EXPECT_EQ(PostLogin(client), 0);
    EXPECT_EQ(client.ErrorText(), kTextAccountServerInternal);
    EXPECT_TRUE(server_.RequestsTo("host.config").empty());
}

// A wrong pin ends the handshake: the form (and so the password) never reaches the server.
TEST_F(AccountClientTest, WrongPinIsRefusedBeforeTheFormIsSent) {
    server_.SetReply("login_do.php", "0 1 42 prefix ak sk us 500");
    // Sixty-four hex digits make a well-formed pin, so the refusal comes from the mismatch and not
    // from the format.
    CAccountClient& client = Client(std::string(64, 'a'));
    EXPECT_EQ(PostLogin(client), 0);
    EXPECT_EQ(client.ErrorText(), kTextAccountServerInternal);
    EXPECT_TRUE(server_.RequestsTo("login_do.php").empty());
    // The refresh was tried (404 here) and left host.config as it was.
    EXPECT_EQ(server_.RequestsTo("host.config").size(), 1u);
    EXPECT_EQ(ReadText(HostConfigPath()), HostConfigText(server_.Port(), std::string(64, 'a')));
}

// The first try ends in the handshake, the refresh brings the real pin, and the retry posts the
// form. The server therefore sees login_do.php once, although the client tried twice. Both the
// settings in memory and the file must hold the new pin afterwards.
TEST_F(AccountClientTest, RefreshedPinIsRetriedOnceAndTakenOnce) {
    server_.SetReply("login_do.php", "0 1 42 prefix ak sk us 500");
    server_.SetReply("host.config", HostConfigText(server_.Port(), server_.Pin()));
    // The short low-speed limit serves the second half of the test, where the reply stalls.
    CAccountClient& client = Client(std::string(64, 'b'), std::chrono::seconds(1));
    ASSERT_EQ(PostLogin(client), 1) << client.ErrorText();
    EXPECT_EQ(server_.RequestsTo("login_do.php").size(), 1u);
    EXPECT_EQ(client.Settings()->Digest(), server_.Pin());
    EXPECT_EQ(ReadText(HostConfigPath()), HostConfigText(server_.Port(), server_.Pin()));

    // A second failure in the run (a stalled reply) does not download host.config again.
    server_.SetReply("login_do.php", {200, 15000, "0"});
    // The pin is right by now, so this failure comes from the stall alone. The download count must
    // stay at the 1 reached above.
    EXPECT_EQ(PostLogin(client), 0);
    EXPECT_EQ(server_.RequestsTo("host.config").size(), 1u);
}

// host.config is replaced only by a 2xx reply that carries a complete [server] section.
TEST_F(AccountClientTest, RefreshRefusesErrorRepliesAndIncompleteSections) {
    const std::string wrongPin(64, 'c');
    struct Case {
        const char* what;
        testing::FakeAccountReply reply;
    };
    // A complete section with the right pin. Sent with status 503, it shows that the status alone
    // is enough for a refusal.
    const std::string good = HostConfigText(server_.Port(), server_.Pin());
    const Case cases[] = {
        {"error status", {503, 0, good}},
        {"no finger", {200, 0, "[server]\nhostue=127.0.0.1\nhostuw=a\nhosteu=b\nhostai=c\nport=7\n"}},
        {"short finger", {200, 0, HostConfigText(server_.Port(), "abc")}},
        {"no port",
         {200, 0, "[server]\nhostue=a\nhostuw=a\nhosteu=a\nhostai=a\nfinger=" + server_.Pin() + "\n"}},
        {"a host missing", {200, 0, "[server]\nhostue=a\nport=7\nfinger=" + server_.Pin() + "\n"}},
        {"an error page", {200, 0, "<html>Service unavailable</html>"}},
    };
    // The login page would answer with success, so a refresh wrongly accepted would show as a post
    // that returns 1.
    server_.SetReply("login_do.php", "0");
    CAccountClient& client = Client(wrongPin);
    for (const Case& c : cases) {
        server_.SetReply("host.config", c.reply);
        EXPECT_EQ(PostLogin(client), 0) << c.what;
        // Three places must stay as they were: the file, the pin in memory and the mark of a
        // finished refresh.
        EXPECT_EQ(ReadText(HostConfigPath()), HostConfigText(server_.Port(), wrongPin)) << c.what;
        EXPECT_EQ(client.Settings()->Digest(), wrongPin) << c.what;
        EXPECT_FALSE(client.Settings()->Refreshed()) << c.what;
    }
    // Checked once after the loop, this covers every case: no form got past the wrong pin.
    EXPECT_TRUE(server_.RequestsTo("login_do.php").empty());
}

// The handshake succeeds and the reply stalls, so only the limit of one second can end the post.
// The message is the server error and not the connection one, since the server was reached.
TEST_F(AccountClientTest, LowSpeedLimitEndsAStalledPost) {
    server_.SetReply("login_do.php", {200, 15000, "0"});
    CAccountClient& client = Client(server_.Pin(), std::chrono::seconds(1));
    EXPECT_EQ(PostLogin(client), 0);
    EXPECT_EQ(client.ErrorText(), kTextAccountServerInternal);
}

TEST_F(AccountClientTest, StopAbortsAPostInProgress) {
    server_.SetReply("login_do.php", {200, 20000, "0"});
    CAccountClient& client = Client(server_.Pin());
    ASSERT_EQ(client.BeginRequest(500), 1);
    // Set after BeginRequest and before Post, the stop already answers true when the post first
    // asks. The low-speed limit keeps its default, so the stop is what ends the post.
    client.SetStopAsked([] { return true; });
    EXPECT_EQ(client.Post("login_do.php"), 0);
    client.EndRequest();
    // A stopped post does not refresh the server list.
    EXPECT_TRUE(server_.RequestsTo("host.config").empty());
}

TEST_F(AccountClientTest, ClosedPortIsNoConnection) {
    // Called for its setup only; the client it returns is given up below.
    Client(server_.Pin());
    // The temporary stream closes at the end of the statement, so the new text is in the file
    // before the next client reads it.
    std::ofstream(HostConfigPath()) << HostConfigText(1, server_.Pin());
    // A new client reads the closed port (the setup releases the one it holds).
    CAccountClient::Release();
    // The new configuration goes in between Release and Acquire, so that the client acquired next
    // is built from it.
    CAccountClient::Configure({HostConfigPath(), "", "", "", std::chrono::milliseconds(2000)});
    CAccountClient::Acquire();
    EXPECT_EQ(PostLogin(*CAccountClient::Current()), 0);
    EXPECT_EQ(CAccountClient::Current()->ErrorText(),
              "Could not connect to server, please check your internet connection.");
}

// A fallback file without a [server] section must count the same as no file: the port 9 under
// [other] is not taken, and all four regions give the built-in host.
TEST(AccountServerSettingsTest, DefaultsWithoutHostConfigOrSiteSection) {
    const test_support::TempDir dir("settings");
    std::ofstream(dir / "dumy.dll") << "[other]\nport=9\n";
    for (const std::string& fallback : {dir / "dumy.dll", dir / "missing.dll"}) {
        const CAccountServerSettings settings = CAccountServerSettings::Load(dir / "host.config", fallback);
        for (int region = 0; region < 4; ++region) {
            // SetRegion changes the object, so each region is tried on a copy.
            CAccountServerSettings copy = settings;
            copy.SetRegion(region);
            EXPECT_EQ(copy.Host(), kBuiltInAccountHost);
        }
        EXPECT_EQ(settings.Port(), 7510);
        EXPECT_EQ(settings.Digest(), kBuiltInAccountDigest);
    }
}

// Each value is looked up on its own, not file by file. The host of region 0 comes from
// host.config and that of region 2 from the site file, while region 1 is in neither and falls to
// the built-in host. The port 0 in host.config does not count as a port, so 8443 from the site
// file is used.
TEST(AccountServerSettingsTest, HostConfigThenSiteFileThenBuiltIn) {
    const test_support::TempDir dir("settings");
    std::ofstream(dir / "host.config") << "[server]\nhostue=ue.example\nport=0\n";
    std::ofstream(dir / "dumy.dll") << "[server]\nhosteu=eu.site\nport=8443\nfinger=" << std::string(64, 'F')
                                    << "\n";
    CAccountServerSettings settings = CAccountServerSettings::Load(dir / "host.config", dir / "dumy.dll");
    settings.SetRegion(0);
    EXPECT_EQ(settings.Host(), "ue.example");
    settings.SetRegion(2);
    EXPECT_EQ(settings.Host(), "eu.site");
    settings.SetRegion(1);
    EXPECT_EQ(settings.Host(), kBuiltInAccountHost);
    settings.SetRegion(25);  // outside 0..19: region 0
    EXPECT_EQ(settings.Host(), "ue.example");
    EXPECT_EQ(settings.Port(), 8443);
    // The file holds the digest in capitals; loading turns it to lower case.
    EXPECT_EQ(settings.Digest(), std::string(64, 'f'));
}

TEST(AccountServerSettingsTest, RegionOfLanguageAndNation) {
    struct Case {
        LANGID language;
        GEOID nation;
        int region;
    };
    // The three rows with LANG_ENGLISH and sublanguage 1 differ only in the nation: 122 gives
    // region 3, 94 gives 2 and 244 gives 0. Japanese gives 3 even with nation 0, so there the
    // language is enough.
    const Case cases[] = {
        {MAKELANGID(LANG_CHINESE, 2), 45, 3},  {MAKELANGID(LANG_JAPANESE, 1), 0, 3},
        {MAKELANGID(LANG_GERMAN, 1), 94, 2},   {MAKELANGID(90, 1), 0, 2},
        {MAKELANGID(LANG_ENGLISH, 2), 244, 2},  // United Kingdom, whatever the nation
        {MAKELANGID(LANG_ENGLISH, 1), 122, 3}, {MAKELANGID(LANG_ENGLISH, 1), 94, 2},
        {MAKELANGID(LANG_ENGLISH, 1), 244, 0}, {MAKELANGID(LANG_RUSSIAN, 1), 203, 2},
        {MAKELANGID(0x2a, 1), 0, 0},
    };
    // std::hex stays in force for both numbers, so a failure prints nation 244 as f4.
    for (const Case& c : cases)
        EXPECT_EQ(RegionForLocale(c.language, c.nation), c.region)
            << std::hex << c.language << " " << c.nation;
}

TEST(AccountServerSettingsTest, CompleteSection) {
    ServerSection section{{"a", "b", "c", "d"}, 7510, std::string(64, '0')};
    EXPECT_TRUE(IsCompleteServerSection(section));
    // The values just outside the valid range at both ends, 1 to 65535, and a negative one.
    for (int port : {0, -1, 65536}) {
        ServerSection changed = section;
        changed.port = port;
        EXPECT_FALSE(IsCompleteServerSection(changed)) << port;
    }
    // Each copy spoils one part of a complete section, so the refusal can only come from that
    // part. Here it is the last host, which shows that the check reaches the end of the list.
    ServerSection noHost = section;
    noHost.hosts[3].clear();
    EXPECT_FALSE(IsCompleteServerSection(noHost));
    ServerSection badFinger = section;
    // The first letter past the hex digits. The length stays 64, so only a check of the characters
    // can refuse it.
    badFinger.finger[10] = 'g';
    EXPECT_FALSE(IsCompleteServerSection(badFinger));
}

}  // namespace
}  // namespace cloud
