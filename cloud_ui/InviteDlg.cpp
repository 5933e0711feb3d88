/*
 * Collects addresses and a sender's name, then posts them to the account server while a busy popup
 * blocks the user. CInviteDlg hides itself, runs one of the choosing dialogs and passes its choice
 * to SendInvitations. That call runs the popup; the popup's start message starts the sender
 * thread, and WM_INVITE_SENT ends the popup with the outcome. sending_, errorText_ and busy_ carry
 * the state between SendInvitations and these handlers.
 */
#include "cloud_ui/InviteDlg.h"

#include "cloud/account/AccountClient.h"
#include "cloud_ui/FriendListDlg.h"
#include "cloud_ui/InviteDialogSupport.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Profile.h"
#include "shell/app/OptionConfig.h"
#include "shell/popups/TipPopupWnd.h"

namespace cloud::ui {
namespace {

constexpr int kInviteNameSize = 512;

}  // namespace

std::string ReadInviteName(const std::string& iniPath) {
    if (iniPath.empty()) return {};
    // A longer stored name is cut to 511 characters and the closing null.
    char name[kInviteNameSize] = {};
    GetPrivateProfileStringA("Main", "InviteName", "", name, sizeof name, iniPath.c_str());
    return name;
}

void WriteInviteName(const std::string& iniPath, const std::string& name) {
    if (!iniPath.empty()) WritePrivateProfileStringA("Main", "InviteName", name.c_str(), iniPath.c_str());
}

// ---- address box ----

BEGIN_MESSAGE_MAP(CInviteAddressEdit, CEdit)
ON_WM_CHAR()
END_MESSAGE_MAP()

void CInviteAddressEdit::OnChar(UINT character, UINT repeat, UINT flags) {
    // Only Enter is checked. Returning without the base call swallows the key, so the caret stays
    // on the line that needs correcting.
    if (character == VK_RETURN) {
        switch (CheckAddressEnter(GetWindowText())) {
            case AddressEnter::kTooMany:
                Tell(*this, kTextFiveFriends, MB_ICONWARNING);
                return;
            case AddressEnter::kInvalidLine:
                Tell(*this, kTextTypeValidAddress, MB_ICONWARNING);
                return;
            case AddressEnter::kNewLine:
                break;
        }
    }
    CEdit::OnChar(character, repeat, flags);
}

// ---- typed addresses ----

BOOL CInviteEmailDlg::OnInitDialog() {
    addressBox_.SubclassDlgItem(kAddressBox, this);
    addressBox_.SetLimitText(kAddressLimit);
    if (CWnd* name = GetDlgItem(kNameBox)) name->SetWindowText(ReadInviteName(iniPath_).c_str());
    CDialog::OnInitDialog();
    addressBox_.SetFocus();
    return FALSE;  // the focus is set
}

void CInviteEmailDlg::OnOK() {
    choice_.addresses = CollectInviteAddresses(ItemText(*this, kAddressBox));
    if (AcceptChoice(*this, choice_, kAddressBox, kTextTypeValidAddresses, kNameBox)) CDialog::OnOK();
}

void CInviteEmailDlg::OnCancel() {
    KeepNameOnCancel(*this, kNameBox, iniPath_);
    CDialog::OnCancel();
}

// ---- the invite dialog ----

BEGIN_MESSAGE_MAP(CInviteDlg, CDialog)
ON_COMMAND(CInviteDlg::kTypeAddresses, OnTypeAddresses)
ON_COMMAND_RANGE(CInviteDlg::kMsnContacts, CInviteDlg::kGmailContacts, OnWebContacts)
ON_MESSAGE(WM_TIPPOPUP_START, OnBusyStart)
ON_MESSAGE(WM_TIPPOPUP_CANCEL, OnBusyCancel)
ON_MESSAGE(WM_INVITE_SENT, OnInviteSent)
END_MESSAGE_MAP()

CInviteDlg::CInviteDlg(CWnd* owner, AccountServerLink& server, std::string iniPath,
                       ContactPageRunner runContactPage)
    : CDialog(kTemplate, owner),
      server_(server),
      iniPath_(std::move(iniPath)),
      runContactPage_(std::move(runContactPage)) {}

CInviteDlg::~CInviteDlg() = default;  // the sender joins its thread

BOOL CInviteDlg::OnInitDialog() {
    // The three contact commands have consecutive ids, 2058 to 2060; this loop and the
    // ON_COMMAND_RANGE entry both rely on that.
    if (!runContactPage_)
        for (int id = kMsnContacts; id <= kGmailContacts; ++id)
            if (CWnd* button = GetDlgItem(id)) button->EnableWindow(FALSE);
    return CDialog::OnInitDialog();
}

// The dialog is only hidden while the user types, so Cancel can bring it back. After a confirmed
// choice it closes whether or not the sending worked, since SendInvitations has already told of a
// failure.
void CInviteDlg::OnTypeAddresses() {
    ShowWindow(SW_HIDE);
    CInviteEmailDlg choosing(iniPath_, this);
    if (choosing.DoModal() != IDOK) {
        ShowWindow(SW_SHOW);
        return;
    }
    SendInvitations(choosing.Choice());
    EndDialog(IDOK);
}

// The contact page's friends are ticked in the friend list; the invite dialog closes after the list, sent
// or not.
void CInviteDlg::OnWebContacts(UINT command) {
    // Calling an empty std::function would throw, so the command is ignored without a runner even
    // if it arrives despite the disabled buttons.
    if (!runContactPage_) return;
    ShowWindow(SW_HIDE);
    const std::optional<ContactList> contacts = runContactPage_(this, static_cast<int>(command));
    if (!contacts) {
        ShowWindow(SW_SHOW);
        return;
    }
    CFriendListDlg choosing(contacts->friendList, contacts->ownerName, iniPath_, this);
    if (choosing.DoModal() == IDOK) SendInvitations(choosing.Choice());
    EndDialog(IDOK);
}

bool CInviteDlg::SendInvitations(const InviteChoice& choice) {
    if (choice.addresses.empty()) return false;
    // An earlier sender is destroyed, and its thread joined, before sending_ and the result fields
    // are set for the new run.
    sender_.reset();
    sending_ = choice;
    errorText_.clear();
    stopAsked_ = false;
    CTipPopupWnd popup;
    // busy_ points at a local popup, so it is valid only during DoModal and is cleared right
    // after; the handlers test it before use.
    busy_ = &popup;
    // Without its image the popup is not run: the result is -1, nothing is sent, and the failure
    // message below appears.
    const int result = popup.LoadImage("zemwait") ? popup.DoModal(this, m_hWnd, FALSE) : -1;
    busy_ = nullptr;
    if (result == kBusySent) return true;
    Tell(*this, errorText_.empty() ? kTextInviteNoAnswer : errorText_.c_str(), MB_ICONERROR);
    return false;
}

// By now busy_ is set, so a sender that fails to start can end the popup at once with kBusyFailed.
// errorText_ is then still empty and kTextInviteNoAnswer is told.
LRESULT CInviteDlg::OnBusyStart(WPARAM, LPARAM) {
    sender_ = std::make_unique<CInviteSender>();
    if (!sender_->Start(server_, sending_.senderName, sending_.addresses, m_hWnd) && busy_)
        busy_->EndModalLoop(kBusyFailed);
    return 0;
}

// Escape in the popup: the post under way is not cut; the popup ends when the sender reports.
LRESULT CInviteDlg::OnBusyCancel(WPARAM, LPARAM) {
    // A Yes only sets the flag behind StopAsked(). If the server still takes the invitations,
    // SendInvitations returns true all the same.
    if (::MessageBoxA(m_hWnd, kTextStopInviting, "Vistrelle", MB_YESNO | MB_ICONWARNING) == IDYES)
        stopAsked_ = true;
    return 0;
}

LRESULT CInviteDlg::OnInviteSent(WPARAM, LPARAM) {
    // Without a sender there is no result to collect, so the message is ignored. Otherwise the
    // outcome is taken before the sender is destroyed.
    if (!sender_) return 0;
    const InviteOutcome outcome = sender_->Finish();
    sender_.reset();
    errorText_ = outcome.errorText;
    if (busy_) busy_->EndModalLoop(outcome.sent ? kBusySent : kBusyFailed);
    return 0;
}

INT_PTR RunInviteDialog(CWnd* owner, const CInviteDlg::ContactPageRunner& runContactPage) {
    CAccountClient* client = CAccountClient::Acquire();
    INT_PTR result = -1;
    if (client) {
        // The dialog refers to the client, so it lives in this inner block and is gone, with its
        // sender thread, before Release. Release is called even when Acquire gave null.
        CInviteDlg dialog(owner, *client, GetAppOptionConfig().m_iniPath, runContactPage);
        result = dialog.DoModal();
    }
    CAccountClient::Release();
    return result;
}

}  // namespace cloud::ui
