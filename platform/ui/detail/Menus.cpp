// The menu store: menus are records kept by handle under their own small lock (never held while a window
// procedure runs); handles are never reused, so a stale one is simply not a menu.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/ui/detail/MenuStore.h"

using namespace platform::ui;
using namespace platform::ui::detail;

namespace {

// Implements the Windows menu calls over one process-wide map from handle to menu record. An item
// refers to its submenu by handle, so a tree of menus is a set of separate records, and walking it
// means looking up each handle again. Calls that name an item resolve it, by position or command,
// to the menu that holds it and an index there. The helpers named Locked take no lock and rely on
// the caller holding the store's mutex. That mutex is not recursive, so a function that locks it
// must not call another that does until it has let go. Drawing code gets a copy of a menu rather
// than a pointer into the store.
struct Menu {
    bool popup = true;
    std::vector<MenuItem> items;
    // The zero mask means no field has been set yet; SetMenuInfo adds bits to it, and SnapshotMenu
    // reports a background only once its bit is there.
    MENUINFO info{sizeof(MENUINFO), 0, 0, 0, nullptr, 0, 0};
    MenuItemPainter painter;
};

struct Store {
    std::mutex mutex;
    std::map<HMENU, Menu> menus;
    ULONG_PTR next = 0x4D0000;
};

// The store is built on the first call, and the language makes that initialisation happen once
// even when threads race to it.
Store& TheStore() {
    static Store store;
    return store;
}

HMENU NewMenu(bool popup) {
    auto& s = TheStore();
    std::lock_guard lock(s.mutex);
    // The counter is raised before use, so the first handle is 0x4D0001 and null is never handed
    // out.
    auto handle = reinterpret_cast<HMENU>(++s.next);
    s.menus[handle].popup = popup;
    return handle;
}

// The pointer leads into the map, so it may be used only while the lock is held and the menu has
// not been erased.
Menu* FindLocked(HMENU menu) {
    auto& menus = TheStore().menus;
    auto it = menus.find(menu);
    return it == menus.end() ? nullptr : &it->second;
}

// The index of an item by position or by command (searching submenus, as Windows does); the menu that
// holds it comes back in `owner`.
std::optional<size_t> LocateLocked(HMENU menu, UINT item, bool byPosition, Menu** owner, int depth = 0) {
    Menu* m = FindLocked(menu);
    // The depth limit ends the search when menus contain each other; the menu asked for is depth
    // 0.
    if (!m || depth > 16) return std::nullopt;
    if (byPosition) {
        if (item >= m->items.size()) return std::nullopt;
        *owner = m;
        return item;
    }
    // The search is depth first in item order: if item 0 opens a submenu holding command 7 and
    // item 1 is itself command 7, the one in the submenu is found. An item that opens a submenu is
    // never matched by its own id.
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        if (!it.IsPopup() && !it.IsSeparator() && it.id == item) {
            *owner = m;
            return i;
        }
        if (it.IsPopup())
            if (auto found = LocateLocked(it.submenu, item, false, owner, depth + 1)) return found;
    }
    return std::nullopt;
}

// The result points into the owner's item vector, so inserting or erasing items there invalidates
// it.
MenuItem* ItemLocked(HMENU menu, UINT item, bool byPosition) {
    Menu* owner = nullptr;
    auto found = LocateLocked(menu, item, byPosition, &owner);
    return found ? &owner->items[*found] : nullptr;
}

// Copies as much of the text as fits with its terminator; returns the length copied.
size_t CopyText(const std::string& text, char* out, size_t size) {
    // Size 0 has to leave here, because size - 1 below would wrap to a huge count.
    if (!out || size == 0) return 0;
    // One byte is kept for the terminator: "Open" into 3 bytes copies "Op" and returns 2.
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return n;
}

MenuItem ItemFromFlags(UINT flags, UINT_PTR idOrSubmenu, LPCSTR text) {
    MenuItem item;
    // These two bits describe the call rather than the item's state. The submenu handle is stored
    // in its own field, and GetMenuState adds MF_POPUP back when reporting.
    item.flags = flags & ~(MF_BYPOSITION | MF_POPUP);
    if (flags & MF_POPUP)
        item.submenu = reinterpret_cast<HMENU>(idOrSubmenu);
    else
        item.id = static_cast<UINT>(idOrSubmenu);
    // Owner-drawn items carry their data where string items carry their text.
    if (flags & MF_OWNERDRAW)
        item.data = reinterpret_cast<ULONG_PTR>(text);
    else if (!(flags & (MF_SEPARATOR | MF_BITMAP)) && text)
        item.text = text;
    return item;
}

