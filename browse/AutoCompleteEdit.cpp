/*
 * Runs a suggestion search behind a text edit and keeps its popup list in step. A character goes
 * first to the base edit, then OnChar either calls RunLookup or leaves that to a timer; RunLookup
 * hands the trimmed text to the lookup callback and places the result under the edit. The handlers
 * of kSuggestionMoved and kSuggestionClicked write the entry's name back into the edit. m_typed
 * separates user text from the cue, and m_lastLookup both suppresses repeated searches and
 * restores the searched text when the selection leaves the list.
 */
#include "browse/AutoCompleteEdit.h"

#include "platform/base/Clock.h"
#include "platform/base/Text.h"

BEGIN_MESSAGE_MAP(CAutoCompleteEdit, CSkinEdit)
ON_WM_CHAR()
ON_WM_KEYDOWN()
ON_WM_TIMER()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_MESSAGE(kSuggestionMoved, OnSuggestionMoved)
ON_MESSAGE(kSuggestionClicked, OnSuggestionClicked)
END_MESSAGE_MAP()

std::string TrimmedText(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

namespace {

// The lower-case letter of the Latin, Greek and Cyrillic capitals, whatever the process locale.
wchar_t FoldCase(wchar_t c) {
    // These blocks keep each small letter 0x20 above its capital, as 0x416 becomes 0x436. 0xD7 is
    // the multiplication sign amid the Latin capitals and has no small form.
    if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB) ||
        (c >= 0x410 && c <= 0x42F))
        return static_cast<wchar_t>(c + 0x20);
    if (c >= 0x400 && c <= 0x40F) return static_cast<wchar_t>(c + 0x50);
    if (c >= 0x100 && c <= 0x17F && c % 2 == 0 && c != 0x130 && c != 0x138)
        return static_cast<wchar_t>(c + 1);
    return c;
}

}  // namespace

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
    const std::wstring wa = platform::Utf8ToWide(a);
    const std::wstring wb = platform::Utf8ToWide(b);
    if (wa.size() != wb.size()) return false;
    for (size_t i = 0; i < wa.size(); ++i)
        if (FoldCase(wa[i]) != FoldCase(wb[i])) return false;
    return true;
}

CAutoCompleteEdit::CAutoCompleteEdit() = default;

CAutoCompleteEdit::~CAutoCompleteEdit() {
    if (m_timer && m_hWnd) KillTimer(m_timer);
    m_list.reset();
}

void CAutoCompleteEdit::SetTextColor(COLORREF colour) {
    // The cue's grey is not remembered, since m_normalColour is what OnSetFocus brings back for
    // typing.
    if (colour != kCueColour) m_normalColour = colour;
    CSkinEdit::SetTextColor(colour);
}

void CAutoCompleteEdit::SetCueText(const std::string& cue) {
    m_cue = cue;
    if (m_hWnd && ::GetFocus() != m_hWnd) ShowCue();
}

void CAutoCompleteEdit::ShowCue() {
    if (m_cue.empty()) return;
    CSkinEdit::SetTextColor(kCueColour);
    SetWindowText(m_cue.c_str());
    m_typed = false;
}

std::string CAutoCompleteEdit::TypedText() const {
    // While a cue is set, the window text counts only after a character or a clicked suggestion
    // has set m_typed; without a cue it always counts.
    if (!m_typed && !m_cue.empty()) return {};
    return TrimmedText(GetWindowText());
}

CTag* CAutoCompleteEdit::GetSelectedSuggestion() const {
    if (!m_list) return nullptr;
    if (CTag* selected = m_list->GetSelectedItem()) return selected;
    // HideList leaves the items in place, so an entry can still be read after Enter has hidden the
    // list.
    return m_list->Items().empty() ? nullptr : m_list->Items().front().get();
}

bool CAutoCompleteEdit::ListShown() const {
    return m_list && m_list->GetSafeHwnd() && m_list->IsWindowVisible();
}

void CAutoCompleteEdit::OnChar(UINT ch, UINT repeat, UINT flags) {
    if (ch == VK_RETURN || ch == VK_ESCAPE) return;
    m_typed = true;
    CSkinEdit::OnChar(ch, repeat, flags);
    if (!m_lookup) return;
    const std::uint64_t now = platform::GetClock()->NowMs();
    // The first key, or one at least 100 ms after the previous, searches at once; quicker keys
    // share one timer that is not restarted. With keys at 0, 40, 90 and 130 ms, the first
    // searches, the second sets the timer for about 140, and the others only move m_lastTick.
    if (!m_everTyped || now - m_lastTick >= kLookupDelayMs) {
        if (m_timer) {
            KillTimer(m_timer);
            m_timer = 0;
        }
        m_lastTick = now;
        m_everTyped = true;
        RunLookup();
    } else {
        if (!m_timer) m_timer = SetTimer(kLookupTimer, static_cast<UINT>(kLookupDelayMs), nullptr);
        m_lastTick = now;
    }
}

