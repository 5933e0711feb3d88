/*
 * Passes each message to the base edit before telling the owner, so an owner that reads the text
 * from the callback sees the key already applied. A refused character reaches neither.
 */
#include "import/export/ExportNameEdit.h"

#include "import/device/DeviceSourceChoice.h"

BEGIN_MESSAGE_MAP(CExportNameEdit, CSkinEdit)
ON_WM_CHAR()
ON_WM_KEYDOWN()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

void CExportNameEdit::OnChar(UINT character, UINT repeat, UINT flags) {
    if (!IsTagNameCharacter(character)) return;
    CSkinEdit::OnChar(character, repeat, flags);
    Tell(kCharacter);
}

void CExportNameEdit::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    CSkinEdit::OnKeyDown(key, repeat, flags);
    Tell(kKeyDown);
}

void CExportNameEdit::OnKillFocus(CWnd* next) {
    CSkinEdit::OnKillFocus(next);
    Tell(kFocusLost);
}
