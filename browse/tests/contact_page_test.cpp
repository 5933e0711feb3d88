// Where a contact page comes from and where its popup goes: the service's page on the configured site, the
// larger popup for the first service, centred on the owner and kept on the screen.
#include <gtest/gtest.h>

#include "browse/web/ContactPageWnd.h"

namespace {

using cloud::ui::CInviteDlg;

TEST(ContactPage, EachServiceHasItsPageOnTheSite) {
    struct Case {
        const char* site;
        int command;
        const char* url;
    };
    const Case cases[] = {
        {"https://invite.example.org", CInviteDlg::kMsnContacts,
         "https://invite.example.org/msninvite/index.php"},
        {"http://127.0.0.1:8080/", CInviteDlg::kYahooContacts, "http://127.0.0.1:8080/yahooinvite/index.php"},
        {"http://h", CInviteDlg::kGmailContacts, "http://h/gmailinvite/index.php"},
        {"http://h", CInviteDlg::kTypeAddresses, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContactPageUrl(c.site, c.command), c.url) << c.command;
    EXPECT_EQ(ContactPageSize(CInviteDlg::kMsnContacts).cx, 920);
    EXPECT_EQ(ContactPageSize(CInviteDlg::kMsnContacts).cy, 620);
    EXPECT_EQ(ContactPageSize(CInviteDlg::kGmailContacts).cx, 800);
    EXPECT_EQ(ContactPageSize(CInviteDlg::kYahooContacts).cy, 550);
}

TEST(ContactPage, ThePopupIsCentredOnTheOwnerAndKeptOnTheScreen) {
    struct Case {
        RECT owner;
        POINT at;
    };
    const SIZE size{800, 550};
    const SIZE screen{1600, 1200};
    const Case cases[] = {
        {{100, 100, 1100, 800}, {200, 175}},    // centred
        {{-400, -300, 200, 100}, {0, 0}},       // never left of or above the screen
        {{1200, 900, 1600, 1200}, {800, 650}},  // kept inside on the right and below
    };
    for (const Case& c : cases) {
        const POINT at = ContactPagePlace(c.owner, size, screen);
        EXPECT_EQ(at.x, c.at.x) << c.owner.left;
        EXPECT_EQ(at.y, c.at.y) << c.owner.top;
    }
    const POINT huge = ContactPagePlace({0, 0, 10, 10}, SIZE{2000, 1500}, screen);
    EXPECT_EQ(huge.x, 0) << "a popup larger than the screen starts at 0";
    EXPECT_EQ(huge.y, 0);
}

}  // namespace
