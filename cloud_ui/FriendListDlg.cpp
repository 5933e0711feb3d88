/*
 * Lists the friends found on a web mail contact page and turns the ticked rows into an
 * InviteChoice. OnInitDialog builds the empty list and posts WM_FRIENDLIST_FILL; OnFill then
 * parses the page's text into rows. From there the list control itself holds the state:
 * OnItemChanging limits the ticks as they are made, and OnOK reads the addresses back from the
 * rows. Both ways out handle the sender's name: OK puts it into the choice, Cancel keeps it in the
 * ini file.
 */
#include "cloud_ui/FriendListDlg.h"

#include <algorithm>

#include "cloud_ui/InviteDialogSupport.h"

namespace cloud::ui {
namespace {

constexpr int kFriendGroup = 1;
constexpr int kNameColumn = 0;
constexpr int kEmailColumn = 1;

// The rows as shown: a friend without a name shows the address in its place; ordered by the shown name.
std::vector<InvitedFriend> ShownFriends(const std::string& friendList) {
    std::vector<InvitedFriend> friends = ParseFriendList(friendList);
    for (InvitedFriend& f : friends)
        if (f.name.empty()) f.name = f.email;
    // Names compare byte by byte, so "Zoe" comes before "adam"; friends with equal names stay in
    // the page's order.
    std::stable_sort(friends.begin(), friends.end(),
                     [](const InvitedFriend& a, const InvitedFriend& b) { return a.name < b.name; });
    return friends;
}

}  // namespace

BEGIN_MESSAGE_MAP(CFriendListDlg, CDialog)
ON_MESSAGE(WM_FRIENDLIST_FILL, OnFill)
ON_NOTIFY(LVN_ITEMCHANGING, CFriendListDlg::kList, OnItemChanging)
END_MESSAGE_MAP()

CFriendListDlg::CFriendListDlg(std::string friendList, std::string ownerName, std::string iniPath,
                               CWnd* parent)
    : CDialog(kTemplate, parent),
      friendList_(std::move(friendList)),
      ownerName_(std::move(ownerName)),
      iniPath_(std::move(iniPath)) {}

BOOL CFriendListDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    list_.SubclassDlgItem(kList, this);
    list_.SetExtendedStyle(LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES);
    list_.EnableGroupView(TRUE);
    CRect client;
    list_.GetClientRect(&client);
    list_.InsertColumn(kNameColumn, "Name", LVCFMT_LEFT, kNameColumnWidth);
    // The address column takes what is left of the client width: 500 gives 200, and a list
    // narrower than 300 gives 0 instead of a negative width.
    list_.InsertColumn(kEmailColumn, "Email", LVCFMT_LEFT, std::max(0, client.Width() - 300));
    LVGROUP group;
    group.mask = LVGF_HEADER | LVGF_GROUPID;
    group.pszHeader = "Friend list";
    group.iGroupId = kFriendGroup;
    list_.InsertGroup(-1, &group);
    // Posted, not called, so the rows and the focus on the list come after the dialog's own
    // initial focus handling, which returning TRUE asks for.
    PostMessage(WM_FRIENDLIST_FILL);
    if (CWnd* name = GetDlgItem(kNameBox)) {
        name->SendMessage(EM_LIMITTEXT, kInviteNameLimit);
        // A name kept from an earlier invitation wins over the contact page's account holder.
        const std::string kept = ReadInviteName(iniPath_);
        name->SetWindowText((kept.empty() ? ownerName_ : kept).c_str());
    }
    return TRUE;
}

// The page's texts are shown as they are, never read as anything but plain text.
LRESULT CFriendListDlg::OnFill(WPARAM, LPARAM) {
    list_.DeleteAllItems();
    for (const InvitedFriend& f : ShownFriends(friendList_)) {
        LVITEMA item;
        item.mask = LVIF_TEXT | LVIF_GROUPID;
        // Appending at the current count preserves the order ShownFriends sorted.
        item.iItem = list_.GetItemCount();
        item.pszText = const_cast<char*>(f.name.c_str());
        item.iGroupId = kFriendGroup;
        const int row = list_.InsertItem(&item);
        if (row >= 0) list_.SetItemText(row, kEmailColumn, f.email.c_str());
    }
    list_.SetFocus();
    return 0;
}

int CFriendListDlg::TickedCount() const {
    int ticked = 0;
    for (int i = 0; i < list_.GetItemCount(); ++i)
        if (list_.GetCheck(i)) ++ticked;
    return ticked;
}

// Runs before the change is applied, so TickedCount does not yet include this row: with
// kInviteBatch rows ticked, one more is refused by a TRUE result. State image 2 is the ticked box;
// selection changes and unticking pass.
void CFriendListDlg::OnItemChanging(NMHDR* header, LRESULT* result) {
    const auto& change = *reinterpret_cast<const NMLISTVIEW*>(header);
    const bool ticking = (change.uNewState & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2) &&
                         (change.uOldState & LVIS_STATEIMAGEMASK) != INDEXTOSTATEIMAGEMASK(2);
    if (ticking && TickedCount() >= static_cast<int>(kInviteBatch)) {
        Tell(*this, kTextFiveFriends, MB_ICONWARNING);
        *result = TRUE;
        return;
    }
    *result = FALSE;
}

void CFriendListDlg::OnOK() {
    // OK can be pressed again after AcceptChoice refused, so addresses from the earlier try must
    // go first.
    choice_.addresses.clear();
    for (int i = 0; i < list_.GetItemCount() && choice_.addresses.size() < kInviteBatch; ++i) {
        if (!list_.GetCheck(i)) continue;
        std::string address = Trimmed(list_.GetItemText(i, kEmailColumn));
        // A ticked row whose text is no address is skipped silently; if no row is left,
        // AcceptChoice shows the balloon at the list.
        if (LooksLikeEmailAddress(address)) choice_.addresses.push_back(std::move(address));
    }
    if (AcceptChoice(*this, choice_, kList, kTextCheckFriends, kNameBox)) CDialog::OnOK();
}

void CFriendListDlg::OnCancel() {
    KeepNameOnCancel(*this, kNameBox, iniPath_);
    CDialog::OnCancel();
}

}  // namespace cloud::ui
