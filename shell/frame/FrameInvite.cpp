// The frame's invitation command (503): the invite dialog over the frame, its posts made by the account
// server client.
#include "cloud/account/AccountClient.h"
#include "cloud/ui/InviteDlg.h"
#include "shell/app/OptionConfig.h"
#include "shell/frame/MainFrame.h"

namespace {

// Holds the account server client while the dialog runs.
struct HeldAccountClient {
    HeldAccountClient() : client(cloud::CAccountClient::Acquire()) {}
    ~HeldAccountClient() { cloud::CAccountClient::Release(); }
    HeldAccountClient(const HeldAccountClient&) = delete;
    HeldAccountClient& operator=(const HeldAccountClient&) = delete;
    cloud::CAccountClient* client;
};

}  // namespace

void CMyFrameWnd::OnInvite() {
    HeldAccountClient account;
    if (!account.client) return;
    cloud::ui::CInviteDlg dialog(this, *account.client, GetAppOptionConfig().m_iniPath);
    SetPopupActive(TRUE);
    dialog.DoModal();
    SetPopupActive(FALSE);
    FocusCurrentView();
}
