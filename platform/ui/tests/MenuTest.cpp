// Popup menus driven by synthetic input: every time the menu loop is about to wait, the owner's
// WM_ENTERIDLE plays the next step of a script (a key, a pointer move or a click on an item), and the test
// reads the command the loop returns.
#include <string>
#include <variant>

#include "platform/ui/AfxMenus.h"
#include "platform/ui/WinMenu.h"
#include "platform/ui/tests/UiTestSupport.h"

using namespace uitest;
namespace headless = platform::ui::headless;

namespace {

// Tests popup menus on a root menu of five entries whose fourth opens a submenu of two.
// TrackPopupMenu returns only when the menu has closed, so a test first installs a handler on the
// owner window, and that handler feeds input while the call is running. Script() builds such a
// handler from a list of steps, Play() turns one step into key or mouse input, and ItemCentre()
// looks up where an item is shown at that moment. Tests that need a capture, a window rectangle or
// EndMenu install a handler of their own instead. The handler and the test share the counter next,
// which shows how far a script got.
enum class Level { Root, Sub };
struct Key {
    UINT vk;
};
struct Char {
    char c;
};
// The index is a zero-based position that counts the separator too: in the root menu 1 is the
// separator and 3 the submenu item.
struct Hover {
    Level level;
    int index;
};
struct ClickItem {
    Level level;
    int index;
};
// A raw screen point, for clicks that are meant to miss the menu.
struct ClickAt {
    int x, y;
};
using Step = std::variant<Key, Char, Hover, ClickItem, ClickAt>;

POINT Centre(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class MenuTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        owner = Make(WS_POPUP | WS_VISIBLE, 100, 100, 300, 200);
        SetFocus(owner);
        sub = CreatePopupMenu();
        AppendMenuA(sub, MF_STRING, 201, "Sub &A");
        AppendMenuA(sub, MF_STRING, 202, "Sub &B");
        root = CreatePopupMenu();
        AppendMenuA(root, MF_STRING, 101, "&One");
        AppendMenuA(root, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(root, MF_STRING | MF_GRAYED, 102, "&Two");
        // With MF_POPUP the id argument carries the submenu's handle. From here on root owns sub,
        // so TearDown destroys root alone.
        AppendMenuA(root, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&Sub");
        // The mnemonic is the letter after the ampersand, h and not T; the part after the tab is
        // only the shortcut's label.
        AppendMenuA(root, MF_STRING, 103, "T&hree\tCtrl+3");
    }
    void TearDown() override {
        DestroyMenu(root);
        UiTest::TearDown();
    }

    // Plays the script from the owner's WM_ENTERIDLE; once it is played, Esc closes whatever is open.
    void Script(std::vector<Step> steps) {
        script = std::move(steps);
        next = 0;
        Handle(owner, [this](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m != WM_ENTERIDLE) return std::nullopt;
            // Esc closes one level at a time, so it is sent again at later idles until the loop
            // ends. The counter stays at script.size(), the value the navigation test compares
            // with.
            if (next >= script.size()) {
                headless::PressKey(VK_ESCAPE);
                return 0;
            }
            // The counter moves on before the step is played, so if the input led straight to
            // another WM_ENTERIDLE, that one would get the following step.
            Play(script[next++]);
            return 0;
        });
    }

    void Play(const Step& step) {
        if (auto* k = std::get_if<Key>(&step)) {
            headless::PressKey(k->vk);
            headless::ReleaseKey(k->vk);
        } else if (auto* c = std::get_if<Char>(&step)) {
            headless::TypeChar(c->c);
        } else if (auto* h = std::get_if<Hover>(&step)) {
            const POINT p = ItemCentre(h->level, h->index);
            headless::MoveMouse(p.x, p.y);
        } else if (auto* ci = std::get_if<ClickItem>(&step)) {
            const POINT p = ItemCentre(ci->level, ci->index);
            headless::MoveMouse(p.x, p.y);
            headless::Click(p.x, p.y);
        } else if (auto* at = std::get_if<ClickAt>(&step)) {
            headless::Click(at->x, at->y);
        }
    }

    POINT ItemCentre(Level level, int index) {
        // The rectangles are asked for at the time of the step, since the submenu has a place on
        // the screen only while it is open.
        const auto rects = platform::ui::GetShownMenuItemRects(level == Level::Root ? root : sub);
        EXPECT_LT(static_cast<size_t>(index), rects.size()) << "the menu is not open";
        // EXPECT_LT reports but does not stop the function, so the index is tested again before it
        // is used. The point -50,-50 lies off the screen and hits no item.
        if (static_cast<size_t>(index) >= rects.size()) return POINT{-50, -50};
        return Centre(rects[static_cast<size_t>(index)]);
    }

    HWND owner = nullptr;
    HMENU root = nullptr;
    HMENU sub = nullptr;
    std::vector<Step> script;
    size_t next = 0;
};

// The command is what TrackPopupMenu must return; 0 stands for a menu closed without a choice.
struct NavigationCase {
    const char* name;
    std::vector<Step> steps;
    UINT command;
};

}  // namespace

