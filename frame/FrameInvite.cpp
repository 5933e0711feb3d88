// The frame's invitation command (503): the invite dialog over the frame, its posts made by the account
// server client.
#include "cloud_ui/InviteDlg.h"
#include "frame/MainFrame.h"

void CMyFrameWnd::OnInvite() {
    SetPopupActive(TRUE);
    cloud::ui::RunInviteDialog(this);
    SetPopupActive(FALSE);
    FocusCurrentView();
}
