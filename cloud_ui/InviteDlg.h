// Inviting friends: the invite dialog (template 1030) lets the user type the addresses (CInviteEmailDlg,
// template 1032) or take them from a web mail contact page (run by the caller's contact page runner, then
// ticked in CFriendListDlg, template 1031), and sends them to the account server from a sender thread under
// the busy popup. The outcome told is the server's answer.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/account/Invitations.h"
#include "platform/ui/Afx.h"
#include "platform/ui/AfxControls.h"

class CTipPopupWnd;

namespace cloud::ui {

inline constexpr const char* kTextFiveFriends = "Sorry, currently you can only invite 5 friends at a time";
inline constexpr const char* kTextTypeValidAddress = "Please type a valid email address.";
inline constexpr const char* kTextTypeValidAddresses = "Please type valid email addresses.";
inline constexpr const char* kTextTypeName = "Please type your name.";
inline constexpr const char* kTextStopInviting = "Are you sure you want to stop sending invite?";

// The sender's name kept between invitations ([Main] InviteName of Option.ini).
std::string ReadInviteName(const std::string& iniPath);
void WriteInviteName(const std::string& iniPath, const std::string& name);

// The address box: Enter is refused after five lines and after a line that is not an address.
class CInviteAddressEdit : public CEdit {
  protected:
    afx_msg void OnChar(UINT character, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()
};

// What a choosing dialog hands to the invite dialog.
struct InviteChoice {
    std::vector<std::string> addresses;
    std::string senderName;
};

// What a contact page hands back: its friend list text and the name of its account holder.
struct ContactList {
    std::string friendList;
    std::string ownerName;
};

class CInviteEmailDlg : public CDialog {
  public:
    static constexpr UINT kTemplate = 1032;
    static constexpr int kAddressBox = 2006;
    static constexpr int kNameBox = 2066;
    static constexpr int kAddressLimit = 200;

    CInviteEmailDlg(std::string iniPath, CWnd* parent)
        : CDialog(kTemplate, parent), iniPath_(std::move(iniPath)) {}
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    const InviteChoice& Choice() const { return choice_; }

  private:
    std::string iniPath_;
    CInviteAddressEdit addressBox_;
    InviteChoice choice_;
};

class CInviteDlg : public CDialog {
  public:
    static constexpr UINT kTemplate = 1030;
    enum Command { kMsnContacts = 2058, kYahooContacts = 2059, kGmailContacts = 2060, kTypeAddresses = 2061 };
    static constexpr int kBusySent = 1;
    static constexpr int kBusyFailed = 3;
    // Runs a web mail service's contact page for the command; what it handed back, or nothing when the
    // user closed it or it had no friends.
    using ContactPageRunner = std::function<std::optional<ContactList>(CWnd* owner, int command)>;

    // The server link must outlive the dialog. Without a runner the contact buttons are disabled.
    CInviteDlg(CWnd* owner, AccountServerLink& server, std::string iniPath,
               ContactPageRunner runContactPage = {});
    ~CInviteDlg() override;
    BOOL OnInitDialog() override;

    // Sends the addresses under the busy popup; true when the server took them. A failure is told in a
    // message box.
    bool SendInvitations(const InviteChoice& choice);
    bool StopAsked() const { return stopAsked_.load(); }

  protected:
    afx_msg void OnTypeAddresses();
    afx_msg void OnWebContacts(UINT command);
    afx_msg LRESULT OnBusyStart(WPARAM, LPARAM);
    afx_msg LRESULT OnBusyCancel(WPARAM, LPARAM);
    afx_msg LRESULT OnInviteSent(WPARAM sent, LPARAM);
    DECLARE_MESSAGE_MAP()

  private:
    AccountServerLink& server_;
    std::string iniPath_;
    ContactPageRunner runContactPage_;
    InviteChoice sending_;
    std::unique_ptr<CInviteSender> sender_;
    CTipPopupWnd* busy_ = nullptr;  // while the sending runs
    std::string errorText_;
    std::atomic<bool> stopAsked_{false};
};

// Runs the invite dialog modally over the owner, posting through the account server client, keeping the
// sender's name in the program's options file and opening contact pages with the runner (the page windows
// live above this module; none leaves the contact buttons disabled); the dialog's result, -1 without a
// client.
INT_PTR RunInviteDialog(CWnd* owner, const CInviteDlg::ContactPageRunner& runContactPage);

}  // namespace cloud::ui