TEST_F(MenuTest, KeyboardAndMouseNavigationReturnTheChosenCommand) {
    // Arrow keys skip the separator but do stop on the greyed item, so from nothing Down goes to
    // 101, then to the greyed 102, then to the submenu item. Right from there selects 201, and one
    // more Down gives 202. Where a script ends with the menu still open, as after Enter on the
    // greyed item, the closing Esc makes the result 0.
    const std::vector<NavigationCase> cases = {
        {"Down picks the first item", {Key{VK_DOWN}, Key{VK_RETURN}}, 101},
        {"Up from nothing picks the last", {Key{VK_UP}, Key{VK_RETURN}}, 103},
        {"Down skips the separator; a greyed item is not chosen",
         {Key{VK_DOWN}, Key{VK_DOWN}, Key{VK_RETURN}},
         0},
        {"Right opens the submenu on its first item",
         {Key{VK_DOWN}, Key{VK_DOWN}, Key{VK_DOWN}, Key{VK_RIGHT}, Key{VK_DOWN}, Key{VK_RETURN}},
         202},
        {"Enter on a submenu item opens it", {Key{VK_UP}, Key{VK_UP}, Key{VK_RETURN}, Key{VK_RETURN}}, 201},
        {"Left closes the submenu and keeps the parent's selection",
         {Key{VK_DOWN}, Key{VK_DOWN}, Key{VK_DOWN}, Key{VK_RIGHT}, Key{VK_LEFT}, Key{VK_DOWN},
          Key{VK_RETURN}},
         103},
        {"Esc closes the submenu first",
         {Key{VK_END}, Key{VK_UP}, Key{VK_RIGHT}, Key{VK_ESCAPE}, Key{VK_RETURN}, Key{VK_RETURN}},
         201},
        {"Down wraps to the top", {Key{VK_END}, Key{VK_DOWN}, Key{VK_RETURN}}, 101},
        {"A mnemonic picks its item", {Char{'h'}}, 103},
        {"A mnemonic in the submenu", {Key{VK_UP}, Key{VK_UP}, Key{VK_RIGHT}, Char{'B'}}, 202},
        {"A click picks the item", {Hover{Level::Root, 0}, ClickItem{Level::Root, 0}}, 101},
        {"Hover opens the submenu, a click there picks",
         {Hover{Level::Root, 3}, Hover{Level::Sub, 1}, ClickItem{Level::Sub, 1}},
         202},
        {"A click on a greyed item picks nothing", {ClickItem{Level::Root, 2}}, 0},
        {"A click on the separator picks nothing", {ClickItem{Level::Root, 1}}, 0},
        {"A click outside cancels", {Key{VK_DOWN}, ClickAt{700, 550}}, 0},
        {"Hovering back to the root closes the submenu",
         {Hover{Level::Root, 3}, Hover{Level::Root, 0}, Key{VK_RETURN}},
         101},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script(c.steps);
        // TPM_RETURNCMD turns the BOOL result into the chosen command's id, hence the cast below.
        const BOOL got = TrackPopupMenu(root, TPM_RETURNCMD | TPM_NONOTIFY, 150, 120, 0, owner, nullptr);
        EXPECT_EQ(static_cast<UINT>(got), c.command);
        EXPECT_EQ(next, c.steps.size()) << "the loop ended before the script";
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_TRUE(platform::ui::GetShownMenuItemRects(root).empty());
        // The next case opens its menu at the same point, so the pointer is parked off the screen;
        // a case that starts "from nothing" must not find it resting on an item.
        headless::MoveMouse(-100, -100);
        Drain();
    }
}

