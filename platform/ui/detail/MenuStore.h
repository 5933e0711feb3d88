// The menus of the layer: items and menu settings kept by handle, and copies of them for the tracker.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/WinMenu.h"

namespace platform::ui::detail {

struct MenuItem {
    UINT flags = 0;  // MF_* type and state bits
    UINT id = 0;
    HMENU submenu = nullptr;
    std::string text;
    ULONG_PTR data = 0;

    bool IsSeparator() const { return (flags & MF_SEPARATOR) != 0; }
    bool IsGrayed() const { return (flags & (MF_GRAYED | MF_DISABLED)) != 0; }
    bool IsPopup() const { return submenu != nullptr; }
    bool IsOwnerDrawn() const { return (flags & MF_OWNERDRAW) != 0; }
};

// A copy of one menu as it is now: the tracker never holds the store's lock while it calls out.
struct MenuSnapshot {
    std::vector<MenuItem> items;
    HBRUSH background = nullptr;  // null: the system menu colour
    MenuItemPainter painter;
};

std::optional<MenuSnapshot> SnapshotMenu(HMENU menu);

}  // namespace platform::ui::detail
