// The frame's invitation command (503): the invite dialog over the frame, its posts made by the account
// server client.
#include "cloud/ui/InviteDlg.h"
#include "shell/frame/MainFrame.h"

void CMyFrameWnd::OnInvite() {
    SetPopupActive(TRUE);
    cloud::ui::RunInviteDialog(this);
    SetPopupActive(FALSE);
    FocusCurrentView();
}