// Changes only what fMask names, so it serves both a fresh item and one already in the store; for
// the latter the caller must hold the lock.
void ApplyInfo(MenuItem& item, LPCMENUITEMINFOA info) {
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) {
        item.flags =
            (item.flags & ~(MF_OWNERDRAW | MF_SEPARATOR | MF_BITMAP)) |
            (info->fType & (MF_OWNERDRAW | MF_SEPARATOR | MF_BITMAP | MF_MENUBREAK | MF_MENUBARBREAK));
        // MIIM_TYPE carries the text along with the type, but only for plain string items;
        // MIIM_FTYPE alone leaves the text as it was.
        if ((info->fMask & MIIM_TYPE) && !(info->fType & (MF_OWNERDRAW | MF_SEPARATOR | MF_BITMAP)))
            item.text = info->dwTypeData ? info->dwTypeData : "";
    }
    if ((info->fMask & MIIM_STRING) && !item.IsOwnerDrawn())
        item.text = info->dwTypeData ? info->dwTypeData : "";
    // The state bits are replaced as a group, so a bit missing from fState is cleared: a checked
    // and grayed item given only MF_CHECKED is no longer grayed.
    if (info->fMask & MIIM_STATE)
        item.flags = (item.flags & ~(MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE)) |
                     (info->fState & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE));
    if (info->fMask & MIIM_ID) item.id = info->wID;
    if (info->fMask & MIIM_SUBMENU) item.submenu = info->hSubMenu;
    if (info->fMask & MIIM_DATA) item.data = info->dwItemData;
}

BOOL Insert(HMENU menu, UINT position, bool byPosition, MenuItem item) {
    std::lock_guard lock(TheStore().mutex);
    Menu* m = FindLocked(menu);
    if (!m) return FALSE;
    // A submenu must be a live menu when it is attached; otherwise nothing is inserted.
    if (item.submenu && !FindLocked(item.submenu)) return FALSE;
    size_t at = m->items.size();
    if (byPosition) {
        // A position past the end appends: 0xFFFFFFFF in a menu of 3 items becomes 3. AppendMenuA
        // relies on this.
        at = std::min<size_t>(position, m->items.size());
    } else if (position != static_cast<UINT>(-1)) {
        Menu* owner = nullptr;
        if (auto found = LocateLocked(menu, position, false, &owner)) {
            // The command may have been found in a submenu; the new item then goes in front of it
            // there, not into the menu that was passed.
            owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(*found), std::move(item));
            return TRUE;
        }
    }
    // A command that was not found also ends up here, with the index still at the end, so the item
    // is appended.
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return TRUE;
}

// Removes the item; returns its submenu (to be destroyed by DeleteMenu) through `submenu`.
BOOL Remove(HMENU menu, UINT item, UINT flags, HMENU* submenu) {
    std::lock_guard lock(TheStore().mutex);
    Menu* owner = nullptr;
    auto found = LocateLocked(menu, item, (flags & MF_BYPOSITION) != 0, &owner);
    if (!found) return FALSE;
    *submenu = owner->items[*found].submenu;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(*found));
    return TRUE;
}

// Changes state bits of an item and returns the old ones, or -1.
UINT ChangeState(HMENU menu, UINT item, UINT flags, UINT mask) {
    std::lock_guard lock(TheStore().mutex);
    MenuItem* found = ItemLocked(menu, item, (flags & MF_BYPOSITION) != 0);
    if (!found) return static_cast<UINT>(-1);
    MenuItem& it = *found;
    const UINT old = it.flags & mask;
    // The mask keeps lookup bits such as MF_BYPOSITION out of the stored flags. Masked bits
    // missing from the argument are cleared, not left alone.
    it.flags = (it.flags & ~mask) | (flags & mask);
    return old;
}

}  // namespace

namespace platform::ui::detail {

// Copies the items, background and painter under the lock, so the caller can work without it and
// sees no later changes. Submenus appear as handles only and need a snapshot of their own.
std::optional<MenuSnapshot> SnapshotMenu(HMENU menu) {
    std::lock_guard lock(TheStore().mutex);
    const Menu* m = FindLocked(menu);
    if (!m) return std::nullopt;
    MenuSnapshot snap;
    snap.items = m->items;
    snap.background = (m->info.fMask & MIM_BACKGROUND) ? m->info.hbrBack : nullptr;
    snap.painter = m->painter;
    return snap;
}

}  // namespace platform::ui::detail

