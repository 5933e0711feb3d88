/*
 * Filters typed characters and limits the number only when the focus leaves. While typing,
 * GetValue can therefore return a number outside the limits, and the typed handler must expect
 * that. SetLimits accepts its bounds in either order, which keeps the clamp valid.
 */
#include "import/editor/NumberEdit.h"

#include <algorithm>
#include <string>

#include "import/editor/ToolPanelTables.h"

BEGIN_MESSAGE_MAP(CNumberEdit, CSkinEdit)
ON_WM_CHAR()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

void CNumberEdit::SetLimits(int minimum, int maximum) {
    m_minimum = std::min(minimum, maximum);
    m_maximum = std::max(minimum, maximum);
}

void CNumberEdit::SetValue(int value) {
    m_value = std::clamp(value, m_minimum, m_maximum);
    SetWindowText(std::to_string(m_value).c_str());
}

int CNumberEdit::GetValue() const {
    return ParseLeadingNumber(GetWindowText());
}

void CNumberEdit::OnChar(UINT ch, UINT, UINT) {
    if (ch != VK_BACK && (ch < '0' || ch > '9')) return;
    Default();
    if (m_onTyped) m_onTyped(GetDlgCtrlID());
}

void CNumberEdit::OnKillFocus(CWnd*) {
    Default();
    SetValue(GetValue());
}
