/*
 * Filters typed characters before the suggesting edit sees them, and bypasses that base class
 * where its behaviour does not suit a dialog field, calling CSkinEdit directly. The library search
 * trims the text, then looks it up in the local or cloud tag table.
 */
#include "import/device/DeviceTagNameEdit.h"

#include "browse/lists/TagNameLookup.h"
#include "core/db/MediaDb.h"
#include "import/device/DeviceSourceChoice.h"

BEGIN_MESSAGE_MAP(CDeviceTagNameEdit, CAutoCompleteEdit)
ON_WM_CHAR()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

void CDeviceTagNameEdit::OnChar(UINT character, UINT repeat, UINT flags) {
    if (!IsTagNameCharacter(character)) return;
    CAutoCompleteEdit::OnChar(character, repeat, flags);
}

void CDeviceTagNameEdit::OnSetFocus(CWnd* old) {
    // The base empties the box for a fresh search; a tag name half typed stays.
    CSkinEdit::OnSetFocus(old);
}

BOOL CDeviceTagNameEdit::PreTranslateMessage(MSG* msg) {
    // With the list hidden, Enter and Esc skip the suggesting edit's own handling; while it shows,
    // they go there.
    if (msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd && !ListShown() &&
        (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        return CSkinEdit::PreTranslateMessage(msg);
    return CAutoCompleteEdit::PreTranslateMessage(msg);
}

CTagTable::TagList SearchLibraryTagNames(const std::string& text, bool cloud) {
    const std::string trimmed = TrimBlanks(text);
    if (trimmed.empty()) return {};
    // Paired with the Release below, so nothing may return in between. Without a connection or a
    // matching table the result stays empty.
    MediaDb* library = MediaDb::Acquire();
    CTagTable::TagList found;
    if (library->GetConnection(cloud ? TRUE : FALSE))
        if (auto* tags = dynamic_cast<CTagTable*>(library->GetTable("Tbl_Event", cloud ? TRUE : FALSE)))
            found = tags->SearchByName(trimmed.c_str(), kSuggestionLimit);
    MediaDb::Release();
    return found;
}
