// The frame's invitation command (503): the invite dialog over the frame, its posts made by the account
// server client.
#include "browse/web/ContactPageWnd.h"
#include "cloud_ui/InviteDlg.h"
#include "frame/MainFrame.h"

void CMyFrameWnd::OnInvite() {
    SetPopupActive(TRUE);
    // The invite dialog opens web mail contact pages on the invitation site.
    cloud::ui::RunInviteDialog(this, InviteSiteContactPages());
    SetPopupActive(FALSE);
    FocusCurrentView();
}
