// The "Edit" window class: a single- or multi-line text field holding UTF-8 text, with a selection, a caret,
// keyboard and mouse editing, the text clipboard, EN_UPDATE / EN_CHANGE notifications and colours asked of
// the parent with WM_CTLCOLOREDIT.
#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/Text.h"
#include "platform/ui/AfxControls.h"
#include "platform/ui/detail/ControlSupport.h"

using platform::ui::detail::NotifyParent;

namespace {

constexpr const char* kEditClass = "Edit";
constexpr int kMargin = 2;
// Counted in bytes of UTF-8, like the positions and sizes in EditState, not in characters.
constexpr size_t kDefaultLimit = 30000;

// The state of one edit. Anchor and caret are byte offsets into the text that may stand in either
// order; Selection() sorts them. Both have to be reset or clamped whenever the text is replaced.
struct EditState {
    std::string text;
    size_t anchor = 0;  // the selection runs from the anchor to the caret
    size_t caret = 0;
    // Pixels by which the text is shifted left; PositionToPoint subtracts it and PointToPosition
    // adds it back.
    int scrollX = 0;
    int firstLine = 0;
    size_t limit = kDefaultLimit;
    bool modified = false;
    bool selecting = false;  // a mouse drag is extending the selection
    HFONT font = nullptr;
};

// Edits belong to their thread; the map itself is shared by all UI threads.
std::mutex gMutex;
std::unordered_map<HWND, EditState> gEdits;

// Creates a default state on first use. The lock covers only the lookup: references into an
// unordered_map survive later insertions and rehashing, so callers may hold one until Forget
// erases that window's entry.
EditState& StateOf(HWND hwnd) {
    std::lock_guard lock(gMutex);
    return gEdits[hwnd];
}

void Forget(HWND hwnd) {
    std::lock_guard lock(gMutex);
    gEdits.erase(hwnd);
}

DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE));
}

// UTF-8 continuation bytes have the top bits 10: in "é" (C3 A9), A9 & C0 gives 80, while the lead
// byte C3 gives C0.
bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Returns the end of the text when already there, so a loop over it needs its own stop. In "aé" (3
// bytes) position 1 goes to 3, past both bytes of the "é".
size_t NextChar(const std::string& s, size_t at) {
    if (at >= s.size()) return s.size();
    ++at;
    while (at < s.size() && IsContinuation(s[at]))
        ++at;
    return at;
}

size_t PrevChar(const std::string& s, size_t at) {
    if (at == 0) return 0;
    // Clamping first lets a position beyond the end count as the end. In "aé", 3 steps to byte 2,
    // which is a continuation, and then back to 1.
    at = std::min(at, s.size()) - 1;
    while (at > 0 && IsContinuation(s[at]))
        --at;
    return at;
}

// A position moved back onto the start of a character.
size_t Snap(const std::string& s, size_t at) {
    at = std::min(at, s.size());
    // The end of the text is a valid boundary, so it is left alone and the byte there is not read.
    while (at > 0 && at < s.size() && IsContinuation(s[at]))
        --at;
    return at;
}

// Bytes of non-ASCII characters count as word characters, so accented or non-Latin words are not
// split; non-ASCII punctuation joins words for the same reason.
bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || IsContinuation(c) ||
           (static_cast<unsigned char>(c) & 0x80);
}

std::string EncodeUtf8(unsigned codePoint) {
    return platform::WideToUtf8(std::wstring(1, static_cast<wchar_t>(codePoint)));
}

// The lines of the text (one for a single-line edit) as [begin, end) byte ranges without their line breaks.
std::vector<std::pair<size_t, size_t>> LinesOf(const std::string& text, bool multiLine) {
    std::vector<std::pair<size_t, size_t>> lines;
    size_t begin = 0;
    while (multiLine) {
        const size_t nl = text.find('\n', begin);
        if (nl == std::string::npos) break;
        // Both "\r\n" and a bare "\n" end a line: "ab\r\ncd" gives [0,2) and [4,6). The test
        // against begin keeps an empty line from looking at the byte before its own start.
        const size_t end = nl > begin && text[nl - 1] == '\r' ? nl - 1 : nl;
        lines.emplace_back(begin, end);
        begin = nl + 1;
    }
    // The rest is added even when it is empty, so there is at least one line and "ab\n" gives a
    // second one, [3,3). Callers rely on this when they use size() - 1.
    lines.emplace_back(begin, text.size());
    return lines;
}