TEST_F(MenuTest, WithoutReturnCmdTheCommandIsPostedToTheOwnerAndTheLoopIsAnnounced) {
    Script({Key{VK_DOWN}, Key{VK_RETURN}});
    // Cleared after the set-up, so that what is recorded comes from the menu loop alone.
    Recorder::Get().Clear();
    EXPECT_TRUE(TrackPopupMenu(root, 0, 150, 120, 0, owner, nullptr));
    const auto loop = Recorder::Get().MessagesOf(
        owner, {WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_MENUSELECT, WM_UNINITMENUPOPUP, WM_EXITMENULOOP});
    // The first WM_MENUSELECT comes from the Down key, the second from the menu closing.
    EXPECT_EQ(loop, (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_MENUSELECT, WM_UNINITMENUPOPUP,
                                       WM_MENUSELECT, WM_EXITMENULOOP}));
    const auto selects = Recorder::Get().Matching(WM_MENUSELECT);
    ASSERT_EQ(selects.size(), 2u);
    EXPECT_EQ(LOWORD(selects[0].wParam), 101);
    EXPECT_TRUE(HIWORD(selects[0].wParam) & MF_HILITE);
    EXPECT_EQ(HIWORD(selects[1].wParam), 0xFFFF);  // the menu closed
    // The command is posted and not sent, so it reaches the owner only when Pump() runs, after the
    // loop has ended.
    Recorder::Get().Clear();
    Pump();
    const auto commands = Recorder::Get().Matching(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, MAKEWPARAM(101, 0));
}

TEST_F(MenuTest, NoNotifyPostsNothingAndCancellingReturnsFalse) {
    Script({Key{VK_DOWN}, Key{VK_RETURN}});
    EXPECT_TRUE(TrackPopupMenu(root, TPM_NONOTIFY, 150, 120, 0, owner, nullptr));
    Script({Key{VK_ESCAPE}});
    EXPECT_FALSE(TrackPopupMenu(root, 0, 150, 120, 0, owner, nullptr));
    // One pump follows both calls, so a command posted by either of them would be seen here.
    Recorder::Get().Clear();
    Pump();
    EXPECT_TRUE(Recorder::Get().Matching(WM_COMMAND).empty());
}

TEST_F(MenuTest, AlignmentFlagsPlaceTheMenuAroundThePointAndKeepItOnScreen) {
    struct Case {
        UINT flags;
        int x, y;
        bool rightOfX, belowY;
    };
    // TPM_LEFTALIGN and TPM_TOPALIGN are both 0, so the first and last cases differ only in their
    // point. At 790,590 on the 800 by 600 screen the menu has no room to the right or below, so it
    // flips: its right edge lands on 790 and its bottom on 590.
    for (const Case& c : {Case{TPM_LEFTALIGN | TPM_TOPALIGN, 200, 200, true, true},
                          Case{TPM_RIGHTALIGN | TPM_BOTTOMALIGN, 400, 400, false, false},
                          Case{TPM_LEFTALIGN, 790, 590, false, false}}) {
        RECT shown{};
        Handle(owner, [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
            if (m != WM_ENTERIDLE) return std::nullopt;
            // The lParam of WM_ENTERIDLE is the window of the menu being shown.
            GetWindowRect(reinterpret_cast<HWND>(l), &shown);
            headless::PressKey(VK_ESCAPE);
            return 0;
        });
        TrackPopupMenu(root, c.flags | TPM_RETURNCMD, c.x, c.y, 0, owner, nullptr);
        EXPECT_EQ(c.rightOfX ? shown.left : shown.right, c.x) << c.flags;
        EXPECT_EQ(c.belowY ? shown.top : shown.bottom, c.y) << c.flags;
        EXPECT_LE(shown.right, 800);
        EXPECT_LE(shown.bottom, 600);
    }
}

