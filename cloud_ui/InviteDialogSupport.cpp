/*
 * Reads, trims and checks the boxes of the invite dialogs, and tells the user what is wrong.
 * AcceptChoice is the last gate before a choosing dialog closes with OK: the caller fills in the
 * addresses first, and the dialog must stay open when it returns false.
 */
#include "cloud_ui/InviteDialogSupport.h"

#include <cctype>

#include "cloud_ui/InviteDlg.h"
#include "platform/base/MessageBox.h"
#include "shell/popups/BalloonMsg.h"

namespace cloud::ui {

std::string Trimmed(std::string text) {
    // The unsigned char parameter matters: std::isspace is undefined for negative values, which
    // plain char can give for bytes above 127.
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    size_t first = 0;
    while (first < text.size() && blank(text[first]))
        ++first;
    return text.substr(first);
}

std::string ItemText(CWnd& dialog, int id) {
    CWnd* item = dialog.GetDlgItem(id);
    return item ? item->GetWindowText() : std::string();
}

void Complain(CWnd& dialog, int id, const char* text) {
    CWnd* item = dialog.GetDlgItem(id);
    if (item)
        CBalloonMsg::Show(AfxGetInstanceHandle(), text, "", item->m_hWnd, dialog.m_hWnd, kBalloonIconWarning);
}

bool AcceptChoice(CWnd& dialog, InviteChoice& choice, int addressItem, const char* noAddresses, int nameBox) {
    if (choice.addresses.empty()) {
        Complain(dialog, addressItem, noAddresses);
        return false;
    }
    // The addresses are checked before the name, so one press of OK shows at most one balloon.
    choice.senderName = Trimmed(ItemText(dialog, nameBox));
    if (choice.senderName.empty()) {
        Complain(dialog, nameBox, kTextTypeName);
        return false;
    }
    return true;
}

void KeepNameOnCancel(CWnd& dialog, int nameBox, const std::string& iniPath) {
    const std::string name = Trimmed(ItemText(dialog, nameBox));
    if (!name.empty()) WriteInviteName(iniPath, name);
}

void Tell(CWnd& owner, const char* text, UINT icon) {
    ::MessageBoxA(owner.m_hWnd, text, "Vistrelle", MB_OK | icon);
}

}  // namespace cloud::ui