namespace platform::ui {

void SetMenuItemPainter(HMENU menu, MenuItemPainter painter) {
    std::lock_guard lock(TheStore().mutex);
    // An unknown menu is ignored without any report to the caller.
    if (Menu* m = FindLocked(menu)) m->painter = std::move(painter);
}

}  // namespace platform::ui

HMENU CreatePopupMenu() {
    return NewMenu(true);
}

HMENU CreateMenu() {
    return NewMenu(false);
}

// Destroys the menu and everything below it with a work list instead of recursion, all under one
// lock, so no other thread sees a half-destroyed tree.
BOOL DestroyMenu(HMENU menu) {
    std::vector<HMENU> pending{menu};
    bool any = false;
    auto& s = TheStore();
    std::lock_guard lock(s.mutex);
    while (!pending.empty()) {
        const HMENU h = pending.back();
        pending.pop_back();
        auto it = s.menus.find(h);
        // A stale handle, or one reached a second time, is skipped; this also ends the walk when
        // menus refer to each other.
        if (it == s.menus.end()) continue;
        // Submenu handles must be collected before the erase, which destroys the item list they
        // are read from.
        for (const MenuItem& item : it->second.items)
            if (item.submenu) pending.push_back(item.submenu);
        s.menus.erase(it);
        any = true;
    }
    return any ? TRUE : FALSE;
}

BOOL IsMenu(HMENU menu) {
    std::lock_guard lock(TheStore().mutex);
    return FindLocked(menu) ? TRUE : FALSE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrSubmenu, LPCSTR text) {
    return Insert(menu, static_cast<UINT>(-1), true, ItemFromFlags(flags, idOrSubmenu, text));
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCSTR text) {
    return Insert(menu, position, (flags & MF_BYPOSITION) != 0, ItemFromFlags(flags, idOrSubmenu, text));
}

BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info) {
    if (!info) return FALSE;
    // Fields that fMask does not name keep the defaults of a new item.
    MenuItem made;
    ApplyInfo(made, info);
    return Insert(menu, item, byPosition != FALSE, std::move(made));
}

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info) {
    if (!info) return FALSE;
    std::lock_guard lock(TheStore().mutex);
    const MenuItem* found = ItemLocked(menu, item, byPosition != FALSE);
    if (!found) return FALSE;
    const MenuItem& it = *found;
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE))
        info->fType = it.flags & (MF_OWNERDRAW | MF_SEPARATOR | MF_BITMAP | MF_MENUBREAK | MF_MENUBARBREAK);
    if (info->fMask & MIIM_STATE)
        info->fState = it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE);
    if (info->fMask & MIIM_ID) info->wID = it.id;
    if (info->fMask & MIIM_SUBMENU) info->hSubMenu = it.submenu;
    if (info->fMask & MIIM_DATA) info->dwItemData = it.data;
    if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
        CopyText(it.text, info->dwTypeData, info->cch);
        // Reports the full length, not the copied one, so a caller can pass a null buffer first to
        // learn the size and then allow one more byte for the terminator.
        info->cch = static_cast<UINT>(it.text.size());
    }
    return TRUE;
}

BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info) {
    if (!info) return FALSE;
    std::lock_guard lock(TheStore().mutex);
    MenuItem* found = ItemLocked(menu, item, byPosition != FALSE);
    if (!found) return FALSE;
    ApplyInfo(*found, info);
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) {
    HMENU submenu = nullptr;
    // The submenu handle is dropped but its menu stays in the store, so the caller can attach it
    // again or must destroy it.
    return Remove(menu, item, flags, &submenu);
}

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) {
    HMENU submenu = nullptr;
    if (!Remove(menu, item, flags, &submenu)) return FALSE;
    // Remove has released the lock by now, which DestroyMenu needs to take itself.
    if (submenu) DestroyMenu(submenu);
    return TRUE;
}

