// TrackPopupMenu: each open menu level is a top-most popup window of the layer that does not take
// activation; the tracker holds the mouse capture on the first one and takes the mouse and key messages of
// the thread out of the queue itself (hover selects, a click picks, a click outside cancels; arrows, Enter,
// Esc, Right and Left into and out of submenus), dispatching everything else.
#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/ui/WinMenu.h"
#include "platform/ui/detail/Internal.h"
#include "platform/ui/detail/MenuStore.h"

using namespace platform::ui;
using namespace platform::ui::detail;

namespace {

constexpr int kBorder = 2;           // pixels of menu background around the items
constexpr int kSeparatorHeight = 8;  // of a separator that is not owner-drawn
constexpr int kCheckColumn = 18;     // room left of a string item's text
constexpr int kAcceleratorGap = 24;  // between a string item's text and its accelerator
constexpr char kPopupClass[] = "VistrelleMenuPopup";

class Tracker;

// One open menu window. The window's user data points at this object, so its address must stay the
// same while the window lives. rects runs parallel to snapshot.items, and selected indexes both,
// with -1 for no selection.
struct Level {
    Tracker* tracker = nullptr;
    HMENU menu = nullptr;
    MenuSnapshot snapshot;
    std::vector<RECT> rects;  // client coordinates of the popup window
    HWND window = nullptr;
    int selected = -1;
};

// The tracker running on this thread, null outside Track. It keeps a second menu from starting on
// the thread and lets EndMenu and GetShownMenuItemRects reach the one that is open.
thread_local Tracker* tCurrent = nullptr;

LRESULT PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Cuts at the first tab: "Open", a tab and "Ctrl+O" give "Open" and "Ctrl+O". Without a tab the
// second part is empty, which Layout and DrawItem take to mean no accelerator.
std::pair<std::string, std::string> SplitAccelerator(const std::string& text) {
    const size_t tab = text.find('\t');
    if (tab == std::string::npos) return {text, {}};
    return {text.substr(0, tab), text.substr(tab + 1)};
}

// DT_CALCRECT measures without drawing. Like the drawing calls in DrawItem, this one leaves out
// DT_NOPREFIX, so '&' counts the same in the measured and the drawn width.
SIZE TextSize(HDC dc, const std::string& text) {
    RECT r{0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// The mnemonic letter of a string item ('&' before it), lower-cased, or 0.
char Mnemonic(const std::string& text) {
    // Stopping one short of the end keeps text[i + 1] in range, so a trailing '&' marks nothing
    // and an empty text skips the loop.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        // A doubled '&' stands for a literal one and both are passed over: "A && &Bc" yields 'b'.
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        const char c = text[i + 1];
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return 0;
}

// Runs one menu from opening to result. Run opens the first level and enters Loop, whose handlers
// open and close further levels and end it by setting done_; Run then closes what is left and
// returns chosen_.
class Tracker {
  public:
    Tracker(HWND owner, UINT flags) : owner_(owner), flags_(flags) {}

    UINT Run(HMENU menu, int x, int y, const RECT* exclude) {
        SendMessageA(owner_, WM_ENTERMENULOOP, TRUE, 0);
        if (OpenLevel(menu, 0, POINT{x, y}, exclude)) {
            SetCapture(levels_.front()->window);
            Loop();
        }
        // Deepest first, so the owner gets WM_UNINITMENUPOPUP for a submenu before its parent.
        // This also runs when the first level could not be opened; the list is then empty.
        while (!levels_.empty())
            CloseDeepest();
        // Handlers called during tracking may have destroyed the owner, so it is checked again.
        // The 0xFFFF flags with a null menu are the Win32 way of saying that the menu has closed.
        if (IsWindow(owner_)) {
            SendMessageA(owner_, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
            SendMessageA(owner_, WM_EXITMENULOOP, TRUE, 0);
        }
        return chosen_;
    }

    // Only sets state, so it may be called from inside a message handler while levels are in use;
    // Loop and Run do the closing. Clearing chosen_ also drops an item already picked, if the call
    // comes while the levels are being closed.
    void Cancel() {
        done_ = true;
        chosen_ = 0;
    }

    void Paint(const Level& level) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(level.window, &ps);
        if (!dc) return;
        RECT client;
        GetClientRect(level.window, &client);
        HBRUSH back = level.snapshot.background ? level.snapshot.background : GetSysColorBrush(COLOR_MENU);
        // The whole client area is filled here because PopupProc suppresses background erasing. An
        // unselected string item paints no background of its own and relies on this fill.
        FillRect(dc, &client, back);
        for (size_t i = 0; i < level.snapshot.items.size(); ++i)
            DrawItem(level, i, dc);
        EndPaint(level.window, &ps);
    }

    std::vector<RECT> ScreenRectsOf(HMENU menu) const {
        std::vector<RECT> out;
        // A menu can be open at more than one level, so the search goes on after a match. The
        // result is empty when the menu is not open.
        for (const auto& level : levels_) {
            if (level->menu != menu) continue;
            for (RECT r : level->rects) {
                POINT a{r.left, r.top}, b{r.right, r.bottom};
                ClientToScreen(level->window, &a);
                ClientToScreen(level->window, &b);
                out.push_back(RECT{a.x, a.y, b.x, b.y});
            }
        }
        return out;
    }

  private:
    void Loop() {
        while (!done_) {
            MSG msg;
            // With the queue empty the owner is told that the menu is idle before GetMessageA
            // blocks. Its handler may call EndMenu, hence the second look at done_: without it the
            // loop would wait for one more message before closing.
            if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
                SendMessageA(owner_, WM_ENTERIDLE, MSGF_MENU,
                             reinterpret_cast<LPARAM>(levels_.back()->window));
                if (done_) break;
            }
            // WM_QUIT belongs to the message loop outside the menu. It is posted again with its
            // exit code so that loop still ends, and the menu closes with nothing chosen.
            if (!GetMessageA(&msg, nullptr, 0, 0)) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                Cancel();
                break;
            }
            // Mouse and key messages stop here and do not reach the window they were meant for; a
            // click outside therefore closes the menu without acting on what lies below. Other
            // messages, such as paints and timers, are dispatched so the thread's windows stay
            // alive.
            if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST)
                OnMouse(msg);
            else if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)
                OnKey(static_cast<UINT>(msg.wParam));
            else if (msg.message == WM_CHAR)
                OnChar(static_cast<char>(msg.wParam));
            else if (msg.message != WM_KEYUP && msg.message != WM_SYSKEYUP && msg.message != WM_SYSCHAR)
                DispatchMessageA(&msg);
            // The owner went away, or someone else took the mouse: the menu closes.
            if (!done_ && (!IsWindow(owner_) || GetCapture() != levels_.front()->window)) Cancel();
        }
    }

    // ---- Levels -------------------------------------------------------------------------------------------

    bool OpenLevel(HMENU menu, UINT indexInParent, POINT at, const RECT* exclude) {
        SendMessageA(owner_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                     MAKELPARAM(indexInParent, FALSE));
        auto snapshot = SnapshotMenu(menu);  // after WM_INITMENUPOPUP, which may change the menu
        if (!snapshot) return false;
        // On the heap, so that the pointer stored in the window stays valid when levels_ grows and
        // moves its unique_ptrs. The same holds for the Level references that callers keep across
        // this call.
        auto level = std::make_unique<Level>();
        level->tracker = this;
        level->menu = menu;
        level->snapshot = std::move(*snapshot);
        const SIZE size = Layout(*level);
        // levels_ does not hold the new level yet, so an empty list means this is the first one,
        // and back() inside PlaceSubmenu is the parent.
        const POINT place = levels_.empty() ? PlaceRoot(at, size, exclude) : PlaceSubmenu(at, size);
        RegisterLayerClass(kPopupClass, PopupProc, CS_SAVEBITS | CS_DROPSHADOW,
                           LoadCursorA(nullptr, IDC_ARROW));
        level->window =
            CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kPopupClass, "", WS_POPUP,
                            place.x, place.y, size.cx, size.cy, owner_, nullptr, nullptr, nullptr);
        if (!level->window) return false;
        // Set before the window is shown, since PopupProc needs the pointer to paint. A message
        // that arrives earlier, during creation, finds null and gets default handling.
        SetWindowLongPtrA(level->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(level.get()));
        levels_.push_back(std::move(level));
        // Shows the window without activating it, so the owner keeps its active look and the
        // keyboard focus.
        ShowWindow(levels_.back()->window, SW_SHOWNA);
        UpdateWindow(levels_.back()->window);
        return true;
    }

    void CloseDeepest() {
        // Taken off the list first, so handlers that run during the destruction no longer find
        // this level. The local pointer keeps it alive to the end, where its menu handle is still
        // needed for the message.
        std::unique_ptr<Level> level = std::move(levels_.back());
        levels_.pop_back();
        // Cuts the link to the level, so a late paint gets default handling instead of reaching an
        // object about to be freed.
        SetWindowLongPtrA(level->window, GWLP_USERDATA, 0);
        DestroyWindow(level->window);
        if (IsWindow(owner_))
            SendMessageA(owner_, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(level->menu), 0);
    }

    // Leaves levels 0 to depth open: with three levels, depth 0 closes two and depth 2 closes
    // none.
    void CloseBelow(size_t depth) {
        while (levels_.size() > depth + 1)
            CloseDeepest();
    }

    // Item sizes (owner-drawn ones from the owner or the menu's painter) stacked into one column.
    SIZE Layout(Level& level) {
        HDC dc = GetDC(nullptr);
        // DrawItem selects the same font; the two must change together or the text will not fit
        // the measured width.
        HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        std::vector<SIZE> sizes;
        int width = 0, textWidth = 0, acceleratorWidth = 0;
        for (const MenuItem& item : level.snapshot.items) {
            SIZE s{0, 0};
            // Tested before the separator flag, so an owner-drawn separator takes its height from
            // the owner or the painter and not from kSeparatorHeight.
            if (item.IsOwnerDrawn()) {
                MEASUREITEMSTRUCT mis{ODT_MENU, 0, item.id, 0, 0, item.data};
                // The owner is asked first, and the menu's painter only when the owner returns
                // zero. If neither fills in a size, the item keeps zero width and height.
                if (!SendMessageA(owner_, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis)) &&
                    level.snapshot.painter.measure)
                    level.snapshot.painter.measure(&mis);
                s = SIZE{static_cast<LONG>(mis.itemWidth), static_cast<LONG>(mis.itemHeight)};
                width = std::max<int>(width, s.cx);
            } else if (item.IsSeparator()) {
                s = SIZE{0, kSeparatorHeight};
            } else {
                const auto [label, accelerator] = SplitAccelerator(item.text);
                const SIZE t = TextSize(dc, label);
                textWidth = std::max<int>(textWidth, t.cx);
                if (!accelerator.empty())
                    acceleratorWidth = std::max<int>(acceleratorWidth, TextSize(dc, accelerator).cx);
                // Three pixels above and below the text, but at least 18 in all: a text 13 high
                // gives 19, one 10 high gives 18.
                s = SIZE{0, std::max<LONG>(t.cy + 6, 18)};
            }
            sizes.push_back(s);
        }
        SelectObject(dc, oldFont);
        ReleaseDC(nullptr, dc);
        // The widest label and the widest accelerator need not belong to the same item, as
        // accelerators form a column of their own. Labels up to 100 wide and accelerators up to 40
        // give 36 + 100 + 24 + 40 = 200. The second check column leaves room for the submenu
        // arrow.
        const int stringWidth =
            textWidth > 0
                ? 2 * kCheckColumn + textWidth + (acceleratorWidth ? kAcceleratorGap + acceleratorWidth : 0)
                : 0;
        width = std::max(width, stringWidth);
        // Items of 19, 8 and 19 pixels start at 2, 21 and 29 and end at 48; the border below makes
        // the window 50 high.
        int y = kBorder;
        level.rects.clear();
        for (const SIZE& s : sizes) {
            level.rects.push_back(RECT{kBorder, y, kBorder + width, y + s.cy});
            y += s.cy;
        }
        return SIZE{width + 2 * kBorder, y + kBorder};
    }

    static SIZE Screen() { return SIZE{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

    POINT PlaceRoot(POINT at, SIZE size, const RECT* exclude) const {
        POINT p = at;
        // Without these flags the point is the menu's top left corner. Centre alignment is tested
        // first and wins when both flags of a direction are set.
        if (flags_ & TPM_CENTERALIGN)
            p.x -= size.cx / 2;
        else if (flags_ & TPM_RIGHTALIGN)
            p.x -= size.cx;
        if (flags_ & TPM_VCENTERALIGN)
            p.y -= size.cy / 2;
        else if (flags_ & TPM_BOTTOMALIGN)
            p.y -= size.cy;
        const SIZE screen = Screen();
        // Past the right or bottom edge a menu opens on the other side of the point, as context menus do.
        if (p.x + size.cx > screen.cx && !(flags_ & (TPM_CENTERALIGN | TPM_RIGHTALIGN))) p.x = at.x - size.cx;
        if (p.y + size.cy > screen.cy && !(flags_ & (TPM_VCENTERALIGN | TPM_BOTTOMALIGN))) {
            p.y = at.y - size.cy;
            // Moves the menu up further when it would still cover the excluded rectangle: with the
            // point at 700, a height of 100 and the rectangle's top at 680, the menu starts at 580
            // instead of 600.
            if (exclude) p.y = std::min<LONG>(p.y, exclude->top - size.cy);
        }
        // The inner max keeps the upper bound from going negative for a menu larger than the
        // screen, which std::clamp does not allow. Such a menu starts at 0 and runs off the far
        // edge.
        p.x = std::clamp<LONG>(p.x, 0, std::max<LONG>(0, screen.cx - size.cx));
        p.y = std::clamp<LONG>(p.y, 0, std::max<LONG>(0, screen.cy - size.cy));
        return p;
    }

    // A submenu opens right of its item (left of the parent menu when that does not fit), top-aligned.
    POINT PlaceSubmenu(POINT itemTopRight, SIZE size) const {
        const Level& parent = *levels_.back();
        RECT pr;
        GetWindowRect(parent.window, &pr);
        const SIZE screen = Screen();
        // Only the y of the given corner is used; x comes from the parent window, so that the two
        // borders overlap. Going up by kBorder puts the submenu's first item level with the item
        // that opened it.
        POINT p{pr.right - kBorder, itemTopRight.y - kBorder};
        if (p.x + size.cx > screen.cx) p.x = pr.left - size.cx + kBorder;
        p.x = std::clamp<LONG>(p.x, 0, std::max<LONG>(0, screen.cx - size.cx));
        p.y = std::clamp<LONG>(p.y, 0, std::max<LONG>(0, screen.cy - size.cy));
        return p;
    }

    // ---- Selection ----------------------------------------------------------------------------------------

    // Separators (owner-drawn ones too) are passed over by the keyboard and the mouse.
    static bool Selectable(const MenuItem& item) { return !item.IsSeparator(); }

    // Moves the highlight of one level; -1, or the index of a separator, clears it. Only the two
    // rows that change are repainted, and the owner hears of a new selection but not of a cleared
    // one.
    void Select(size_t depth, int index) {
        Level& level = *levels_[depth];
        if (index >= 0 && !Selectable(level.snapshot.items[static_cast<size_t>(index)])) index = -1;
        if (level.selected == index) return;
        const int old = level.selected;
        level.selected = index;
        if (old >= 0) InvalidateRect(level.window, &level.rects[static_cast<size_t>(old)], FALSE);
        if (index >= 0) {
            InvalidateRect(level.window, &level.rects[static_cast<size_t>(index)], FALSE);
            const MenuItem& item = level.snapshot.items[static_cast<size_t>(index)];
            // The message carries the flags in the high word of wParam, so they are cut to 16
            // bits. An item with a submenu is reported by its position instead of its id: at index
            // 2 with id 40 the owner gets 2.
            const UINT itemFlags = (item.flags & 0xFFFF) | MF_HILITE | (item.IsPopup() ? MF_POPUP : 0);
            SendMessageA(owner_, WM_MENUSELECT,
                         MAKEWPARAM(item.IsPopup() ? static_cast<UINT>(index) : item.id, itemFlags),
                         reinterpret_cast<LPARAM>(level.menu));
        }
        // The owner's WM_MENUSELECT handler ran just above and may have destroyed the window.
        if (IsWindow(level.window)) UpdateWindow(level.window);
    }

    // Opens the submenu of the selected item of the level (unless open already); with selectFirst its first
    // item is selected, as the keyboard does.
    void OpenSelectedSubmenu(size_t depth, bool selectFirst) {
        Level& level = *levels_[depth];
        if (level.selected < 0) return;
        const MenuItem item = level.snapshot.items[static_cast<size_t>(level.selected)];
        if (!item.IsPopup() || item.IsGrayed()) return;
        // Opening it again would make the submenu flicker and lose its selection at every mouse
        // move over its item. The keyboard only needs to give it a first selection if it has none.
        if (levels_.size() > depth + 1 && levels_[depth + 1]->menu == item.submenu) {
            if (selectFirst && levels_[depth + 1]->selected < 0) MoveSelection(depth + 1, +1);
            return;
        }
        // A submenu of another item may still be open at the next level; it has to go first,
        // because OpenLevel adds to the end of the list.
        CloseBelow(depth);
        POINT corner{level.rects[static_cast<size_t>(level.selected)].right,
                     level.rects[static_cast<size_t>(level.selected)].top};
        ClientToScreen(level.window, &corner);
        if (OpenLevel(item.submenu, static_cast<UINT>(level.selected), corner, nullptr) && selectFirst)
            MoveSelection(levels_.size() - 1, +1);
    }

    // Steps to the next item that is not a separator, wrapping at both ends; grayed items can be
    // reached too. With no selection, stepping down starts at the first item and stepping up at
    // the last.
    void MoveSelection(size_t depth, int step) {
        Level& level = *levels_[depth];
        const int n = static_cast<int>(level.snapshot.items.size());
        if (n == 0) return;
        int i = level.selected;
        for (int tries = 0; tries < n; ++tries) {
            // Adding n keeps the remainder from going negative: with five items, up from 0 gives
            // (0 - 1 + 5) % 5 = 4, and down from 4 gives 0. The limit of n tries ends the search
            // in a menu made up of separators.
            i = (i < 0) ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
            if (Selectable(level.snapshot.items[static_cast<size_t>(i)])) {
                Select(depth, i);
                return;
            }
        }
    }

    void Choose(size_t depth) {
        Level& level = *levels_[depth];
        if (level.selected < 0) return;
        const MenuItem& item = level.snapshot.items[static_cast<size_t>(level.selected)];
        if (item.IsPopup()) {
            OpenSelectedSubmenu(depth, true);
            return;
        }
        // A grayed item leaves the menu open and the selection as it is.
        if (item.IsGrayed() || !Selectable(item)) return;
        chosen_ = item.id;
        done_ = true;
    }

    // ---- Input --------------------------------------------------------------------------------------------

    // The level and item under a screen point, deepest level first (submenus lie on top).
    std::pair<int, int> HitTest(POINT screen) const {
        // A submenu overlaps its parent by the border, so the order decides who gets those pixels.
        // An index of -1 with a valid depth means the menu's own border; -1 for both means outside
        // all menus.
        for (size_t d = levels_.size(); d-- > 0;) {
            const Level& level = *levels_[d];
            RECT wr;
            GetWindowRect(level.window, &wr);
            if (!PtInRect(&wr, screen)) continue;
            POINT p = screen;
            ScreenToClient(level.window, &p);
            for (size_t i = 0; i < level.rects.size(); ++i)
                if (PtInRect(&level.rects[i], p)) return {static_cast<int>(d), static_cast<int>(i)};
            return {static_cast<int>(d), -1};
        }
        return {-1, -1};
    }

    void OnMouse(const MSG& msg) {
        POINT screen{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        // The coordinates are relative to the window that received the message, which under
        // capture is the first level even when the pointer is over a submenu or outside. They are
        // signed, since the pointer may be left of or above that window.
        ClientToScreen(msg.hwnd, &screen);
        const auto [depth, index] = HitTest(screen);
        const bool rightPicks = (flags_ & TPM_RIGHTBUTTON) != 0;
        switch (msg.message) {
            case WM_MOUSEMOVE:
                if (depth < 0) {
                    // Off the menus: the deepest level shows no selection unless it leads to an open submenu.
                    Level& deepest = *levels_.back();
                    if (deepest.selected >= 0 &&
                        !deepest.snapshot.items[static_cast<size_t>(deepest.selected)].IsPopup())
                        Select(levels_.size() - 1, -1);
                    return;
                }
                Hover(static_cast<size_t>(depth), index);
                return;
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_MBUTTONDOWN:
                // A press inside a menu does nothing, as the pick happens on release. That way a
                // press on one item, a drag and a release on another picks the second.
                if (depth < 0) Cancel();
                return;
            case WM_LBUTTONUP:
            case WM_RBUTTONUP:
                if (msg.message == WM_RBUTTONUP && !rightPicks) return;
                if (depth >= 0 && index >= 0) {
                    // Selects the item under the pointer, because Choose works on the selection;
                    // over a separator the selection is cleared and Choose returns at once. For an
                    // item with a submenu this has already opened it, and Choose would also select
                    // its first item, which is for the keyboard.
                    Hover(static_cast<size_t>(depth), index);
                    if (!levels_[static_cast<size_t>(depth)]
                             ->snapshot.items[static_cast<size_t>(index)]
                             .IsPopup())
                        Choose(static_cast<size_t>(depth));
                }
                return;
            default:
                return;
        }
    }

    void Hover(size_t depth, int index) {
        const Level& level = *levels_[depth];
        // True when the pointer is on the very item whose submenu is open. Closing the deeper
        // levels then would shut and reopen that submenu on each move; on another item or the
        // border they do close.
        const bool keepsOpenChild =
            index >= 0 && levels_.size() > depth + 1 &&
            level.snapshot.items[static_cast<size_t>(index)].submenu == levels_[depth + 1]->menu;
        if (!keepsOpenChild) CloseBelow(depth);
        Select(depth, index);
        if (index >= 0) OpenSelectedSubmenu(depth, false);
    }

    void OnKey(UINT key) {
        // Keys act on the deepest open level, even if the mouse opened it. Loop never runs without
        // a level, so the subtraction cannot wrap.
        const size_t depth = levels_.size() - 1;
        switch (key) {
            case VK_DOWN:
                MoveSelection(depth, +1);
                break;
            case VK_UP:
                MoveSelection(depth, -1);
                break;
            case VK_HOME:
                levels_[depth]->selected = -1;
                MoveSelection(depth, +1);
                break;
            case VK_END:
                levels_[depth]->selected = -1;
                MoveSelection(depth, -1);
                break;
            case VK_RIGHT:
                OpenSelectedSubmenu(depth, true);
                break;
            case VK_LEFT:
                if (depth > 0) CloseDeepest();
                break;
            case VK_ESCAPE:
                if (depth > 0)
                    CloseDeepest();
                else
                    Cancel();
                break;
            case VK_RETURN:
                Choose(depth);
                break;
            // Pressing Alt or F10 closes all levels at once, while Esc goes back one level at a
            // time.
            case VK_MENU:
            case VK_F10:
                Cancel();
                break;
            default:
                break;
        }
    }

    // A mnemonic picks the first item of the deepest level whose text marks that letter.
    void OnChar(char c) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        const size_t depth = levels_.size() - 1;
        const auto& items = levels_[depth]->snapshot.items;
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].IsOwnerDrawn() || Mnemonic(items[i].text) != c) continue;
            // Choose works on the selection, so the item is selected first. A grayed match is
            // highlighted and not chosen, and the search still ends there.
            Select(depth, static_cast<int>(i));
            Choose(depth);
            return;
        }
    }

    // ---- Drawing ------------------------------------------------------------------------------------------

    void DrawItem(const Level& level, size_t index, HDC dc) {
        const MenuItem& item = level.snapshot.items[index];
        const RECT rc = level.rects[index];
        const bool selected = static_cast<int>(index) == level.selected;
        if (item.IsOwnerDrawn()) {
            DRAWITEMSTRUCT dis{
                ODT_MENU,
                0,
                item.id,
                ODA_DRAWENTIRE,
                static_cast<UINT>((selected ? ODS_SELECTED : 0) | (item.IsGrayed() ? ODS_GRAYED : 0) |
                                  ((item.flags & MF_CHECKED) ? ODS_CHECKED : 0)),
                reinterpret_cast<HWND>(level.menu),
                dc,
                rc,
                item.data};
            // The owner or painter may leave its own font, colours or clipping in the DC;
            // restoring it keeps them from the items drawn next.
            const int saved = SaveDC(dc);
            if (!SendMessageA(owner_, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis)) &&
                level.snapshot.painter.draw)
                level.snapshot.painter.draw(&dis);
            RestoreDC(dc, saved);
            return;
        }
        if (item.IsSeparator()) {
            // The groove is two pixels high, one dark row over one light. For an item from 20 to
            // 28, y is 23, so the rows are 23 and 24.
            const int y = (rc.top + rc.bottom) / 2 - 1;
            RECT dark{rc.left + 1, y, rc.right - 1, y + 1};
            RECT light{rc.left + 1, y + 1, rc.right - 1, y + 2};
            FillRect(dc, &dark, GetSysColorBrush(COLOR_BTNSHADOW));
            FillRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
            return;
        }
        if (selected) FillRect(dc, &rc, GetSysColorBrush(COLOR_HIGHLIGHT));
        const COLORREF colour = item.IsGrayed()
                                    ? GetSysColor(COLOR_GRAYTEXT)
                                    : GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
        HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, colour);
        const auto [label, accelerator] = SplitAccelerator(item.text);
        // Label and accelerator share this rectangle, one aligned left and one right; Layout made
        // it wide enough to keep the gap between them.
        RECT text{rc.left + kCheckColumn, rc.top, rc.right - kCheckColumn, rc.bottom};
        DrawTextA(dc, label.c_str(), static_cast<int>(label.size()), &text,
                  DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        if (!accelerator.empty())
            DrawTextA(dc, accelerator.c_str(), static_cast<int>(accelerator.size()), &text,
                      DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
        if (item.flags & MF_CHECKED) {
            // A small tick in the check column.
            HPEN pen = CreatePen(PS_SOLID, 1, colour);
            HGDIOBJ oldPen = SelectObject(dc, pen);
            // The tick spans from 5 to 14 pixels in from the left, inside the 18 kept free by
            // kCheckColumn.
            const int cx = rc.left + 5, cy = (rc.top + rc.bottom) / 2;
            MoveToEx(dc, cx, cy, nullptr);
            LineTo(dc, cx + 3, cy + 3);
            LineTo(dc, cx + 9, cy - 3);
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        }
        if (item.IsPopup()) {
            // The arrow of a submenu item.
            const int ax = rc.right - 10, ay = (rc.top + rc.bottom) / 2;
            // Four columns, each one pixel wide, of heights 7, 5, 3 and 1 make a triangle that
            // points right.
            for (int i = 0; i < 4; ++i) {
                RECT bar{ax + i, ay - 3 + i, ax + i + 1, ay + 4 - i};
                HBRUSH b = CreateSolidBrush(colour);
                FillRect(dc, &bar, b);
                DeleteObject(b);
            }
        }
        SelectObject(dc, oldFont);
    }

    HWND owner_;
    UINT flags_;
    // The first menu at index 0, the deepest submenu last. Not empty while Loop runs, since the
    // key handlers do not close the first level.
    std::vector<std::unique_ptr<Level>> levels_;
    bool done_ = false;
    UINT chosen_ = 0;
};