size_t LineOfPosition(const std::vector<std::pair<size_t, size_t>>& lines, size_t at) {
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (at <= lines[i].second) return i;
    return lines.size() - 1;
}

// What is drawn for a run of the text: the text, or one '*' per character of a password.
std::string Shown(HWND hwnd, const std::string& text) {
    if (!(StyleOf(hwnd) & ES_PASSWORD)) return text;
    std::string stars;
    for (size_t i = 0; i < text.size(); i = NextChar(text, i))
        stars += '*';
    return stars;
}

// A DC with the edit's font selected; released with the object.
class EditDc {
  public:
    explicit EditDc(HWND hwnd) : m_hwnd(hwnd), m_dc(GetDC(hwnd)) {
        if (HFONT font = StateOf(hwnd).font) SelectObject(m_dc, font);
    }
    ~EditDc() { ReleaseDC(m_hwnd, m_dc); }
    EditDc(const EditDc&) = delete;
    EditDc& operator=(const EditDc&) = delete;
    HDC get() const { return m_dc; }

  private:
    HWND m_hwnd;
    HDC m_dc;
};

// Measures what is drawn rather than what is stored, so caret and mouse positions in a password
// field fit the stars.
int TextWidth(HDC dc, HWND hwnd, const std::string& text) {
    const std::string shown = Shown(hwnd, text);
    SIZE size{};
    GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
    return size.cx;
}

int LineHeight(HDC dc) {
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // At least 1, because callers divide by the line height.
    return std::max<int>(1, tm.tmHeight);
}

// The x of a line's text start for the alignment style (before scrolling).
int LineStartX(HWND hwnd, HDC dc, const std::string& line) {
    RECT client;
    GetClientRect(hwnd, &client);
    const DWORD align = StyleOf(hwnd) & (ES_CENTER | ES_RIGHT);
    const int width = TextWidth(dc, hwnd, line);
    // Text wider than the field falls back to the left margin instead of starting outside it. In a
    // client 100 wide, a line of 40 starts at 30 when centred and at 58 when right-aligned.
    if (align == ES_CENTER) return std::max(kMargin, (client.right - width) / 2);
    if (align == ES_RIGHT) return std::max(kMargin, client.right - kMargin - width);
    return kMargin;
}

// Gives the top left of the caret in client coordinates, after scrolling; the result may lie
// outside the client area, which is how ScrollToCaret learns how far to scroll. The single pixel
// added to y matches the offset used by Paint and PointToPosition.
POINT PositionToPoint(HWND hwnd, size_t at) {
    EditState& e = StateOf(hwnd);
    EditDc dc(hwnd);
    const auto lines = LinesOf(e.text, StyleOf(hwnd) & ES_MULTILINE);
    const size_t li = LineOfPosition(lines, at);
    const std::string line = e.text.substr(lines[li].first, lines[li].second - lines[li].first);
    const int x = LineStartX(hwnd, dc.get(), line) +
                  TextWidth(dc.get(), hwnd, e.text.substr(lines[li].first, at - lines[li].first)) - e.scrollX;
    const int y = 1 + (static_cast<int>(li) - e.firstLine) * LineHeight(dc.get());
    return {x, y};
}

