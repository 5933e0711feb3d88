// The tooltip window class: tools registered by window or rectangle, tips shown after the pointer rests on a
// tool, and tracking tips placed by their owner. The tip is a topmost popup painted here.
#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/ui/AfxControls.h"
#include "platform/ui/detail/ControlSupport.h"

namespace {

// This timer drives the hover tips: Poll runs on each tick and compares the pointer with the
// registered tools, so the owner need not relay mouse messages. With a tick of 100 ms, a tip due
// after 500 ms comes up on the first tick at or past that time.
constexpr UINT_PTR kPollTimer = 1;
constexpr UINT kPollMs = 100;
constexpr int kPadding = 4;

// A registered tool, identified by hwnd and id together. With TTF_IDISHWND the id holds the tool's
// own window handle; otherwise rect is the tool's area in client coordinates of hwnd.
struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    std::string text;
};

// Everything one tip window knows. hovered and shown are indexes into tools, with -1 for none, so
// a change to the list has to keep them in step.
struct TipState {
    std::vector<Tool> tools;
    bool active = true;
    int initialMs = 500;
    int autoPopMs = 5000;
    int maxWidth = -1;
    HFONT font = nullptr;
    // The tool under the pointer, since when, and whether its tip was shown (and went) already.
    int hovered = -1;
    // Both times are in milliseconds from Now: hoveredSince starts the wait before a tip, shownAt
    // starts the time it stays up.
    std::uint64_t hoveredSince = 0;
    std::uint64_t shownAt = 0;
    bool hoverDone = false;
    int shown = -1;  // the tool whose tip is up
    // While this is set the owner places the tip, and Poll leaves hovering and the automatic
    // hiding alone.
    bool tracking = false;
    POINT trackPosition{0, 0};
};

std::mutex gMutex;
std::unordered_map<HWND, TipState> gTips;

// Finds the state of a window, or creates it with the defaults on first use. The mutex covers only
// the lookup. The reference stays usable when other tips are added, because an unordered_map does
// not move its elements, and it ends when WM_NCDESTROY erases the entry.
TipState& StateOf(HWND hwnd) {
    std::lock_guard lock(gMutex);
    return gTips[hwnd];
}

std::uint64_t Now() {
    return platform::GetClock()->NowMs();
}

bool Matches(const Tool& tool, const TOOLINFOA& info) {
    return tool.hwnd == info.hwnd && tool.id == info.uId;
}

// Gives the index of the tool with the same window and id, or -1 for a null info or no match. The
// other fields of info play no part in the search.
int FindTool(const TipState& tip, const TOOLINFOA* info) {
    if (!info) return -1;
    for (size_t i = 0; i < tip.tools.size(); ++i)
        if (Matches(tip.tools[i], *info)) return static_cast<int>(i);
    return -1;
}

// The tool under the screen point, or -1.
int ToolAt(const TipState& tip, POINT screen) {
    // The topmost window at the point decides, so a tool covered by another window is not hit.
    HWND under = WindowFromPoint(screen);
    for (size_t i = 0; i < tip.tools.size(); ++i) {
        const Tool& t = tip.tools[i];
        // Tracking tools are shown only through TTM_TRACKACTIVATE, never by hovering.
        if (t.flags & TTF_TRACK) continue;
        if (t.flags & TTF_IDISHWND) {
            if (under == reinterpret_cast<HWND>(t.id)) return static_cast<int>(i);
            continue;
        }
        if (under != t.hwnd) continue;
        POINT p = screen;
        // The stored rectangle is relative to the client area, so the screen point is converted
        // first. Where rectangles overlap, the tool added first wins.
        ScreenToClient(t.hwnd, &p);
        if (PtInRect(&t.rect, p)) return static_cast<int>(i);
    }
    return -1;
}

