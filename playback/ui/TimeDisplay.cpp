/*
 * Shows a play time in three adjoining statics and remembers the numbers last written, so that an
 * update touches just the parts that differ. Create comes first: it makes the windows and resets
 * those numbers. SetTime then splits a time into hours, minutes and seconds and compares each with
 * what is shown. Move and Text skip parts that have no window.
 */
#include "playback/ui/TimeDisplay.h"

#include "core/services/TextFormat.h"
#include "playback/ui/BoundedFormat.h"

namespace {

LOGFONTA TimeFont() {
    LOGFONTA font{};
    // Negative, so the 12 is the height of the characters and not of the whole cell.
    font.lfHeight = -12;
    font.lfWeight = 600;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = 6;  // ClearType natural
    font.lfPitchAndFamily = FF_SWISS;
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", "Verdana");
    return font;
}

}  // namespace

BOOL CTimeDisplay::Create(int x, int y, CWnd* parent) {
    static constexpr const char* kTexts[3] = {"00:", "00:", "00"};
    const LOGFONTA font = TimeFont();
    for (int i = 0; i < 3; ++i) {
        CGraphStatic& part = m_parts[std::size_t(i)];
        const int left = x + i * kPartWidth;
        if (!part.Create(kTexts[i], parent, CRect(left, y, left + kPartWidth, y + kPartHeight))) return FALSE;
        part.m_format = DT_CENTER | DT_VCENTER | DT_PATH_ELLIPSIS;
        part.SetLogFont(font);
        part.SetColors(kTextColour, kBackColour);
    }
    // Matches the zero texts just created; SetTime(kNoPosition) straight afterwards therefore
    // writes nothing.
    m_shown = {0, 0, 0};
    return TRUE;
}

void CTimeDisplay::Move(int x, int y) {
    for (int i = 0; i < 3; ++i) {
        CGraphStatic& part = m_parts[std::size_t(i)];
        if (part.m_hWnd)
            part.SetWindowPos(nullptr, x + i * kPartWidth, y, 0, 0,
                              SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CTimeDisplay::SetTime(uint32_t milliseconds) {
    std::array<int, 3> value{0, 0, 0};
    if (milliseconds != kNoPosition) SplitDuration(milliseconds, &value[0], &value[1], &value[2]);
    char text[kFormatText30Size];
    for (std::size_t i = 0; i < 3; ++i) {
        // Going from 00:00:59 to 00:01:00 rewrites minutes and seconds and leaves the hours alone.
        if (value[i] == m_shown[i]) continue;
        FormatText30(text, i < 2 ? "%02d:" : "%02d", value[i]);
        if (m_parts[i].m_hWnd) m_parts[i].SetWindowText(text);
        m_shown[i] = value[i];
    }
}

void CTimeDisplay::Destroy() {
    for (CGraphStatic& part : m_parts)
        part.DestroyWindow();
}

std::string CTimeDisplay::Text() const {
    std::string text;
    for (const CGraphStatic& part : m_parts)
        if (part.m_hWnd) text += part.GetWindowText();
    return text;
}
