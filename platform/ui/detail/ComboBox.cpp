// The "ComboBox" window class and its drop-down list ("ComboLBox"), a popup below the combo box.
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

// Runs a combo box made of two windows: the field with its drop button, and a popup list that is
// created with it and hidden until needed. Both share one ComboState, found by the combo's handle;
// the list reaches it through the gListOwners map. DropList shows the popup and gives it the mouse
// capture, input then moves only the highlight, and CloseList turns that highlight into the
// selection or discards it. The parent follows along through CBN_* notifications. The keyboard
// focus stays on the field throughout, and losing it closes the list.
constexpr const char* kComboClass = "ComboBox";
constexpr const char* kListClass = "ComboLBox";
// Limits the height of the dropped window: with 16-pixel items it is at most 30 * 16 + 2 = 482
// pixels.
constexpr int kMaxVisibleItems = 30;

// In an owner-drawn combo without CBS_HASSTRINGS the text stays empty and data carries the value
// the caller added.
struct Item {
    std::string text;
    ULONG_PTR data = 0;
};

struct ComboState {
    std::vector<Item> items;
    // Index of the selected item, or -1 for none. Inserting and deleting items must shift it so
    // that it stays on the same item.
    int current = -1;
    int hot = -1;  // the list's highlighted item while dropped
    // Height of one list row, also used to turn a mouse position into an item; the code that sets
    // it keeps it at 1 or more.
    int itemHeight = 16;
    int fieldHeight = 18;
    // A minimum width for the list; the list is never narrower than the combo itself, so 0 means
    // the combo's width.
    int droppedWidth = 0;
    // Created in WM_CREATE and destroyed in WM_NCDESTROY.
    HWND list = nullptr;
    HFONT font = nullptr;
    bool dropped = false;
    bool listPressed = false;  // a press in the list itself: its release selects
};

// Guards the two maps, not the fields of a ComboState. It isn't recursive, so it must not be held
// across a call that can send messages: the window procedures lock it again.
std::mutex gMutex;
std::unordered_map<HWND, ComboState> gCombos;
std::unordered_map<HWND, HWND> gListOwners;  // list -> combo

// Creates an empty state on first use, so pass only handles of live combo boxes. The reference
// outlives the lock because unordered_map never moves its elements; it ends when WM_NCDESTROY
// erases the entry.
ComboState& StateOf(HWND combo) {
    std::lock_guard lock(gMutex);
    return gCombos[combo];
}

// Gives null for a list not yet entered in the map, which is the case for messages that arrive
// while the list is still being created.
HWND ComboOfList(HWND list) {
    std::lock_guard lock(gMutex);
    auto it = gListOwners.find(list);
    return it == gListOwners.end() ? nullptr : it->second;
}

DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE));
}

bool OwnerDrawn(HWND combo) {
    return StyleOf(combo) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE);
}

// Message parameters are unsigned, so -1 arrives as a huge value; the cast to int makes it
// negative again and it is rejected.
bool ValidIndex(const ComboState& c, WPARAM index) {
    return static_cast<int>(index) >= 0 && static_cast<size_t>(static_cast<int>(index)) < c.items.size();
}

RECT ButtonRect(HWND combo) {
    RECT client;
    GetClientRect(combo, &client);
    // In a combo narrower than a scroll bar the button takes the full width instead of starting
    // left of the client area.
    const int w = std::min<int>(GetSystemMetrics(SM_CXVSCROLL), client.right);
    return {client.right - w, client.top, client.right, client.bottom};
}