HFONT FontOf(const TipState& tip) {
    return tip.font ? tip.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Measures the text without drawing it. The rectangle starts at 0,0, so its right and bottom are
// the text's width and height. A positive maxWidth wraps the text at that width; otherwise 10000
// pixels leave it room to run on.
RECT TextRect(HWND hwnd, const TipState& tip, const std::string& text) {
    HDC dc = GetDC(hwnd);
    // The font has to be selected before measuring, and Paint selects the same one, so the size
    // fits what is drawn.
    SelectObject(dc, FontOf(tip));
    RECT r{0, 0, tip.maxWidth > 0 ? tip.maxWidth : 10000, 0};
    DrawTextA(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX | (tip.maxWidth > 0 ? DT_WORDBREAK : 0));
    ReleaseDC(hwnd, dc);
    return r;
}

void Hide(HWND hwnd, TipState& tip) {
    tip.shown = -1;
    ShowWindow(hwnd, SW_HIDE);
}

// Sizes the popup to its text and shows it with its corner at a screen point, without taking the
// activation. A text of 80 by 13 pixels gives a window of 88 by 21, with the padding counted on
// both sides.
void ShowAt(HWND hwnd, TipState& tip, int index, POINT at) {
    const Tool& tool = tip.tools[static_cast<size_t>(index)];
    // A tool without text has no tip, and a tip already up is taken down rather than left with old
    // words.
    if (tool.text.empty()) return Hide(hwnd, tip);
    const RECT r = TextRect(hwnd, tip, tool.text);
    tip.shown = index;
    tip.shownAt = Now();
    // The window text carries the words to Paint, which reads them back from there.
    SetWindowTextA(hwnd, tool.text.c_str());
    SetWindowPos(hwnd, HWND_TOPMOST, at.x, at.y, r.right + 2 * kPadding, r.bottom + 2 * kPadding,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // A tip shown again at the same size and place would not be repainted by the move alone, so
    // new text needs this.
    InvalidateRect(hwnd, nullptr, FALSE);
}

// One tick of the hover logic: drop dead tools, find the tool under the pointer, then start the
// wait, show the tip or end it. AddTool starts the timer that leads here.
void Poll(HWND hwnd) {
    TipState& tip = StateOf(hwnd);
    // Tools whose windows went are forgotten.
    std::erase_if(tip.tools, [](const Tool& t) {
        // For a TTF_IDISHWND tool the window to test is the one in the id, not the one in hwnd.
        return !IsWindow((t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd);
    });
    if (tip.tracking) return;
    if (tip.shown >= static_cast<int>(tip.tools.size())) Hide(hwnd, tip);
    // Without tools there is nothing to look for until one is added.
    if (tip.tools.empty()) {
        // AddTool sets the timer again for the next tool that is not a tracking one.
        KillTimer(hwnd, kPollTimer);
        return;
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    // An inactive tip sees no tool at all, so reactivating it starts a new wait.
    const int under = tip.active ? ToolAt(tip, cursor) : -1;
    // Entering, leaving or changing tools restarts the wait and allows a tip again, even if the
    // last one had timed out.
    if (under != tip.hovered) {
        tip.hovered = under;
        tip.hoveredSince = Now();
        tip.hoverDone = false;
        if (tip.shown >= 0) Hide(hwnd, tip);
    }
    if (under < 0) return;
    // With the pointer on a tool since 1000 and a delay of 500, the tip comes at the first tick
    // from 1500 on.
    if (tip.shown < 0 && !tip.hoverDone && Now() - tip.hoveredSince >= std::uint64_t(tip.initialMs)) {
        // The tip goes 20 pixels below the pointer. Right under it, WindowFromPoint would find the
        // tip instead of the tool, and the next tick would hide it.
        ShowAt(hwnd, tip, under, {cursor.x, cursor.y + 20});
    } else if (tip.shown >= 0 && Now() - tip.shownAt >= std::uint64_t(tip.autoPopMs)) {
        tip.hoverDone = true;  // not again until the pointer moves to another tool
        Hide(hwnd, tip);
    }
}

void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    const TipState& tip = StateOf(hwnd);
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_INFOBK));
    FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
    SelectObject(dc, FontOf(tip));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    // Text beyond 1023 characters is cut here, as GetWindowTextA keeps room for the terminator.
    char text[1024];
    GetWindowTextA(hwnd, text, sizeof(text));
    RECT r = client;
    // Takes off the same padding that ShowAt added around the measured text.
    InflateRect(&r, -kPadding, -kPadding);
    DrawTextA(dc, text, -1, &r, DT_NOPREFIX | (tip.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    EndPaint(hwnd, &ps);
}

// Adds a tool, or replaces the one with the same window and id in place, so the other indexes do
// not change.
LRESULT AddTool(HWND hwnd, const TOOLINFOA* info) {
    if (!info) return FALSE;
    TipState& tip = StateOf(hwnd);
    Tool tool{info->uFlags, info->hwnd, info->uId, info->rect,
              info->lpszText && !IS_INTRESOURCE(info->lpszText) ? info->lpszText : ""};
    const int existing = FindTool(tip, info);
    if (existing >= 0)
        tip.tools[static_cast<size_t>(existing)] = tool;
    else
        tip.tools.push_back(tool);
    // Setting a timer whose id is already running replaces it, so several tools still share one
    // timer. Tracking tools need no polling.
    if (!(info->uFlags & TTF_TRACK)) SetTimer(hwnd, kPollTimer, kPollMs, nullptr);
    return TRUE;
}

LRESULT ToolTipProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
    switch (message) {
        case TTM_ADDTOOL:
            return AddTool(hwnd, info);
        case TTM_DELTOOL: {
            TipState& tip = StateOf(hwnd);
            const int index = FindTool(tip, info);
            if (index < 0) return 0;
            // Any tip is hidden before the erase, since removing an entry shifts the indexes after
            // it and shown could then name another tool.
            if (tip.shown >= 0) Hide(hwnd, tip);
            tip.tools.erase(tip.tools.begin() + index);
            tip.hovered = -1;
            return 0;
        }
        case TTM_UPDATETIPTEXT: {
            TipState& tip = StateOf(hwnd);
            const int index = FindTool(tip, info);
            if (index < 0) return 0;
            tip.tools[static_cast<size_t>(index)].text =
                info->lpszText && !IS_INTRESOURCE(info->lpszText) ? info->lpszText : "";
            if (tip.shown == index) {
                RECT r;
                GetWindowRect(hwnd, &r);
                // Showing it again at its current corner resizes the window for the new text and
                // restarts its display time.
                ShowAt(hwnd, tip, index, {r.left, r.top});
            }
            return 0;
        }
        case TTM_NEWTOOLRECT: {
            TipState& tip = StateOf(hwnd);
            const int index = FindTool(tip, info);
            if (index >= 0) tip.tools[static_cast<size_t>(index)].rect = info->rect;
            return 0;
        }
        case TTM_GETTOOLCOUNT:
            return static_cast<LRESULT>(StateOf(hwnd).tools.size());
        case TTM_GETTEXT: {
            const TipState& tip = StateOf(hwnd);
            const int index = FindTool(tip, info);
            // Here lpszText is the caller's buffer to fill, and wParam its size with the
            // terminator included. A size of 4 and the text "hello" store "hel" and return 3.
            auto* out = const_cast<TOOLINFOA*>(info);
            if (!out || !out->lpszText || wParam == 0) return 0;
            const std::string text = index >= 0 ? tip.tools[static_cast<size_t>(index)].text : "";
            const size_t n = std::min(text.size(), static_cast<size_t>(wParam) - 1);
            text.copy(out->lpszText, n);
            out->lpszText[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case TTM_ACTIVATE: {
            TipState& tip = StateOf(hwnd);
            tip.active = wParam != 0;
            if (!tip.active && tip.shown >= 0) Hide(hwnd, tip);
            return 0;
        }
        case TTM_SETDELAYTIME: {
            TipState& tip = StateOf(hwnd);
            // The delay is a signed 16-bit value, and a negative one restores the default.
            // TTDT_AUTOMATIC sets both times: 300 gives a wait of 300 ms and a display of 3000 ms.
            const int ms = static_cast<int>(static_cast<short>(LOWORD(lParam)));
            if (wParam == TTDT_INITIAL || wParam == TTDT_AUTOMATIC) tip.initialMs = ms < 0 ? 500 : ms;
            if (wParam == TTDT_AUTOPOP || wParam == TTDT_AUTOMATIC)
                tip.autoPopMs = ms < 0 ? 5000 : ms * (wParam == TTDT_AUTOMATIC ? 10 : 1);
            return 0;
        }
        case TTM_SETMAXTIPWIDTH: {
            TipState& tip = StateOf(hwnd);
            const int previous = tip.maxWidth;
            tip.maxWidth = static_cast<int>(lParam);
            return previous;
        }
        case TTM_POP: {
            TipState& tip = StateOf(hwnd);
            tip.tracking = false;
            // Without this the next tick would bring the tip straight back, as the pointer still
            // rests on the tool.
            tip.hoverDone = true;
            Hide(hwnd, tip);
            return 0;
        }
        case TTM_RELAYEVENT:
            return 0;  // the tip watches the pointer itself
        case TTM_TRACKACTIVATE: {
            TipState& tip = StateOf(hwnd);
            const int index = FindTool(tip, info);
            // Starts at the last position given by TTM_TRACKPOSITION, or 0,0 if none came.
            // Switching off does nothing unless a tip is being tracked.
            if (wParam && index >= 0) {
                tip.tracking = true;
                ShowAt(hwnd, tip, index, tip.trackPosition);
            } else if (!wParam && tip.tracking) {
                tip.tracking = false;
                Hide(hwnd, tip);
            }
            return 0;
        }
        case TTM_TRACKPOSITION: {
            TipState& tip = StateOf(hwnd);
            tip.trackPosition = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (tip.tracking)
                SetWindowPos(hwnd, nullptr, tip.trackPosition.x, tip.trackPosition.y, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_TIMER:
            if (wParam == kPollTimer) Poll(hwnd);
            return 0;
        case WM_PAINT:
            Paint(hwnd);
            return 0;
        case WM_ERASEBKGND:
            // Paint fills the whole client area, so erasing first would only flicker.
            return 1;
        case WM_SETFONT:
            StateOf(hwnd).font = reinterpret_cast<HFONT>(wParam);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(StateOf(hwnd).font);
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN: {
            TipState& tip = StateOf(hwnd);
            if (!tip.tracking) {
                tip.hoverDone = true;
                Hide(hwnd, tip);
            }
            return 0;
        }
        // The state goes with the window's last message. The lock ends with this block, before
        // DefWindowProcA runs.
        case WM_NCDESTROY: {
            std::lock_guard lock(gMutex);
            gTips.erase(hwnd);
            break;
        }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

namespace platform::ui {

void RegisterToolTipClass() {
    detail::RegisterControlClass(TOOLTIPS_CLASS, &ToolTipProc, CS_SAVEBITS, 0, IDC_ARROW);
}

}  // namespace platform::ui

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
    platform::ui::RegisterControlClasses();
    // The popup starts with no size, because ShowAt gives it one each time a tip comes up.
    return CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, TOOLTIPS_CLASS, "", WS_POPUP | style,
                    0, 0, 0, 0, parent ? parent->m_hWnd : nullptr, nullptr);
}

namespace {

// Builds the key and text for the tool messages. A tool with id 0 is the whole window, keyed by
// its handle under its parent, or under itself when it has none. With another id the key is the
// tool's window and that id. Add, delete and update all go through here so that they agree on the
// key.
TOOLINFOA ToolInfo(const CWnd* owner, CWnd* tool, UINT_PTR id, LPCSTR text) {
    TOOLINFOA info{};
    info.cbSize = sizeof(info);
    info.hwnd = owner ? owner->m_hWnd : nullptr;
    info.uId = id;
    info.lpszText = const_cast<LPSTR>(text);
    if (tool && id == 0) {
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        info.uId = reinterpret_cast<UINT_PTR>(tool->m_hWnd);
        info.hwnd = ::GetParent(tool->m_hWnd) ? ::GetParent(tool->m_hWnd) : tool->m_hWnd;
    } else if (tool) {
        info.hwnd = tool->m_hWnd;
    }
    return info;
}

}  // namespace

BOOL CToolTipCtrl::AddTool(CWnd* tool, LPCSTR text, const RECT* rect, UINT_PTR id) {
    if (!tool) return FALSE;
    // A rectangle needs a nonzero id, since 0 stands for the whole window. One added with id 0 is
    // stored under 1, so later calls must pass 1 to reach it.
    TOOLINFOA info = ToolInfo(this, tool, rect ? (id ? id : 1) : id, text);
    if (rect) {
        info.uFlags = TTF_SUBCLASS;
        info.rect = *rect;
    }
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)));
}

void CToolTipCtrl::DelTool(CWnd* tool, UINT_PTR id) {
    if (!tool) return;
    TOOLINFOA info = ToolInfo(this, tool, id, nullptr);
    SendMessage(TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(LPCSTR text, CWnd* tool, UINT_PTR id) {
    if (!tool) return;
    TOOLINFOA info = ToolInfo(this, tool, id, text);
    SendMessage(TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&info));
}

std::string CToolTipCtrl::GetText(CWnd* tool, UINT_PTR id) const {
    // The buffer starts zeroed and is passed as the text pointer for TTM_GETTEXT to fill. An
    // unknown tool gives an empty string, and longer texts are cut to 1023 characters.
    char buffer[1024] = {};
    TOOLINFOA info = ToolInfo(this, tool, id, buffer);
    ::SendMessageA(m_hWnd, TTM_GETTEXT, sizeof(buffer), reinterpret_cast<LPARAM>(&info));
    return buffer;
}
