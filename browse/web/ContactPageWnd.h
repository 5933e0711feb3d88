// The contact page of a web mail service on the invitation site: a page view popup whose page, once loaded,
// answers the script functions getFriendList (the friend list text) and getOwnerName. The popup ends with 1
// when a list came, 2 when the user closed it; a page without friends is told "No friend found." and closes.
#pragma once

#include <optional>
#include <string>

#include "browse/web/PageViewWnd.h"
#include "cloud_ui/InviteDlg.h"

inline constexpr UINT WM_CONTACTS_READY = WM_USER + 1218;  // contact view -> its page window
inline constexpr const char* kTextNoFriendFound = "No friend found.";
// Friend list texts shorter than this hold no friend.
inline constexpr std::size_t kFriendListLeast = 8;
inline constexpr const char* kDefaultInviteSite = "https://invite.vistrelle.example";

// The page of the contact command (2058 MSN, 2059 Yahoo, 2060 Gmail) on the site; empty for another command.
std::string ContactPageUrl(const std::string& site, int command);
// The popup's size for the command.
SIZE ContactPageSize(int command);
// Where a popup of the size goes: centred on the owner's rectangle, kept inside the screen, never above or
// left of 0.
POINT ContactPagePlace(const RECT& owner, SIZE size, SIZE screen);

// The page view that asks its page for the friends once the document is complete. The page's texts are kept
// as they came (never formatted or run).
class CContactWebView : public CWebPageView {
  public:
    const cloud::ui::ContactList& Contacts() const { return m_contacts; }

  protected:
    void OnDocumentComplete(bool loaded) override;

  private:
    cloud::ui::ContactList m_contacts;
};

class CContactPageWnd : public CPageViewWnd {
  public:
    CContactPageWnd(int command, std::string site);
    // What the page handed over, once the popup ended with 1.
    const std::optional<cloud::ui::ContactList>& Contacts() const { return m_contacts; }

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg LRESULT OnContactsReady(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

  private:
    int m_command;
    std::string m_site;
    std::optional<cloud::ui::ContactList> m_contacts;
};

// Runs the contact page of the command over the owner, modally; the page's friends, or nothing.
std::optional<cloud::ui::ContactList> RunContactPage(CWnd* owner, int command, const std::string& site);
// The invitation site of the site settings ([siteinfo] InviteSite).
std::string InviteSite();
// What the invite dialog opens contact pages of the invitation site with.
cloud::ui::CInviteDlg::ContactPageRunner InviteSiteContactPages();