size_t PointToPosition(HWND hwnd, POINT p) {
    EditState& e = StateOf(hwnd);
    EditDc dc(hwnd);
    const auto lines = LinesOf(e.text, StyleOf(hwnd) & ES_MULTILINE);
    const int row = e.firstLine + std::max(0, (p.y - 1) / LineHeight(dc.get()));
    // A point below the last line is taken as being on the last line.
    const auto& [begin, end] = lines[std::min<size_t>(static_cast<size_t>(row), lines.size() - 1)];
    const std::string line = e.text.substr(begin, end - begin);
    // Undoes the scrolling and alignment, so x is measured from the start of the line's text.
    const int x = p.x + e.scrollX - LineStartX(hwnd, dc.get(), line);
    // The character boundary nearest to x.
    size_t best = begin;
    int bestDistance = std::abs(x);
    // Tries each character boundary of the line. With characters 8 wide and x at 13, the distances
    // are 13, 5 and 3, so the position after the second character wins.
    for (size_t i = NextChar(e.text, begin); i <= end; i = NextChar(e.text, i)) {
        const int distance = std::abs(x - TextWidth(dc.get(), hwnd, e.text.substr(begin, i - begin)));
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
        // Needed at the end of the text, where NextChar returns the same position again and the
        // loop would not finish.
        if (i == end) break;
    }
    return best;
}

// Scrolls so that the caret is inside the client area.
void ScrollToCaret(HWND hwnd) {
    EditState& e = StateOf(hwnd);
    RECT client;
    GetClientRect(hwnd, &client);
    const POINT p = PositionToPoint(hwnd, e.caret);
    const int visibleRight = client.right - kMargin;
    // Shifts by just the missing distance: with scrollX 50 and the caret at -10, it becomes 38 and
    // the caret lands on the margin at 2. The clamp keeps the text from being scrolled past its
    // start.
    if (p.x < kMargin) e.scrollX = std::max(0, e.scrollX - (kMargin - p.x));
    if (p.x > visibleRight) e.scrollX += p.x - visibleRight;
    if (StyleOf(hwnd) & ES_MULTILINE) {
        EditDc dc(hwnd);
        const int lineHeight = LineHeight(dc.get());
        const int rows = std::max(1, static_cast<int>(client.bottom) / lineHeight);
        const int line = static_cast<int>(LineOfPosition(LinesOf(e.text, true), e.caret));
        if (line < e.firstLine) e.firstLine = line;
        if (line >= e.firstLine + rows) e.firstLine = line - rows + 1;
    }
    // Runs even when nothing scrolled, since Paint draws the caret and the selection itself and
    // callers count on this repaint after moving either.
    InvalidateRect(hwnd, nullptr, FALSE);
}

// The layer's copy of the text (what WM_GETTEXT answers) follows the edit's.
void StoreText(HWND hwnd) {
    const std::string copy = StateOf(hwnd).text;
    // Calls the default procedure directly; sending WM_SETTEXT to the window would come back
    // through EditProc and reset the caret, the scrolling and the modified flag.
    DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(copy.c_str()));
}

std::pair<size_t, size_t> Selection(const EditState& e) {
    return {std::min(e.anchor, e.caret), std::max(e.anchor, e.caret)};
}