int GetMenuItemCount(HMENU menu) {
    std::lock_guard lock(TheStore().mutex);
    const Menu* m = FindLocked(menu);
    // -1 tells an unknown menu from an empty one, which gives 0.
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    std::lock_guard lock(TheStore().mutex);
    const Menu* m = FindLocked(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return static_cast<UINT>(-1);
    const MenuItem& it = m->items[static_cast<size_t>(position)];
    // An item that opens a submenu has no command to report and gives the same -1 as a bad
    // position.
    return it.IsPopup() ? static_cast<UINT>(-1) : it.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
    std::lock_guard lock(TheStore().mutex);
    const Menu* m = FindLocked(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
    return m->items[static_cast<size_t>(position)].submenu;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    std::lock_guard lock(TheStore().mutex);
    const MenuItem* found = ItemLocked(menu, item, (flags & MF_BYPOSITION) != 0);
    if (!found) return static_cast<UINT>(-1);
    const MenuItem& it = *found;
    // Lookup by command never returns a submenu item, so the code after this line is reached only
    // by position.
    if (!it.IsPopup()) return it.flags;
    // A submenu item: the item count in the high byte, as Windows reports it.
    const Menu* sub = FindLocked(it.submenu);
    const UINT count = sub ? static_cast<UINT>(std::min<size_t>(sub->items.size(), 0xFF)) : 0;
    // The flags are cut to the low byte to keep higher ones out of the count: 3 items under a
    // checked entry give 0x300 | 0x08 | 0x10 = 0x318. The cap at 255 above keeps the count in its
    // byte.
    return (count << 8) | (it.flags & 0xFF) | MF_POPUP;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int size, UINT flags) {
    std::lock_guard lock(TheStore().mutex);
    const MenuItem* found = ItemLocked(menu, item, (flags & MF_BYPOSITION) != 0);
    if (!found) return 0;
    // Without a usable buffer the full text length is returned, excluding the terminator; with
    // one, the length actually copied.
    if (!text || size <= 0) return static_cast<int>(found->text.size());
    return static_cast<int>(CopyText(found->text, text, static_cast<size_t>(size)));
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    // Both bits are replaced together, so MF_ENABLED, which is 0, clears them.
    return ChangeState(menu, item, flags, MF_GRAYED | MF_DISABLED);
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    return ChangeState(menu, item, flags, MF_CHECKED);
}

BOOL SetMenuInfo(HMENU menu, LPCMENUINFO info) {
    if (!info) return FALSE;
    std::vector<HMENU> pending{menu};
    std::lock_guard lock(TheStore().mutex);
    // Only the menu passed in has to exist; stale submenu handles met later are skipped.
    if (!FindLocked(menu)) return FALSE;
    // Visited menus stay in the store, unlike in DestroyMenu, so the count is what stops the walk
    // if menus contain each other.
    for (int guard = 0; !pending.empty() && guard < 4096; ++guard) {
        Menu* m = FindLocked(pending.back());
        pending.pop_back();
        if (!m) continue;
        const DWORD mask = info->fMask & ~MIM_APPLYTOSUBMENUS;
        if (mask & MIM_BACKGROUND) m->info.hbrBack = info->hbrBack;
        if (mask & MIM_STYLE) m->info.dwStyle = info->dwStyle;
        if (mask & MIM_MAXHEIGHT) m->info.cyMax = info->cyMax;
        if (mask & MIM_HELPID) m->info.dwContextHelpID = info->dwContextHelpID;
        if (mask & MIM_MENUDATA) m->info.dwMenuData = info->dwMenuData;
        // Bits accumulate, so fields set by earlier calls stay marked as set. The flag for
        // applying to submenus was masked out because it belongs to the call.
        m->info.fMask |= mask;
        if (info->fMask & MIM_APPLYTOSUBMENUS)
            for (const MenuItem& item : m->items)
                if (item.submenu) pending.push_back(item.submenu);
    }
    return TRUE;
}

BOOL GetMenuInfo(HMENU menu, LPMENUINFO info) {
    if (!info) return FALSE;
    std::lock_guard lock(TheStore().mutex);
    const Menu* m = FindLocked(menu);
    if (!m) return FALSE;
    // The caller's mask picks the fields to fill and the rest of the structure is left untouched;
    // a field that was never set reads as zero or null.
    const DWORD mask = info->fMask;
    if (mask & MIM_BACKGROUND) info->hbrBack = m->info.hbrBack;
    if (mask & MIM_STYLE) info->dwStyle = m->info.dwStyle;
    if (mask & MIM_MAXHEIGHT) info->cyMax = m->info.cyMax;
    if (mask & MIM_HELPID) info->dwContextHelpID = m->info.dwContextHelpID;
    if (mask & MIM_MENUDATA) info->dwMenuData = m->info.dwMenuData;
    return TRUE;
}
