/*
 * Lets the user invite friends by mail: the address dialog collects addresses and a sender name,
 * and the invite dialog sends them behind a modal busy popup. The popup's start message makes
 * CInviteDlg create a CInviteSender, and the sender's report ends the popup's loop with the
 * result. These handlers run while SendInvitations is still inside DoModal, so they pass state
 * through sender_, sending_, errorText_ and busy_. The sender name is kept in the ini file between
 * uses.
 */
#include "cloud/ui/InviteDlg.h"

#include <cctype>

#include "cloud/account/AccountClient.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Profile.h"
#include "shell/app/OptionConfig.h"
#include "shell/popups/BalloonMsg.h"
#include "shell/popups/TipPopupWnd.h"

namespace cloud::ui {
namespace {

constexpr int kNameLimit = 200;
constexpr int kInviteNameSize = 512;

std::string Trimmed(std::string text) {
    // Takes an unsigned char because isspace is undefined for negative values, which a plain char
    // can hold for letters beyond ASCII.
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    size_t first = 0;
    while (first < text.size() && blank(text[first]))
        ++first;
    return text.substr(first);
}

// A missing control reads as empty text, so callers treat it like a box left blank.
std::string ItemText(CWnd& dialog, int id) {
    CWnd* item = dialog.GetDlgItem(id);
    return item ? item->GetWindowText() : std::string();
}

void Complain(CWnd& dialog, int id, const char* text) {
    CWnd* item = dialog.GetDlgItem(id);
    if (item)
        CBalloonMsg::Show(AfxGetInstanceHandle(), text, "", item->m_hWnd, dialog.m_hWnd, kBalloonIconWarning);
}

// The trimmed name of the name box; a choosing dialog cancelled with a name keeps it for the next time.
void KeepNameOnCancel(CWnd& dialog, int nameBox, const std::string& iniPath) {
    const std::string name = Trimmed(ItemText(dialog, nameBox));
    // A blank name box leaves the stored name as it is.
    if (!name.empty()) WriteInviteName(iniPath, name);
}

void Tell(CWnd& owner, const char* text, UINT icon) {
    ::MessageBoxA(owner.m_hWnd, text, "Vistrelle", MB_OK | icon);
}

}  // namespace

std::string ReadInviteName(const std::string& iniPath) {
    if (iniPath.empty()) return {};
    char name[kInviteNameSize] = {};
    // A name longer than the buffer is cut to 511 characters and the closing zero; a missing key
    // gives an empty name.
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
    if (character == VK_RETURN) {
        // The text is checked as it stands before the new line, since only CEdit::OnChar below
        // puts the character in; returning early swallows the Enter.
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
    // The box must be attached before the limit can be set on it.
    addressBox_.SubclassDlgItem(kAddressBox, this);
    addressBox_.SetLimitText(kAddressLimit);
    if (CWnd* name = GetDlgItem(kNameBox)) name->SetWindowText(ReadInviteName(iniPath_).c_str());
    CDialog::OnInitDialog();
    addressBox_.SetFocus();
    return FALSE;  // the focus is set
}

void CInviteEmailDlg::OnOK() {
    // Addresses are checked before the name, and each failure leaves the dialog open with a
    // balloon at the box concerned. Choice() is complete only when the dialog ends with IDOK.
    choice_.addresses = CollectInviteAddresses(ItemText(*this, kAddressBox));
    if (choice_.addresses.empty()) {
        Complain(*this, kAddressBox, kTextTypeValidAddresses);
        return;
    }
    choice_.senderName = Trimmed(ItemText(*this, kNameBox));
    if (choice_.senderName.empty()) {
        Complain(*this, kNameBox, kTextTypeName);
        return;
    }
    CDialog::OnOK();
}

void CInviteEmailDlg::OnCancel() {
    // The name is read before the base class ends the dialog, while the box can still be asked for
    // its text.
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
    // Without a page runner the contact buttons are greyed. The loop relies on their ids being
    // consecutive, as does the command range in the message map.
    if (!runContactPage_)
        for (int id = kMsnContacts; id <= kGmailContacts; ++id)
            if (CWnd* button = GetDlgItem(id)) button->EnableWindow(FALSE);
    return CDialog::OnInitDialog();
}

void CInviteDlg::OnTypeAddresses() {
    ShowWindow(SW_HIDE);
    CInviteEmailDlg choosing(iniPath_, this);
    if (choosing.DoModal() != IDOK) {
        ShowWindow(SW_SHOW);
        return;
    }
    // The result is not needed here: SendInvitations has already shown any send failure itself,
    // and the dialog closes either way.
    SendInvitations(choosing.Choice());
    EndDialog(IDOK);
}

// The friend list dialog that ticks friends of a contact page's list comes with the contact pages.
void CInviteDlg::OnWebContacts(UINT command) {
    if (!runContactPage_) return;
    ShowWindow(SW_HIDE);
    if (!runContactPage_(this, static_cast<int>(command))) ShowWindow(SW_SHOW);
}

bool CInviteDlg::SendInvitations(const InviteChoice& choice) {
    if (choice.addresses.empty()) return false;
    // An earlier sender goes first, and its thread is joined, before the data for the new send is
    // replaced.
    sender_.reset();
    sending_ = choice;
    errorText_.clear();
    stopAsked_ = false;
    CTipPopupWnd popup;
    // Points at a local popup, so it is set only while DoModal can run and cleared right after;
    // the handlers test it before use.
    busy_ = &popup;
    // If the image does not load, the popup never runs and -1 takes the failure path below.
    const int result = popup.LoadImage("zemwait") ? popup.DoModal(this, m_hWnd, FALSE) : -1;
    busy_ = nullptr;
    if (result == kBusySent) return true;
    Tell(*this, errorText_.empty() ? kTextInviteNoAnswer : errorText_.c_str(), MB_ICONERROR);
    return false;
}

LRESULT CInviteDlg::OnBusyStart(WPARAM, LPARAM) {
    sender_ = std::make_unique<CInviteSender>();
    // A sender that did not start will not report, so the popup is ended here; otherwise it would
    // wait on.
    if (!sender_->Start(server_, sending_.senderName, sending_.addresses, m_hWnd) && busy_)
        busy_->EndModalLoop(kBusyFailed);
    return 0;
}

// Escape in the popup: the post under way is not cut; the popup ends when the sender reports.
LRESULT CInviteDlg::OnBusyCancel(WPARAM, LPARAM) {
    if (::MessageBoxA(m_hWnd, kTextStopInviting, "Vistrelle", MB_YESNO | MB_ICONWARNING) == IDYES)
        stopAsked_ = true;
    return 0;
}

LRESULT CInviteDlg::OnInviteSent(WPARAM, LPARAM) {
    // A report that arrives after its sender was dropped has no outcome to collect and is ignored.
    if (!sender_) return 0;
    const InviteOutcome outcome = sender_->Finish();
    sender_.reset();
    // Stored before the popup's loop ends, because SendInvitations reads it as soon as DoModal
    // returns.
    errorText_ = outcome.errorText;
    if (busy_) busy_->EndModalLoop(outcome.sent ? kBusySent : kBusyFailed);
    return 0;
}

INT_PTR RunInviteDialog(CWnd* owner) {
    CAccountClient* client = CAccountClient::Acquire();
    INT_PTR result = -1;
    if (client) {
        // The dialog keeps a reference to the client, so it lives in this inner block and is
        // destroyed, its sender thread joined, before Release. Without a client the result stays
        // -1.
        CInviteDlg dialog(owner, *client, GetAppOptionConfig().m_iniPath);
        result = dialog.DoModal();
    }
    CAccountClient::Release();
    return result;
}

}  // namespace cloud::ui
