// The friend list of a web mail contact page (template 1031): one row per friend with a check box, name and
// address, under the group "Friend list"; the user ticks up to five and gives the sender's name. OK hands
// the ticked addresses to the invite dialog.
#pragma once

#include <string>

#include "cloud_ui/InviteDlg.h"
#include "platform/ui/ListView.h"

namespace cloud::ui {

inline constexpr const char* kTextCheckFriends = "Please check friends you want to invite.";
inline constexpr UINT WM_FRIENDLIST_FILL = WM_USER + 1000;

class CFriendListDlg : public CDialog {
  public:
    static constexpr UINT kTemplate = 1031;
    static constexpr int kList = 2062;
    static constexpr int kNameBox = 2066;
    static constexpr int kNameColumnWidth = 280;

    // friendList: the contact page's text; ownerName: the page's account holder, the name offered when
    // none was kept.
    CFriendListDlg(std::string friendList, std::string ownerName, std::string iniPath, CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    const InviteChoice& Choice() const { return choice_; }
    CListCtrl& List() { return list_; }

  protected:
    afx_msg LRESULT OnFill(WPARAM, LPARAM);
    afx_msg void OnItemChanging(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

  private:
    int TickedCount() const;

    std::string friendList_;
    std::string ownerName_;
    std::string iniPath_;
    CListCtrl list_;
    InviteChoice choice_;
};

}  // namespace cloud::ui
