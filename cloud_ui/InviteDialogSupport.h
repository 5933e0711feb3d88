// What the invite dialog and its two choosing dialogs share: reading and trimming their boxes, a balloon
// at a box, a message box, and the sender's name kept when a choosing dialog is cancelled.
#pragma once

#include <string>

#include "cloud_ui/InviteDlg.h"
#include "platform/ui/Afx.h"

namespace cloud::ui {

inline constexpr int kInviteNameLimit = 200;  // characters of the sender's name box

std::string Trimmed(std::string text);
// The text of the dialog's item; empty when it has none.
std::string ItemText(CWnd& dialog, int id);
// A warning balloon without title at the dialog's item.
void Complain(CWnd& dialog, int id, const char* text);
void Tell(CWnd& owner, const char* text, UINT icon);
// OK of a choosing dialog with its collected addresses: without addresses the balloon noAddresses at the
// address item, without a name "Please type your name." at the name box (both false); else the trimmed
// name is taken into the choice and true returned.
bool AcceptChoice(CWnd& dialog, InviteChoice& choice, int addressItem, const char* noAddresses, int nameBox);
// The trimmed name of the name box, kept in Option.ini for the next time when it is not empty.
void KeepNameOnCancel(CWnd& dialog, int nameBox, const std::string& iniPath);

}  // namespace cloud::ui
