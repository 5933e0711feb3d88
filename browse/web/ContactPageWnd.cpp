/*
 * Shows a contact page of the invitation site in a modal popup and hands back the friend list that
 * the page's script gives. RunContactPage checks the command, places the popup and runs it;
 * creating the popup's window creates the view and starts the navigation. When a document
 * completes, the view asks it for the list, keeps the texts and posts WM_CONTACTS_READY to its
 * window, which copies them and ends the modal loop with 1.
 */
#include "browse/web/ContactPageWnd.h"

#include <algorithm>

#include "browse/web/JsonText.h"
#include "browse/web/WebMessages.h"
#include "platform/base/MessageBox.h"
#include "shell/app/SiteSettings.h"

namespace {

constexpr UINT kContactViewId = 1000;

}  // namespace

std::string ContactPageUrl(const std::string& site, int command) {
    const char* page = nullptr;
    switch (command) {
        case cloud::ui::CInviteDlg::kMsnContacts:
            page = "/msninvite/index.php";
            break;
        case cloud::ui::CInviteDlg::kYahooContacts:
            page = "/yahooinvite/index.php";
            break;
        case cloud::ui::CInviteDlg::kGmailContacts:
            page = "/gmailinvite/index.php";
            break;
        default:
            // RunContactPage takes the empty result as a command without a page and opens no
            // window.
            return {};
    }
    // The page paths begin with a slash, so those ending the site are dropped: "site//" gives
    // "site/msninvite/index.php".
    std::string base = site;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + page;
}

SIZE ContactPageSize(int command) {
    return command == cloud::ui::CInviteDlg::kMsnContacts ? SIZE{920, 620} : SIZE{800, 550};
}

POINT ContactPagePlace(const RECT& owner, SIZE size, SIZE screen) {
    const auto place = [](LONG low, LONG high, LONG extent, LONG limit) {
        // An owner from 600 to 1000 with an 800 wide popup centres at 600 + (400 - 800) / 2 = 400;
        // on a 1024 wide screen that becomes 224. The bound of 0 is applied last, so a popup
        // larger than the screen still shows its left or top edge.
        const LONG centred = low + (high - low - extent) / 2;
        return std::max<LONG>(0, std::min<LONG>(centred, limit - extent));
    };
    return POINT{place(owner.left, owner.right, size.cx, screen.cx),
                 place(owner.top, owner.bottom, size.cy, screen.cy)};
}

// ---- the view ----

void CContactWebView::OnDocumentComplete(bool loaded) {
    if (!loaded || !Host()) return;
    CWnd* page = GetParent();
    if (!page) return;
    // The document's own title on the title line, as plain text.
    const std::optional<std::string> title =
        Host()->View().Evaluate("document.title", CScriptBridge::kDefaultDeadline);
    // A missing or empty title leaves the title line as it is. The message carries a pointer into
    // the local text, so it must be sent, not posted.
    if (const std::optional<std::string> text = title ? JsonText(*title) : std::nullopt;
        text && !text->empty())
        page->SendMessage(WM_PAGEVIEW_SET_TITLE, 0, reinterpret_cast<LPARAM>(text->c_str()));
    // A page of the service without the function is one before the list (the user signing in): it stays.
    const std::optional<std::string> hasList = Host()->View().Evaluate(
        "typeof window.getFriendList === 'function'", CScriptBridge::kDefaultDeadline);
    // Only a plain "false" stops here; when the evaluation gives no result, the call below
    // decides.
    if (hasList && *hasList == "false") return;
    CScriptBridge& bridge = Host()->Bridge();
    const std::optional<std::string> list = bridge.CallText("getFriendList");
    if (!list || list->size() < kFriendListLeast) {
        ::MessageBoxA(page->m_hWnd, kTextNoFriendFound, "Vistrelle", MB_OK | MB_ICONINFORMATION);
        page->SendMessage(WM_COMMAND, CPageViewWnd::kClose);
        return;
    }
    // Both texts must be stored before the post, as the window reads them from this view. A
    // missing owner name is no failure and becomes empty.
    m_contacts.friendList = *list;
    m_contacts.ownerName = bridge.CallText("getOwnerName").value_or("");
    page->PostMessage(WM_CONTACTS_READY);
}

// ---- the page window ----

BEGIN_MESSAGE_MAP(CContactPageWnd, CPageViewWnd)
ON_WM_CREATE()
ON_MESSAGE(WM_CONTACTS_READY, OnContactsReady)
END_MESSAGE_MAP()

CContactPageWnd::CContactPageWnd(int command, std::string site)
    : m_command(command), m_site(std::move(site)) {}

int CContactPageWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CPageViewWnd::OnCreate(cs) == -1) return -1;
    auto view = std::make_unique<CContactWebView>();
    // The view moves into m_view only once it is created; -1 makes the creation of the popup fail.
    if (!view->CreateIn(this, PageRect(), kContactViewId)) return -1;
    view->m_notifyOwner = TRUE;
    m_view = std::move(view);
    m_view->Navigate(ContactPageUrl(m_site, m_command));
    return 0;
}

LRESULT CContactPageWnd::OnContactsReady(WPARAM, LPARAM) {
    if (const auto* view = dynamic_cast<CContactWebView*>(m_view.get())) {
        // Copied before the loop ends, because RunContactPage reads the window's own copy after
        // DoModal returns.
        m_contacts = view->Contacts();
        EndModalLoop(1);
    }
    return 0;
}

std::optional<cloud::ui::ContactList> RunContactPage(CWnd* owner, int command, const std::string& site) {
    if (ContactPageUrl(site, command).empty()) return std::nullopt;
    CWnd* frame = AfxGetMainWnd();
    CWnd* over = frame ? frame : owner;
    // The owner's rectangle has precedence for the placing, even though the popup runs over the
    // main window when there is one. Without either window the rectangle stays zero and the popup
    // lands at 0, 0.
    RECT ownerRect{};
    if (owner && owner->GetSafeHwnd())
        owner->GetWindowRect(&ownerRect);
    else if (over && over->GetSafeHwnd())
        over->GetWindowRect(&ownerRect);
    const SIZE size = ContactPageSize(command);
    const POINT at = ContactPagePlace(ownerRect, size,
                                      SIZE{::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)});
    CContactPageWnd page(command, site);
    const int ended = page.DoModal(over, at.x, at.y, size.cx, size.cy, FALSE);
    // The handle is asked for again, since the owner's window may have gone while the modal loop
    // ran.
    if (owner && owner->GetSafeHwnd()) owner->SetFocus();
    if (ended != 1) return std::nullopt;
    return page.Contacts();
}

std::string InviteSite() {
    return ReadSiteText("InviteSite", kDefaultInviteSite);
}

cloud::ui::CInviteDlg::ContactPageRunner InviteSiteContactPages() {
    // The site is read when a contact page is opened, not when the runner is made.
    return [](CWnd* owner, int command) { return RunContactPage(owner, command, InviteSite()); };
}