void CAutoCompleteEdit::OnTimer(UINT_PTR id) {
    if (id != kLookupTimer) {
        CSkinEdit::OnTimer(id);
        return;
    }
    // Windows timers repeat until killed; clearing m_timer lets OnChar set the next one.
    KillTimer(kLookupTimer);
    m_timer = 0;
    RunLookup();
}

void CAutoCompleteEdit::RunLookup() {
    const std::string text = TypedText();
    if (text.empty()) {
        HideList();
        // Forgotten so that typing the same text again after emptying the edit searches anew.
        m_lastLookup.clear();
        return;
    }
    if (SameTextIgnoringCase(text, m_lastLookup)) return;
    m_lastLookup = text;
    ++m_lookupCount;
    CTagTable::TagList found = m_lookup ? m_lookup(text) : CTagTable::TagList();
    if (found.empty()) {
        HideList();
        return;
    }
    if (!m_list) {
        m_list = std::make_unique<CTagSuggestList>(true);
        m_list->SetColours(RGB(102, 112, 138), RGB(82, 92, 115));
        // A click on the list must leave the activation and the focus with the edit.
        const DWORD exStyle = WS_EX_LAYERED | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
        if (!m_list->Create(WS_POPUP, exStyle, CRect(0, 0, 200, 100), this, m_hWnd)) {
            m_list.reset();
            return;
        }
        SetLayeredWindowAttributes(m_list->m_hWnd, 0, kListAlpha, LWA_ALPHA);
    }
    SIZE size{200, 100};
    m_list->SetItems(std::move(found), 1, 0, &size);
    CRect edit;
    GetWindowRect(&edit);
    // Showing without activation matters: losing the focus would run OnKillFocus, which hides the
    // list and puts back the cue.
    m_list->SetWindowPos(nullptr, edit.left, edit.bottom, size.cx, size.cy,
                         SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CAutoCompleteEdit::HideList() {
    if (ListShown()) m_list->ShowWindow(SW_HIDE);
}

bool CAutoCompleteEdit::HandleKey(UINT key) {
    switch (key) {
        case VK_RETURN:
            HideList();
            NotifyParent();
            return true;
        case VK_ESCAPE:
            // Without suggestions up, Escape is the window's (a dialog closes).
            if (!ListShown()) return false;
            HideList();
            return true;
        case VK_UP:
        case VK_DOWN:
            if (m_list) m_list->MoveSelection(key == VK_DOWN);
            return true;
        default:
            return false;
    }
}

BOOL CAutoCompleteEdit::PreTranslateMessage(MSG* msg) {
    // A key taken here is not dispatched, so OnKeyDown does not handle it a second time.
    if (msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd && HandleKey(static_cast<UINT>(msg->wParam)))
        return TRUE;
    return CSkinEdit::PreTranslateMessage(msg);
}

void CAutoCompleteEdit::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    if (HandleKey(key)) return;
    CSkinEdit::OnKeyDown(key, repeat, flags);
}

void CAutoCompleteEdit::NotifyParent() {
    if (CWnd* parent = GetParent()) parent->SendMessage(kAutoCompleteEnter, 0, 0);
}

void CAutoCompleteEdit::PutText(const char* text) {
    SetWindowText(text);
    const int end = static_cast<int>(GetWindowText().size());
    SetSel(end, end);
}

LRESULT CAutoCompleteEdit::OnSuggestionMoved(WPARAM row, LPARAM) {
    // A negative row stands for no entry, so the searched text replaces the name shown last.
    if (static_cast<int>(row) < 0) {
        PutText(m_lastLookup.c_str());
        return 0;
    }
    if (m_list && static_cast<int>(row) < m_list->Count()) {
        const CTag& entry = *m_list->Items()[row];
        if (entry.name) PutText(entry.name);
    }
    return 0;
}

LRESULT CAutoCompleteEdit::OnSuggestionClicked(WPARAM, LPARAM) {
    HideList();
    const CTag* entry = m_list ? m_list->GetSelectedItem() : nullptr;
    if (!entry || !entry->name) return 0;
    PutText(entry->name);
    m_typed = true;
    NotifyParent();
    return 0;
}

void CAutoCompleteEdit::OnSetFocus(CWnd* old) {
    CSkinEdit::OnSetFocus(old);
    SetWindowText("");
    m_lastLookup.clear();
    CSkinEdit::SetTextColor(m_normalColour);
}

void CAutoCompleteEdit::OnKillFocus(CWnd* next) {
    CSkinEdit::OnKillFocus(next);
    HideList();
    // With a cue set this replaces the typed text, so TypedText is empty from here on; without one
    // the text stays until the focus returns.
    ShowCue();
}