LRESULT PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* level = reinterpret_cast<Level*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    switch (message) {
        case WM_PAINT:
            if (level) {
                level->tracker->Paint(*level);
                return 0;
            }
            break;
        // Reports the background as erased, because Paint fills it; erasing here as well would
        // flicker.
        case WM_ERASEBKGND:
            return 1;
        // Clicking the popup must not take activation from the owner's window.
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        default:
            break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

BOOL Track(HMENU menu, UINT flags, int x, int y, HWND owner, const RECT* exclude) {
    // Refuses a second menu while one is open on this thread, for instance from a handler that the
    // loop has called.
    if (!IsMenu(menu) || !IsWindow(owner) || tCurrent) return FALSE;
    Tracker tracker(owner, flags);
    tCurrent = &tracker;
    const UINT chosen = tracker.Run(menu, x, y, exclude);
    tCurrent = nullptr;
    // With this flag the caller gets the item's id as the result and no WM_COMMAND is posted. Zero
    // stands for no choice, so an item with id 0 looks the same as a cancelled menu.
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    // Posted, not sent, so the command is handled after this call has returned and the menu is
    // gone.
    if (chosen && !(flags & TPM_NONOTIFY) && IsWindow(owner))
        PostMessageA(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return chosen ? TRUE : FALSE;
}

}  // namespace

// The unnamed reserved value and rectangle have no effect here; an area to keep clear of comes
// only through TrackPopupMenuEx.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    return Track(menu, flags, x, y, owner, nullptr);
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params) {
    return Track(menu, flags, x, y, owner, params ? &params->rcExclude : nullptr);
}

BOOL EndMenu() {
    if (!tCurrent) return FALSE;
    // Called on the tracking thread (from a procedure the loop dispatched): the loop ends after it returns.
    tCurrent->Cancel();
    return TRUE;
}

namespace platform::ui {

// Meant for calls made while the menu is open, from handlers on the tracking thread; on another
// thread tCurrent is null and the list is empty.
std::vector<RECT> GetShownMenuItemRects(HMENU menu) {
    return tCurrent ? tCurrent->ScreenRectsOf(menu) : std::vector<RECT>{};
}

}  // namespace platform::ui