TEST_F(MenuTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner) {
    HMENU menu = CreatePopupMenu();
    // For an owner-drawn item the last argument is not a text but a value that comes back as
    // itemData; the handler below tells the two items apart by it.
    AppendMenuA(menu, MF_OWNERDRAW, 1, reinterpret_cast<LPCSTR>(0x11));
    AppendMenuA(menu, MF_OWNERDRAW | MF_GRAYED, 2, reinterpret_cast<LPCSTR>(0x22));
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    // The mask names the background alone, so the zeros in the other fields are not applied.
    MENUINFO mi{sizeof(MENUINFO), MIM_BACKGROUND, 0, 0, green, 0, 0};
    ASSERT_TRUE(SetMenuInfo(menu, &mi));
    std::vector<DRAWITEMSTRUCT> drawn;
    headless::Image shot;
    int idle = 0;
    Handle(owner, [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_MEASUREITEM) {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
            EXPECT_EQ(mis->CtlType, static_cast<UINT>(ODT_MENU));
            mis->itemWidth = 100;
            mis->itemHeight = mis->itemData == 0x11 ? 20 : 30;
            return TRUE;
        }
        if (m == WM_DRAWITEM) {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
            // The structure is only lent for the length of the message, so a copy is kept for the
            // checks after the loop.
            drawn.push_back(*dis);
            HBRUSH b = CreateSolidBrush((dis->itemState & ODS_SELECTED) ? RGB(255, 0, 0) : RGB(0, 0, 255));
            FillRect(dis->hDC, &dis->rcItem, b);
            DeleteObject(b);
            return TRUE;
        }
        if (m != WM_ENTERIDLE) return std::nullopt;
        // The first idle only selects the first item. The capture waits for the second, when the
        // key has been handled and the item repainted in red.
        if (idle++ == 0) {
            headless::PressKey(VK_DOWN);
        } else {
            shot = headless::CaptureWindow(reinterpret_cast<HWND>(l));
            headless::PressKey(VK_RETURN);
        }
        return 0;
    });
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 50, 50, 0, owner, nullptr), 1);
    ASSERT_EQ(shot.width, 104);             // the widest item and a border each side
    ASSERT_EQ(shot.height, 54);             // 20 + 30 and the borders
    EXPECT_EQ(shot.At(0, 0), 0x00FF00u);    // the menu's background brush
    // The border is 2 pixels wide (104 - 100, halved), so the first item covers y 2 to 21 and the
    // second 22 to 51; 12 and 37 are near their middles.
    EXPECT_EQ(shot.At(50, 12), 0xFF0000u);  // the selected first item
    EXPECT_EQ(shot.At(50, 37), 0x0000FFu);  // the second
    bool sawGreyed = false, sawSelected = false;
    for (const auto& d : drawn) {
        // For menus hwndItem carries the menu's handle, not a window.
        EXPECT_EQ(d.hwndItem, reinterpret_cast<HWND>(menu));
        // An item may be drawn several times in different states, so one drawing in the expected
        // state is enough.
        if (d.itemID == 2) sawGreyed |= (d.itemState & ODS_GRAYED) != 0;
        if (d.itemID == 1) sawSelected |= (d.itemState & ODS_SELECTED) != 0;
    }
    EXPECT_TRUE(sawGreyed);
    EXPECT_TRUE(sawSelected);
    DestroyMenu(menu);
    DeleteObject(green);
}