// Unlike the shared SendDrawItem, this also passes the item's index and data. For index -1, an
// empty selection, the data is 0 and the parent has to cope with itemID -1.
void SendItemDraw(HWND combo, HDC dc, int index, UINT state, const RECT& rect) {
    const ComboState& c = StateOf(combo);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_COMBOBOX;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(combo));
    item.itemID = static_cast<UINT>(index);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state | (IsWindowEnabled(combo) ? 0 : ODS_DISABLED);
    item.hwndItem = combo;
    item.hDC = dc;
    item.rcItem = rect;
    item.itemData = index >= 0 && static_cast<size_t>(index) < c.items.size()
                        ? c.items[static_cast<size_t>(index)].data
                        : 0;
    if (HWND parent = GetParent(combo))
        SendMessageA(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

void PaintField(HWND combo, HDC dc, const RECT& client) {
    ComboState& c = StateOf(combo);
    if (OwnerDrawn(combo)) {
        UINT state = ODS_COMBOBOXEDIT;
        if (GetFocus() == combo) state |= ODS_FOCUS | ODS_SELECTED;
        RECT field = client;
        // The parent draws only the part left of the drop button.
        field.right = ButtonRect(combo).left;
        SendItemDraw(combo, dc, c.current, state, field);
        return;
    }
    if (c.font) SelectObject(dc, c.font);
    // Set before the parent is asked for a brush, so a text colour it sets in its WM_CTLCOLOREDIT
    // handler wins.
    SetTextColor(dc, GetSysColor(IsWindowEnabled(combo) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    HWND parent = GetParent(combo);
    auto brush =
        reinterpret_cast<HBRUSH>(SendMessageA(parent ? parent : combo, WM_CTLCOLOREDIT,
                                              reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(combo)));
    FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &client, GetSysColorBrush(COLOR_BTNSHADOW));
    const RECT button = ButtonRect(combo);
    FillRect(dc, &button, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(dc, &button, GetSysColorBrush(COLOR_BTNSHADOW));
    // The drop arrow: a small triangle of lines.
    const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2 - 2;
    // Four one-pixel rows, each two pixels narrower than the last: 7, 5, 3 and 1 wide.
    for (int i = 0; i < 4; ++i) {
        RECT line{cx - 3 + i, cy + i, cx + 4 - i, cy + i + 1};
        FillRect(dc, &line, GetSysColorBrush(COLOR_BTNTEXT));
    }
    if (c.current >= 0) {
        SetBkMode(dc, TRANSPARENT);
        RECT text{client.left + 3, client.top, button.left - 2, client.bottom};
        const std::string& s = c.items[static_cast<size_t>(c.current)].text;
        DrawTextA(dc, s.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
}

void PaintList(HWND list, HDC dc, const RECT& client) {
    HWND combo = ComboOfList(list);
    if (!combo) return;
    ComboState& c = StateOf(combo);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    for (size_t i = 0; i < c.items.size(); ++i) {
        // Rows start one pixel in to leave room for the frame. With 16-pixel rows, item 2 runs
        // from 33 to 49. ListProc uses the same layout to find the row under the mouse, so change
        // both together.
        RECT r{1, 1 + static_cast<int>(i) * c.itemHeight, client.right - 1,
               1 + static_cast<int>(i + 1) * c.itemHeight};
        if (r.top >= client.bottom) break;
        const bool hot = static_cast<int>(i) == c.hot;
        if (OwnerDrawn(combo)) {
            SendItemDraw(combo, dc, static_cast<int>(i), hot ? ODS_SELECTED : 0, r);
            continue;
        }
        if (c.font) SelectObject(dc, c.font);
        FillRect(dc, &r, GetSysColorBrush(hot ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT text = r;
        text.left += 2;
        DrawTextA(dc, c.items[i].text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    // Drawn last so that the rows can't cover the frame.
    FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
}

// With accept the highlighted item becomes the selection; otherwise the old one stays. The parent
// hears CBN_SELENDOK or CBN_SELENDCANCEL first, then CBN_SELCHANGE if the selection changed, and
// CBN_CLOSEUP last.
void CloseList(HWND combo, bool accept) {
    ComboState& c = StateOf(combo);
    if (!c.dropped) return;
    // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED to the list,
    // which calls CloseList again, and that inner call must find nothing left to close.
    c.dropped = false;
    c.listPressed = false;
    const int chosen = c.hot;
    if (GetCapture() == c.list) ReleaseCapture();
    ShowWindow(c.list, SW_HIDE);
    NotifyParent(combo, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
    // Picking the item that is already selected closes the list without CBN_SELCHANGE.
    if (accept && chosen >= 0 && chosen != c.current) {
        c.current = chosen;
        InvalidateRect(combo, nullptr, FALSE);
        NotifyParent(combo, CBN_SELCHANGE);
    }
    NotifyParent(combo, CBN_CLOSEUP);
}

void DropList(HWND combo) {
    ComboState& c = StateOf(combo);
    if (c.dropped || !c.list) return;
    // Sent before the items are counted, so a parent that fills the list in its handler gets a
    // window of the right height.
    NotifyParent(combo, CBN_DROPDOWN);
    RECT r;
    GetWindowRect(combo, &r);
    // An empty combo still drops one blank row. Five items of 16 pixels give a window height of 5
    // * 16 + 2 = 82.
    const int rows = std::clamp(static_cast<int>(c.items.size()), 1, kMaxVisibleItems);
    const int width = std::max<int>(c.droppedWidth, r.right - r.left);
    c.hot = c.current;
    c.dropped = true;
    SetWindowPos(c.list, HWND_TOPMOST, r.left, r.bottom, width, rows * c.itemHeight + 2,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(c.list, nullptr, FALSE);
    // With the capture, presses outside the list arrive here too, which is how ListProc knows to
    // close it.
    SetCapture(c.list);
}

// Moves the selection of a closed combo. The index is clamped, not wrapped: pressing down on the
// last item gives the same index again, so nothing is repainted or reported.
void Select(HWND combo, int index, bool notify) {
    ComboState& c = StateOf(combo);
    if (c.items.empty()) return;
    index = std::clamp(index, 0, static_cast<int>(c.items.size()) - 1);
    if (index == c.current) return;
    c.current = index;
    InvalidateRect(combo, nullptr, FALSE);
    if (notify) NotifyParent(combo, CBN_SELCHANGE);
}

// Asks the parent for the item heights of an owner-drawn combo box (-1: the selection field).
void MeasureItems(HWND combo) {
    // Runs from WM_CREATE, so the parent is asked before any item exists.
    if (!(StyleOf(combo) & CBS_OWNERDRAWFIXED)) return;
    ComboState& c = StateOf(combo);
    // Each height is offered as the default, so a parent that doesn't answer leaves 18 for the
    // field and 16 for the rows. An answer of 0 is raised to 1.
    for (int id : {-1, 0}) {
        MEASUREITEMSTRUCT m{ODT_COMBOBOX,
                            static_cast<UINT>(GetDlgCtrlID(combo)),
                            static_cast<UINT>(id),
                            0,
                            static_cast<UINT>(id < 0 ? c.fieldHeight : c.itemHeight),
                            0};
        if (HWND parent = GetParent(combo))
            SendMessageA(parent, WM_MEASUREITEM, m.CtlID, reinterpret_cast<LPARAM>(&m));
        (id < 0 ? c.fieldHeight : c.itemHeight) = std::max<int>(1, static_cast<int>(m.itemHeight));
    }
}

LRESULT ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND combo = ComboOfList(list);
    if (!combo) return DefWindowProcA(list, message, wParam, lParam);
    ComboState& c = StateOf(combo);
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT client;
    GetClientRect(list, &client);
    // Needed besides the row test: integer division rounds towards zero, so a point at y = -5
    // gives (-5 - 1) / 16 = 0 and would pass for the first item.
    const bool inside = PtInRect(&client, p);
    // Undoes the layout of PaintList: y = 20 with 16-pixel rows gives 19 / 16 = 1, the second
    // item.
    const int row = (p.y - 1) / std::max(1, c.itemHeight);
    switch (message) {
        case WM_PAINT:
            platform::ui::detail::PaintControl(list,
                                               [list](HDC dc, const RECT& r) { PaintList(list, dc, r); });
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_MOUSEACTIVATE:
            // A click in the list must not activate it, because the combo would lose the focus and
            // its WM_KILLFOCUS closes the list.
            return MA_NOACTIVATE;
        case WM_MOUSEMOVE:
            if (inside && row >= 0 && static_cast<size_t>(row) < c.items.size() && row != c.hot) {
                // Only the highlight follows the mouse; the selection changes when the list closes
                // with accept.
                c.hot = row;
                InvalidateRect(list, nullptr, FALSE);
            }
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (inside) {
                c.listPressed = true;
                return 0;
            }
            CloseList(combo, false);  // a press anywhere else closes the list
            return 0;
        case WM_LBUTTONUP:
            // The release of the press that dropped the list keeps it open; a release on an item picks it.
            if (inside && row >= 0 && static_cast<size_t>(row) < c.items.size()) {
                c.hot = row;
                CloseList(combo, true);
            } else if (c.listPressed) {
                CloseList(combo, false);
            }
            return 0;
        case WM_CAPTURECHANGED:
            // Another window took the capture, so outside presses would no longer be seen; the
            // list closes without a choice.
            if (c.dropped && reinterpret_cast<HWND>(lParam) != list) CloseList(combo, false);
            return 0;
    }
    return DefWindowProcA(list, message, wParam, lParam);
}

LRESULT ComboProc(HWND combo, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            ComboState& c = StateOf(combo);
            c.list = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kListClass, "",
                                     WS_POPUP | WS_BORDER, 0, 0, 10, 10, combo, nullptr, nullptr, nullptr);
            {
                // The list window already exists by now. Its creation messages took the default
                // path in ListProc, and the lock is taken only afterwards because those messages
                // lock the mutex too.
                std::lock_guard lock(gMutex);
                gListOwners[c.list] = combo;
            }
            MeasureItems(combo);
            return 0;
        }
        case WM_NCDESTROY: {
            HWND list = StateOf(combo).list;
            // Must happen before the lock below, since destroying the list sends it messages that
            // look up its owner under the same mutex.
            if (list) DestroyWindow(list);
            std::lock_guard lock(gMutex);
            gListOwners.erase(list);
            gCombos.erase(combo);
            break;
        }
        case WM_PAINT:
            platform::ui::detail::PaintControl(combo,
                                               [combo](HDC dc, const RECT& r) { PaintField(combo, dc, r); });
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (GetFocus() != combo) SetFocus(combo);
            if (StateOf(combo).dropped)
                CloseList(combo, false);
            else
                DropList(combo);
            return 0;
        case WM_KEYDOWN: {
            ComboState& c = StateOf(combo);
            const bool alt = GetKeyState(VK_MENU) < 0;
            // F4 or Alt with an arrow key opens the list, or closes it and keeps the highlighted
            // item.
            if (wParam == VK_F4 || (alt && (wParam == VK_DOWN || wParam == VK_UP))) {
                c.dropped ? CloseList(combo, true) : DropList(combo);
            } else if (c.dropped && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
                CloseList(combo, wParam == VK_RETURN);
            } else if (c.dropped && (wParam == VK_DOWN || wParam == VK_UP)) {
                // While dropped, the arrows move only the highlight. With nothing highlighted
                // (-1), down goes to item 0.
                c.hot =
                    std::clamp(c.hot + (wParam == VK_DOWN ? 1 : -1), 0, static_cast<int>(c.items.size()) - 1);
                InvalidateRect(c.list, nullptr, FALSE);
            } else if (wParam == VK_DOWN || wParam == VK_UP) {
                // While closed, the arrows change the selection at once and the parent is told.
                Select(combo, c.current + (wParam == VK_DOWN ? 1 : -1), true);
            } else if (wParam == VK_HOME || wParam == VK_END) {
                Select(combo, wParam == VK_HOME ? 0 : static_cast<int>(c.items.size()) - 1, true);
            }
            return 0;
        }
        case WM_SETFOCUS:
            InvalidateRect(combo, nullptr, FALSE);
            NotifyParent(combo, CBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            // Closing comes first, so the parent gets the list's cancel and close-up notices
            // before CBN_KILLFOCUS.
            CloseList(combo, false);
            InvalidateRect(combo, nullptr, FALSE);
            NotifyParent(combo, CBN_KILLFOCUS);
            return 0;
        case WM_ENABLE:
            InvalidateRect(combo, nullptr, FALSE);
            return 0;
        case WM_GETDLGCODE: {
            UINT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
            const auto* msg = reinterpret_cast<const MSG*>(lParam);
            // Claims Enter and Escape only while the list is down, so that they close the list;
            // otherwise the dialog uses them for its default and cancel buttons.
            if (StateOf(combo).dropped && msg && msg->message == WM_KEYDOWN &&
                (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
                code |= DLGC_WANTMESSAGE;
            return code;
        }
        case WM_SETFONT:
            StateOf(combo).font = reinterpret_cast<HFONT>(wParam);
            if (lParam) InvalidateRect(combo, nullptr, FALSE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(StateOf(combo).font);
        case CB_ADDSTRING:
        case CB_INSERTSTRING: {
            ComboState& c = StateOf(combo);
            Item item{lParam ? reinterpret_cast<const char*>(lParam) : "", 0};
            // Owner-drawn lists without CBS_HASSTRINGS keep the value as the item's data.
            if (OwnerDrawn(combo) && !(StyleOf(combo) & CBS_HASSTRINGS))
                item = {"", static_cast<ULONG_PTR>(lParam)};
            // New items go to the end by default. An insert index of -1 does the same, and one
            // past the end is cut back: index 9 with 4 items gives 4.
            size_t at = c.items.size();
            if (message == CB_INSERTSTRING && static_cast<int>(wParam) >= 0)
                at = std::min(c.items.size(), static_cast<size_t>(wParam));
            // Only CB_ADDSTRING sorts, and it relies on the items being in order already. Equal
            // texts go behind the existing ones, and the comparison is by character value, so
            // "Zebra" comes before "apple".
            if (message == CB_ADDSTRING && (StyleOf(combo) & CBS_SORT))
                at = static_cast<size_t>(
                    std::upper_bound(c.items.begin(), c.items.end(), item.text,
                                     [](const std::string& t, const Item& i) { return t < i.text; }) -
                    c.items.begin());
            c.items.insert(c.items.begin() + static_cast<std::ptrdiff_t>(at), item);
            // Keeps the selection on its item: with item 2 selected, an insert at 1 makes it 3.
            if (c.current >= static_cast<int>(at)) ++c.current;
            InvalidateRect(c.list, nullptr, FALSE);
            return static_cast<LRESULT>(at);
        }
        case CB_DELETESTRING: {
            ComboState& c = StateOf(combo);
            if (!ValidIndex(c, wParam)) return CB_ERR;
            c.items.erase(c.items.begin() + static_cast<std::ptrdiff_t>(wParam));
            // Deleting the selected item leaves no selection; deleting an earlier one moves the
            // index down, from 3 to 2 for example. The parent isn't notified in either case.
            if (c.current == static_cast<int>(wParam))
                c.current = -1;
            else if (c.current > static_cast<int>(wParam))
                --c.current;
            InvalidateRect(combo, nullptr, FALSE);
            return static_cast<LRESULT>(c.items.size());
        }
        case CB_RESETCONTENT: {
            ComboState& c = StateOf(combo);
            c.items.clear();
            c.current = c.hot = -1;
            InvalidateRect(combo, nullptr, FALSE);
            return 0;
        }
        case CB_GETCOUNT:
            return static_cast<LRESULT>(StateOf(combo).items.size());
        case CB_GETCURSEL:
            return StateOf(combo).current;
        case CB_SETCURSEL: {
            ComboState& c = StateOf(combo);
            // An invalid index, -1 included, clears the selection and returns CB_ERR. Unlike a
            // choice by the user, this sends no CBN_SELCHANGE.
            c.current = ValidIndex(c, wParam) ? static_cast<int>(wParam) : -1;
            InvalidateRect(combo, nullptr, FALSE);
            return c.current >= 0 ? c.current : CB_ERR;
        }
        case CB_GETITEMDATA: {
            const ComboState& c = StateOf(combo);
            return ValidIndex(c, wParam) ? static_cast<LRESULT>(c.items[wParam].data) : CB_ERR;
        }
        case CB_SETITEMDATA: {
            ComboState& c = StateOf(combo);
            if (!ValidIndex(c, wParam)) return CB_ERR;
            c.items[wParam].data = static_cast<ULONG_PTR>(lParam);
            return 0;
        }
        case CB_GETLBTEXTLEN: {
            const ComboState& c = StateOf(combo);
            // The length leaves out the terminating zero.
            return ValidIndex(c, wParam) ? static_cast<LRESULT>(c.items[wParam].text.size()) : CB_ERR;
        }
        case CB_GETLBTEXT: {
            const ComboState& c = StateOf(combo);
            if (!ValidIndex(c, wParam) || !lParam) return CB_ERR;
            const std::string& text = c.items[wParam].text;
            // The caller's buffer must hold the text plus one byte for the terminator; ask
            // CB_GETLBTEXTLEN first.
            text.copy(reinterpret_cast<char*>(lParam), text.size());
            reinterpret_cast<char*>(lParam)[text.size()] = 0;
            return static_cast<LRESULT>(text.size());
        }
        case CB_FINDSTRINGEXACT: {
            const ComboState& c = StateOf(combo);
            const std::string wanted = lParam ? reinterpret_cast<const char*>(lParam) : "";
            const size_t n = c.items.size();
            for (size_t k = 1; k <= n; ++k) {
                // The search starts behind the given index, wraps round and tries that index last:
                // with 3 items and index 1 the order is 2, 0, 1. Index -1 starts at item 0. With
                // no items the loop never runs, so the division by n is not reached.
                const size_t i = (static_cast<size_t>(static_cast<int>(wParam) + 1) + k - 1) % n;
                if (lstrcmpiA(c.items[i].text.c_str(), wanted.c_str()) == 0) return static_cast<LRESULT>(i);
            }
            return CB_ERR;
        }
        case CB_SETITEMHEIGHT: {
            ComboState& c = StateOf(combo);
            const int height = std::max(1, static_cast<int>(lParam));
            (static_cast<int>(wParam) < 0 ? c.fieldHeight : c.itemHeight) = height;
            InvalidateRect(combo, nullptr, FALSE);
            return 0;
        }
        case CB_GETITEMHEIGHT: {
            const ComboState& c = StateOf(combo);
            return static_cast<int>(wParam) < 0 ? c.fieldHeight : c.itemHeight;
        }
        case CB_SHOWDROPDOWN:
            wParam ? DropList(combo) : CloseList(combo, false);
            return TRUE;
        case CB_GETDROPPEDSTATE:
            return StateOf(combo).dropped;
        case CB_SETDROPPEDWIDTH:
            StateOf(combo).droppedWidth = static_cast<int>(wParam);
            return static_cast<LRESULT>(wParam);
        case CB_GETDROPPEDWIDTH: {
            RECT r;
            GetWindowRect(combo, &r);
            return std::max<LRESULT>(StateOf(combo).droppedWidth, r.right - r.left);
        }
        case CB_GETDROPPEDCONTROLRECT: {
            if (auto* r = reinterpret_cast<RECT*>(lParam)) GetWindowRect(StateOf(combo).list, r);
            return TRUE;
        }
    }
    return DefWindowProcA(combo, message, wParam, lParam);
}

}  // namespace

// Fails for a null pointer or a dead window. The combo has no separate edit window, so it names
// itself as the item window.
BOOL GetComboBoxInfo(HWND combo, PCOMBOBOXINFO info) {
    if (!info || !IsWindow(combo)) return FALSE;
    const ComboState& c = StateOf(combo);
    RECT client;
    GetClientRect(combo, &client);
    info->rcButton = ButtonRect(combo);
    // The text area is inset by one pixel and ends one pixel before the drop button.
    info->rcItem = {client.left + 1, client.top + 1, info->rcButton.left - 1, client.bottom - 1};
    info->stateButton = c.dropped ? 8 /* STATE_SYSTEM_PRESSED */ : 0;
    info->hwndCombo = combo;
    info->hwndItem = combo;
    info->hwndList = c.list;
    return TRUE;
}

namespace platform::ui {

// The two classes belong together: a combo creates its list window by class name in WM_CREATE.
void RegisterComboBoxClasses() {
    detail::RegisterControlClass(kComboClass, &ComboProc, CS_DBLCLKS | CS_PARENTDC, 0, IDC_ARROW);
    detail::RegisterControlClass(kListClass, &ListProc, CS_DBLCLKS | CS_SAVEBITS, 0, IDC_ARROW);
}

}  // namespace platform::ui

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateControl(kComboClass, "", style, rect, parent, id);
}

// Asks for the length first and then the text, with one extra byte for the terminator, which is
// cut off again afterwards. An invalid index yields an empty string.
std::string CComboBox::GetLBText(int index) const {
    const int n = Send(CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n < 0) return {};
    std::string text(static_cast<size_t>(n) + 1, '\0');
    Send(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(n));
    return text;
}
