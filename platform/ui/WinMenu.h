// Popup menus in Win32 shape: menus made of string, separator, owner-drawn and submenu items, and
// TrackPopupMenu, which shows one as a popup window of the layer and runs a modal loop until an item is
// chosen or the menu is cancelled. Names and constant values are Windows'; the insides are this layer's.
#pragma once

#include <functional>
#include <vector>

#include "platform/ui/WinOwnerDraw.h"
#include "platform/ui/WinUser.h"

#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_STRING 0x00000000L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_BITMAP 0x00000004L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_UNHILITE 0x00000000L
#define MF_HILITE 0x00000080L
#define MF_OWNERDRAW 0x00000100L
#define MF_SEPARATOR 0x00000800L

#define MFT_STRING MF_STRING
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_SEPARATOR MF_SEPARATOR
#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED

#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_CHECKMARKS 0x00000008
#define MIIM_TYPE 0x00000010
#define MIIM_DATA 0x00000020
#define MIIM_STRING 0x00000040
#define MIIM_BITMAP 0x00000080
#define MIIM_FTYPE 0x00000100

#define MIM_MAXHEIGHT 0x00000001
#define MIM_BACKGROUND 0x00000002
#define MIM_HELPID 0x00000004
#define MIM_MENUDATA 0x00000008
#define MIM_STYLE 0x00000010
#define MIM_APPLYTOSUBMENUS 0x80000000L

#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L

#define MSGF_DIALOGBOX 0
#define MSGF_MENU 2

struct MENUITEMINFOA {
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPSTR dwTypeData;
    UINT cch;
    HBITMAP hbmpItem;
};
using MENUITEMINFO = MENUITEMINFOA;
using LPMENUITEMINFOA = MENUITEMINFOA*;
using LPCMENUITEMINFOA = const MENUITEMINFOA*;
using LPMENUITEMINFO = MENUITEMINFOA*;

struct MENUINFO {
    DWORD cbSize;
    DWORD fMask;
    DWORD dwStyle;
    UINT cyMax;
    HBRUSH hbrBack;
    DWORD dwContextHelpID;
    ULONG_PTR dwMenuData;
};
using LPMENUINFO = MENUINFO*;
using LPCMENUINFO = const MENUINFO*;

struct TPMPARAMS {
    UINT cbSize;
    RECT rcExclude;
};
using LPTPMPARAMS = TPMPARAMS*;

HMENU CreatePopupMenu();
HMENU CreateMenu();
// Destroys the menu and its submenus.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrSubmenu, LPCSTR text);
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCSTR text);
BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info);
BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info);
BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info);
// Removes the item; DeleteMenu also destroys its submenu.
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int size, UINT flags);
// Both return the previous state, or (UINT)-1 when there is no such item.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
BOOL SetMenuInfo(HMENU menu, LPCMENUINFO info);
BOOL GetMenuInfo(HMENU menu, LPMENUINFO info);
inline constexpr auto& AppendMenu = AppendMenuA;
inline constexpr auto& InsertMenu = InsertMenuA;
inline constexpr auto& InsertMenuItem = InsertMenuItemA;
inline constexpr auto& GetMenuItemInfo = GetMenuItemInfoA;
inline constexpr auto& SetMenuItemInfo = SetMenuItemInfoA;
inline constexpr auto& GetMenuString = GetMenuStringA;

// Shows the menu at the screen point for the owner and tracks it until an item is chosen or the menu is
// cancelled (Esc, a click outside it, EndMenu, the owner's destruction, WM_QUIT). With TPM_RETURNCMD the
// result is the chosen command (0 for none); otherwise it is non-zero when an item was chosen, and the
// command is posted to the owner as WM_COMMAND unless TPM_NONOTIFY is given. The owner receives
// WM_ENTERMENULOOP, WM_INITMENUPOPUP for each menu opened, WM_MEASUREITEM and WM_DRAWITEM (ODT_MENU) for
// owner-drawn items, WM_MENUSELECT as the selection moves, WM_ENTERIDLE (MSGF_MENU) whenever the loop is
// about to wait, and WM_EXITMENULOOP. Fails while another menu of the thread is open.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* ignored);
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params);
// Cancels the menu the calling thread tracks.
BOOL EndMenu();

namespace platform::ui {

// Measures and draws owner-drawn items of one menu when the owner leaves WM_MEASUREITEM or WM_DRAWITEM
// unhandled (returns 0): the framework's menu objects install themselves here.
struct MenuItemPainter {
    std::function<void(MEASUREITEMSTRUCT*)> measure;
    std::function<void(DRAWITEMSTRUCT*)> draw;
};
void SetMenuItemPainter(HMENU menu, MenuItemPainter painter);

// Where the items of the popup window showing `menu` lie on the screen (empty when it is not shown).
std::vector<RECT> GetShownMenuItemRects(HMENU menu);

}  // namespace platform::ui
