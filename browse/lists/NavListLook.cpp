/*
 * Stateless helpers over GDI and the message boxes. The drawing ones create what they need and
 * release it before returning, so callers keep ownership of the windows, DCs and fonts they pass
 * in.
 */
#include "browse/lists/NavListLook.h"

#include <cstring>

#include "platform/base/MessageBox.h"
#include "shell/popups/SkinMessageBox.h"

namespace navlist {

// A negative height asks GDI for a character height and a positive one for a cell height, so -10
// gives glyphs of 10 units.
LOGFONTA VerdanaFont(int height, int weight, bool underline) {
    LOGFONTA font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfUnderline = underline ? 1 : 0;
    font.lfQuality = 6;  // ClearType natural
    font.lfPitchAndFamily = FF_SWISS;
    std::strcpy(font.lfFaceName, "Verdana");
    return font;
}

int MeasureText(HWND window, HFONT font, const char* text) {
    if (!text || !*text || !window) return 0;
    HDC dc = ::GetDC(window);
    if (!dc) return 0;
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
    // The font is selected out before the DC goes back, since a font still selected cannot be
    // deleted by its owner.
    SelectObject(dc, old);
    ::ReleaseDC(window, dc);
    return size.cx;
}

void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void FrameSolid(HDC dc, const RECT& rect, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FrameRect(dc, &rect, brush);
    DeleteObject(brush);
}

bool AskYesNo(CWnd* owner, const std::string& message) {
    CSkinMessageBox box;
    box.m_message = message;
    box.m_title = "Confirm";
    box.m_buttonSet = CSkinMessageBox::kYesNo;
    return box.DoModal(owner) == 1;
}

void TellLibraryWarning(CWnd* owner, const std::string& message) {
    MessageBoxA(owner ? owner->GetSafeHwnd() : nullptr, message.c_str(), "Library", MB_OK | MB_ICONWARNING);
}

}  // namespace navlist