namespace {

// A framework menu whose items it measures and draws itself.
class PaintingMenu : public CMenu {
  public:
    int measured = 0;
    int drawnSelected = 0;
    void MeasureItem(LPMEASUREITEMSTRUCT m) override {
        ++measured;
        m->itemWidth = 60;
        m->itemHeight = 16;
    }
    // Paints nothing; it only counts the drawings in which the item was selected.
    void DrawItem(LPDRAWITEMSTRUCT d) override {
        if (d->itemState & ODS_SELECTED) ++drawnSelected;
    }
};

}  // namespace

TEST_F(MenuTest, AFrameworkMenuMeasuresAndDrawsWhatTheOwnerLeaves) {
    PaintingMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_OWNERDRAW, 7, nullptr);
    // The script's handler answers WM_ENTERIDLE alone, so the measure and draw requests are left
    // for the CMenu object.
    Script({Key{VK_DOWN}, Key{VK_RETURN}});
    EXPECT_EQ(::TrackPopupMenu(menu, TPM_RETURNCMD, 50, 50, 0, owner, nullptr), 7);
    // The size is asked for once, while drawing may be repeated, which is why the next check is
    // only a lower bound.
    EXPECT_EQ(menu.measured, 1);
    EXPECT_GE(menu.drawnSelected, 1);
}

TEST_F(MenuTest, MenuStoreEditsItemsAndDestroysSubmenus) {
    EXPECT_EQ(GetMenuItemCount(root), 5);
    EXPECT_EQ(GetSubMenu(root, 3), sub);
    // An item that opens a submenu has no command id, and -1 says so.
    EXPECT_EQ(GetMenuItemID(root, 3), static_cast<UINT>(-1));
    // The result is the state before the call, so the item greyed in SetUp reports MF_GRAYED
    // although it is now enabled.
    EXPECT_EQ(EnableMenuItem(root, 102, MF_ENABLED), static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(CheckMenuItem(root, 202, MF_CHECKED),
              static_cast<DWORD>(MF_UNCHECKED));  // found in the submenu
    EXPECT_TRUE(GetMenuState(sub, 1, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_EQ(EnableMenuItem(root, 999, MF_GRAYED), static_cast<UINT>(-1));
    MENUITEMINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_STRING | MIIM_DATA;
    info.wID = 150;
    info.dwTypeData = const_cast<char*>("Inserted");
    info.dwItemData = 42;
    // TRUE makes the 0 a position, not an id. The new item goes in front, and the submenu item
    // moves from position 3 to 4, where DeleteMenu finds it below.
    ASSERT_TRUE(InsertMenuItemA(root, 0, TRUE, &info));
    char text[32];
    // Counts the characters without the terminator: "Inserted" has 8.
    EXPECT_EQ(GetMenuStringA(root, 150, text, sizeof(text), MF_BYCOMMAND), 8);
    EXPECT_STREQ(text, "Inserted");
    MENUITEMINFOA back{};
    back.cbSize = sizeof(back);
    back.fMask = MIIM_DATA | MIIM_ID;
    ASSERT_TRUE(GetMenuItemInfoA(root, 0, TRUE, &back));
    EXPECT_EQ(back.dwItemData, 42u);
    EXPECT_EQ(back.wID, 150u);
    ASSERT_TRUE(DeleteMenu(root, 4, MF_BYPOSITION));  // the submenu item
    // DeleteMenu destroys the submenu along with its item; RemoveMenu would only detach it.
    EXPECT_FALSE(IsMenu(sub));
    EXPECT_TRUE(DestroyMenu(root));
    EXPECT_FALSE(IsMenu(root));
    EXPECT_FALSE(DestroyMenu(root));
    root = CreatePopupMenu();  // for TearDown
}

TEST_F(MenuTest, TheOwnerMayTakeTheMenuDownWithEndMenu) {
    Handle(owner, [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // The menu is ended from inside the owner's own handler, without a key or a click. Nothing
        // was chosen, so TrackPopupMenu returns 0.
        if (m == WM_ENTERIDLE) EndMenu();
        return std::nullopt;
    });
    EXPECT_EQ(TrackPopupMenu(root, TPM_RETURNCMD, 150, 120, 0, owner, nullptr), 0);
    EXPECT_FALSE(EndMenu());  // nothing open any more
}