// Text typed or pasted into a field: case and digit rules, line breaks only in multi-line fields.
std::string Filtered(HWND hwnd, std::string text) {
    const DWORD style = StyleOf(hwnd);
    if (!(style & ES_MULTILINE)) {
        // A single-line field keeps only what precedes the first line break: "abc\r\ndef" becomes
        // "abc".
        const size_t nl = text.find_first_of("\r\n");
        if (nl != std::string::npos) text.resize(nl);
    }
    // Works byte by byte, so in the default C locale only ASCII letters change case. ES_NUMBER is
    // not looked at here; OnChar and Paste check it before they insert.
    for (char& c : text) {
        if (style & ES_UPPERCASE) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (style & ES_LOWERCASE) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Replaces the selection; the caret ends after the new text. False when nothing could change.
bool ReplaceSelection(HWND hwnd, std::string insert, bool notify) {
    EditState& e = StateOf(hwnd);
    insert = Filtered(hwnd, std::move(insert));
    const auto [from, to] = Selection(e);
    // The selected bytes are about to go, so they count as free: with a limit of 10, 8 bytes of
    // text and 3 selected, 5 remain and there is room for 5. Text already over the limit leaves no
    // room instead of wrapping below zero.
    const size_t room = e.limit > e.text.size() - (to - from) ? e.limit - (e.text.size() - (to - from)) : 0;
    bool cut = false;
    if (insert.size() > room) {
        // Cuts at a character boundary: "aé" with room for 2 bytes is cut to "a", not to half of
        // the "é".
        insert.resize(Snap(insert, room));
        cut = true;
    }
    // With no selection and nothing left to insert the text stays as it is, so neither the
    // modified flag nor EN_CHANGE is touched; the parent may still hear that the limit was hit.
    if (from == to && insert.empty()) {
        if (cut && notify) NotifyParent(hwnd, EN_MAXTEXT);
        return false;
    }
    e.text.replace(from, to - from, insert);
    e.anchor = e.caret = from + insert.size();
    e.modified = true;
    // The stored copy is updated before the notifications, so a parent that reads the text in its
    // EN_UPDATE or EN_CHANGE handler gets the new one.
    StoreText(hwnd);
    ScrollToCaret(hwnd);
    if (notify) {
        NotifyParent(hwnd, EN_UPDATE);
        NotifyParent(hwnd, EN_CHANGE);
        if (cut) NotifyParent(hwnd, EN_MAXTEXT);
    }
    return true;
}

// Without extend the anchor follows the caret and the selection collapses; with it the anchor
// stays and the selection grows or shrinks.
void MoveCaret(HWND hwnd, size_t to, bool extend) {
    EditState& e = StateOf(hwnd);
    e.caret = Snap(e.text, to);
    if (!extend) e.anchor = e.caret;
    ScrollToCaret(hwnd);
}

bool ReadOnly(HWND hwnd) {
    return StyleOf(hwnd) & ES_READONLY;
}

void Copy(HWND hwnd) {
    const EditState& e = StateOf(hwnd);
    const auto [from, to] = Selection(e);
    if (from == to || (StyleOf(hwnd) & ES_PASSWORD)) return;  // a password never leaves the field
    platform::ui::SetClipboardText(e.text.substr(from, to - from));
}

void Cut(HWND hwnd) {
    // Password fields are refused here as well: Copy would put nothing on the clipboard, and the
    // deletion below would then lose the text.
    if (ReadOnly(hwnd) || (StyleOf(hwnd) & ES_PASSWORD)) return;
    Copy(hwnd);
    ReplaceSelection(hwnd, "", true);
}

void Paste(HWND hwnd) {
    if (ReadOnly(hwnd)) return;
    std::string text = platform::ui::GetClipboardText();
    if (StyleOf(hwnd) & ES_NUMBER) {
        // One character that is not a digit refuses the whole paste, even a trailing line break,
        // because this test runs before ReplaceSelection filters the text.
        if (text.find_first_not_of("0123456789") != std::string::npos) {
            MessageBeep(MB_OK);
            return;
        }
    }
    ReplaceSelection(hwnd, std::move(text), true);
}

// Skips separators to the left and then the word before them: in "foo, bar", 8 goes to 5 and 5
// goes to 0.
size_t WordStart(const std::string& s, size_t at) {
    while (at > 0 && !IsWordChar(s[PrevChar(s, at)]))
        at = PrevChar(s, at);
    while (at > 0 && IsWordChar(s[PrevChar(s, at)]))
        at = PrevChar(s, at);
    return at;
}

// Goes past the current word and the separators after it, so it stops where the next word starts:
// in "foo, bar", 0 goes to 5.
size_t WordEnd(const std::string& s, size_t at) {
    while (at < s.size() && IsWordChar(s[at]))
        at = NextChar(s, at);
    while (at < s.size() && !IsWordChar(s[at]))
        at = NextChar(s, at);
    return at;
}

void OnKeyDown(HWND hwnd, UINT vk) {
    EditState& e = StateOf(hwnd);
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool multi = StyleOf(hwnd) & ES_MULTILINE;
    const auto lines = LinesOf(e.text, multi);
    const size_t line = LineOfPosition(lines, e.caret);
    switch (vk) {
        case VK_LEFT: {
            const auto [from, to] = Selection(e);
            // An arrow without Shift first collapses a selection to its edge on that side and
            // moves no further.
            if (from != to && !shift) return MoveCaret(hwnd, from, false);
            return MoveCaret(hwnd, ctrl ? WordStart(e.text, e.caret) : PrevChar(e.text, e.caret), shift);
        }
        case VK_RIGHT: {
            const auto [from, to] = Selection(e);
            if (from != to && !shift) return MoveCaret(hwnd, to, false);
            return MoveCaret(hwnd, ctrl ? WordEnd(e.text, e.caret) : NextChar(e.text, e.caret), shift);
        }
        case VK_HOME:
            return MoveCaret(hwnd, ctrl ? 0 : lines[line].first, shift);
        case VK_END:
            return MoveCaret(hwnd, ctrl ? e.text.size() : lines[line].second, shift);
        case VK_UP:
        case VK_DOWN: {
            if (!multi) return;
            if ((vk == VK_UP && line == 0) || (vk == VK_DOWN && line + 1 >= lines.size())) return;
            // Up and Down keep the caret's x by going through pixels: the caret's point is moved
            // by one line height and turned back into the nearest position.
            POINT p = PositionToPoint(hwnd, e.caret);
            EditDc dc(hwnd);
            p.y += (vk == VK_UP ? -1 : 1) * LineHeight(dc.get());
            return MoveCaret(hwnd, PointToPosition(hwnd, p), shift);
        }
        case VK_DELETE: {
            if (ReadOnly(hwnd)) return;
            if (shift) return Cut(hwnd);
            const auto [from, to] = Selection(e);
            if (from == to) {
                if (e.caret >= e.text.size()) return;
                // With nothing selected, the next character is selected so that ReplaceSelection
                // can delete it; Backspace in OnChar does the same to the left.
                e.anchor = e.caret;
                e.caret = NextChar(e.text, e.caret);
                // A CR LF pair goes as one.
                if (e.caret < e.text.size() && e.text[e.caret - 1] == '\r' && e.text[e.caret] == '\n')
                    ++e.caret;
            }
            ReplaceSelection(hwnd, "", true);
            return;
        }
        case VK_INSERT:
            if (ctrl) Copy(hwnd);
            if (shift) Paste(hwnd);
            return;
    }
    if (!ctrl) return;
    switch (vk) {
        case 'A':
            // The caret ends up at the end of the text, so selecting all scrolls there.
            e.anchor = 0;
            e.caret = e.text.size();
            ScrollToCaret(hwnd);
            return;
        case 'C':
            return Copy(hwnd);
        case 'X':
            return Cut(hwnd);
        case 'V':
            return Paste(hwnd);
    }
}

void OnChar(HWND hwnd, unsigned codePoint) {
    EditState& e = StateOf(hwnd);
    // Control characters are keys, handled with WM_KEYDOWN (Ctrl+letter) or below.
    if (GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0 && codePoint < 0x80 && codePoint != '\r')
        return;
    if (ReadOnly(hwnd)) return;
    // A line break goes as a pair: in "a\r\n" with the caret at 3, PrevChar gives 2, the "\r"
    // before it moves the caret to 1, and bytes 1 and 2 are deleted.
    if (codePoint == VK_BACK) {
        const auto [from, to] = Selection(e);
        if (from == to) {
            if (e.caret == 0) return;
            e.anchor = e.caret;
            e.caret = PrevChar(e.text, e.caret);
            if (e.caret > 0 && e.text[e.caret] == '\n' && e.text[e.caret - 1] == '\r') --e.caret;
        }
        ReplaceSelection(hwnd, "", true);
        return;
    }
    if (codePoint == '\r' || codePoint == '\n') {
        // Enter is stored as "\r\n" whichever of the two codes arrives; single-line fields ignore
        // it.
        if (StyleOf(hwnd) & ES_MULTILINE) ReplaceSelection(hwnd, "\r\n", true);
        return;
    }
    if (codePoint < 0x20 || codePoint == 0x7F) return;
    if ((StyleOf(hwnd) & ES_NUMBER) && (codePoint < '0' || codePoint > '9')) {
        MessageBeep(MB_OK);
        return;
    }
    ReplaceSelection(hwnd, EncodeUtf8(codePoint), true);
}

void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    EditState& e = StateOf(hwnd);
    const bool enabled = IsWindowEnabled(hwnd);
    if (e.font) SelectObject(dc, e.font);
    // Default colours are set before the parent is asked, so a parent that leaves the DC alone
    // still gets sensible ones.
    SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    // Read-only and disabled fields ask for the static colours.
    const UINT colourMessage = (ReadOnly(hwnd) || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    HWND parent = GetParent(hwnd);
    auto brush = reinterpret_cast<HBRUSH>(SendMessageA(
        parent ? parent : hwnd, colourMessage, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
    // Read back after the message because the parent may have set its own; the caret and the text
    // after a selected run use it.
    const COLORREF textColour = GetTextColor(dc);
    SetBkMode(dc, TRANSPARENT);
    const bool focused = GetFocus() == hwnd;
    const auto [from, to] = Selection(e);
    const bool showSelection = from != to && (focused || (StyleOf(hwnd) & ES_NOHIDESEL));
    const auto lines = LinesOf(e.text, StyleOf(hwnd) & ES_MULTILINE);
    const int lineHeight = LineHeight(dc);
    for (size_t i = static_cast<size_t>(e.firstLine); i < lines.size(); ++i) {
        const int y = 1 + (static_cast<int>(i) - e.firstLine) * lineHeight;
        if (y > client.bottom) break;
        const auto [begin, end] = lines[i];
        const std::string line = e.text.substr(begin, end - begin);
        const int x = LineStartX(hwnd, dc, line) - e.scrollX;
        const std::string shown = Shown(hwnd, line);
        TextOutA(dc, x, y, shown.c_str(), static_cast<int>(shown.size()));
        // Clamping cuts the selection to this line: 3 to 12 on line [5,9) becomes 5 to 9, and on a
        // line wholly outside it both ends meet and nothing is highlighted.
        const size_t selFrom = std::clamp(from, begin, end), selTo = std::clamp(to, begin, end);
        if (showSelection && selFrom < selTo) {
            const std::string selected = Shown(hwnd, e.text.substr(selFrom, selTo - selFrom));
            const int sx = x + TextWidth(dc, hwnd, e.text.substr(begin, selFrom - begin));
            RECT band{sx, y, sx + TextWidth(dc, hwnd, e.text.substr(selFrom, selTo - selFrom)),
                      y + lineHeight};
            SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            // The selected run is drawn again over the plain text; the opaque band covers what is
            // underneath.
            ExtTextOutA(dc, sx, y, ETO_OPAQUE | ETO_CLIPPED, &band, selected.c_str(),
                        static_cast<UINT>(selected.size()), nullptr);
            SetTextColor(dc, textColour);
        }
    }
    if (focused) {
        // The caret is a bar one pixel wide painted with the text, not a system caret, so it
        // appears only while the field has the focus.
        const POINT p = PositionToPoint(hwnd, e.caret);
        HBRUSH caret = CreateSolidBrush(textColour);
        RECT bar{p.x, p.y, p.x + 1, p.y + lineHeight};
        FillRect(dc, &bar, caret);
        DeleteObject(caret);
    }
    EndPaint(hwnd, &ps);
}

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            EditState& e = StateOf(hwnd);
            const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            // The window's name becomes the first text, with the caret at 0 and without notifying
            // the parent.
            e.text = Filtered(hwnd, cs && cs->lpszName ? cs->lpszName : "");
            StoreText(hwnd);
            return 0;
        }
        case WM_NCDESTROY:
            // Must be the last use of the state: a later StateOf for this window would quietly
            // create a new entry.
            Forget(hwnd);
            return DefWindowProcA(hwnd, message, wParam, lParam);
        case WM_PAINT:
            Paint(hwnd);
            return 0;
        case WM_ERASEBKGND:
            // Paint fills the whole client area, so erasing first would only cause flicker.
            return 1;
        case WM_SETTEXT: {
            EditState& e = StateOf(hwnd);
            e.text = Filtered(hwnd, lParam ? reinterpret_cast<const char*>(lParam) : "");
            // The new text is cut to the limit without EN_MAXTEXT, unlike typed or pasted text.
            if (e.text.size() > e.limit) e.text.resize(Snap(e.text, e.limit));
            e.anchor = e.caret = 0;
            e.scrollX = 0;
            e.firstLine = 0;
            e.modified = false;
            StoreText(hwnd);
            InvalidateRect(hwnd, nullptr, FALSE);
            // As in the Windows edit control, setting the text of a multi-line field sends no
            // change notifications.
            if (!(StyleOf(hwnd) & ES_MULTILINE)) {
                NotifyParent(hwnd, EN_UPDATE);
                NotifyParent(hwnd, EN_CHANGE);
            }
            return TRUE;
        }
        case WM_CHAR:
            OnChar(hwnd, static_cast<unsigned>(wParam));
            return 0;
        case WM_KEYDOWN:
            OnKeyDown(hwnd, static_cast<UINT>(wParam));
            return 0;
        case WM_LBUTTONDOWN: {
            if (GetFocus() != hwnd) SetFocus(hwnd);
            // Capture keeps the mouse moves coming when the pointer leaves the field, so a drag
            // can select beyond the visible text.
            SetCapture(hwnd);
            EditState& e = StateOf(hwnd);
            e.selecting = true;
            MoveCaret(hwnd, PointToPosition(hwnd, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}),
                      wParam & MK_SHIFT);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (StateOf(hwnd).selecting && GetCapture() == hwnd)
                MoveCaret(hwnd, PointToPosition(hwnd, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}), true);
            return 0;
        case WM_LBUTTONUP:
            StateOf(hwnd).selecting = false;
            if (GetCapture() == hwnd) ReleaseCapture();
            return 0;
        case WM_LBUTTONDBLCLK: {
            EditState& e = StateOf(hwnd);
            const size_t at = PointToPosition(hwnd, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            size_t begin = at, end = at;
            // Grows both ways from the clicked boundary: in "ab cd", a click at 2 selects 0 to 2.
            // Between two separators nothing is selected and the caret just moves there.
            while (begin > 0 && IsWordChar(e.text[PrevChar(e.text, begin)]))
                begin = PrevChar(e.text, begin);
            while (end < e.text.size() && IsWordChar(e.text[end]))
                end = NextChar(e.text, end);
            e.anchor = begin;
            e.caret = end;
            ScrollToCaret(hwnd);
            return 0;
        }
        case WM_CAPTURECHANGED:
            // Capture can be lost without a button release; the drag ends then too, so later moves
            // do not extend the selection.
            StateOf(hwnd).selecting = false;
            return 0;
        case WM_SETFOCUS:
            InvalidateRect(hwnd, nullptr, FALSE);
            NotifyParent(hwnd, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            InvalidateRect(hwnd, nullptr, FALSE);
            NotifyParent(hwnd, EN_KILLFOCUS);
            return 0;
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_GETDLGCODE: {
            UINT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
            // Enter is claimed only with both styles; otherwise it is left to the dialog, for
            // instance for its default button.
            if ((StyleOf(hwnd) & (ES_MULTILINE | ES_WANTRETURN)) == (ES_MULTILINE | ES_WANTRETURN)) {
                const auto* msg = reinterpret_cast<const MSG*>(lParam);
                if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) code |= DLGC_WANTMESSAGE;
            }
            return code;
        }
        case WM_SETFONT:
            // The handle is borrowed: nothing here deletes it, so it must stay valid while the
            // edit uses it.
            StateOf(hwnd).font = reinterpret_cast<HFONT>(wParam);
            if (lParam) InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(StateOf(hwnd).font);
        case WM_CUT:
            Cut(hwnd);
            return 0;
        case WM_COPY:
            Copy(hwnd);
            return 0;
        case WM_PASTE:
            Paste(hwnd);
            return 0;
        case WM_CLEAR:
            if (!ReadOnly(hwnd)) ReplaceSelection(hwnd, "", true);
            return 0;
        case EM_GETSEL: {
            const auto [from, to] = Selection(StateOf(hwnd));
            if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(from);
            if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(to);
            // The packed result holds 16 bits for each end, so larger positions are capped at
            // 0xFFFF; the pointers above receive the full values.
            return MAKELPARAM(static_cast<WORD>(std::min<size_t>(from, 0xFFFF)),
                              static_cast<WORD>(std::min<size_t>(to, 0xFFFF)));
        }
        case EM_SETSEL: {
            EditState& e = StateOf(hwnd);
            const auto start = static_cast<int>(wParam), end = static_cast<int>(lParam);
            if (start < 0) {  // -1: no selection, the caret stays
                e.anchor = e.caret;
            } else {
                const size_t size = e.text.size();
                e.anchor = Snap(e.text, std::min<size_t>(static_cast<size_t>(start), size));
                // A negative end means the end of the text, so 0 and -1 select everything. The
                // caret goes to the given end even if that lies before the start.
                e.caret = end < 0 ? size : Snap(e.text, std::min<size_t>(static_cast<size_t>(end), size));
            }
            ScrollToCaret(hwnd);
            return 0;
        }
        case EM_REPLACESEL:
            ReplaceSelection(hwnd, lParam ? reinterpret_cast<const char*>(lParam) : "", true);
            return 0;
        case EM_LIMITTEXT: {
            EditState& e = StateOf(hwnd);
            // Zero asks for the large limit instead of forbidding input. Text already longer is
            // not cut; it only leaves no room for more.
            e.limit = wParam ? static_cast<size_t>(wParam) : 0x7FFFFFFE;
            return 0;
        }
        case EM_GETLIMITTEXT:
            return static_cast<LRESULT>(StateOf(hwnd).limit);
        case EM_GETMODIFY:
            return StateOf(hwnd).modified;
        case EM_SETMODIFY:
            StateOf(hwnd).modified = wParam != 0;
            return 0;
        case EM_SETREADONLY: {
            const LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
            // The style bit is the only record of this state, and ReadOnly() reads it afresh each
            // time, so the change applies at once.
            SetWindowLongPtrA(hwnd, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~ES_READONLY));
            InvalidateRect(hwnd, nullptr, FALSE);
            return TRUE;
        }
        case EM_GETLINECOUNT:
            return static_cast<LRESULT>(LinesOf(StateOf(hwnd).text, StyleOf(hwnd) & ES_MULTILINE).size());
        case EM_SCROLLCARET:
            ScrollToCaret(hwnd);
            return TRUE;
        case EM_GETRECT: {
            if (auto* r = reinterpret_cast<RECT*>(lParam)) {
                GetClientRect(hwnd, r);
                InflateRect(r, -kMargin, 0);
            }
            return 0;
        }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

namespace platform::ui {

void RegisterEditClass() {
    // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK, and double-clicking a word
    // would not select it.
    detail::RegisterControlClass(kEditClass, &EditProc, CS_DBLCLKS | CS_PARENTDC, 0, IDC_IBEAM);
}

}  // namespace platform::ui

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // Runs on each Create, before CreateEx looks the class up by name.
    platform::ui::RegisterControlClasses();
    return CreateEx(0, kEditClass, "", style | WS_CHILD, rect, parent, id);
}

void CEdit::GetSel(int& start, int& end) const {
    DWORD from = 0, to = 0;
    ::SendMessageA(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    start = static_cast<int>(from);
    end = static_cast<int>(to);
}
