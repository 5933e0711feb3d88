// The skinned popup menus of the frame's buttons and of the tray icon: their entries (text, shortcut text,
// command of the frame's dispatcher; command 0 a separator).
#pragma once

#include <string>
#include <vector>

#include "platform/base/Types.h"
#include "shell/skin/SkinMenu.h"

struct FrameMenuEntry {
    UINT command = 0;
    std::string text;
    std::string shortcut;

    bool operator==(const FrameMenuEntry&) const = default;
};
using FrameMenu = std::vector<FrameMenuEntry>;

FrameMenu MainMenu(bool cloud);
FrameMenu HelpMenu();
FrameMenu ImportMenu();
FrameMenu TrayMenu();

// The entries as the skinned menu's items.
SkinMenuItems ToSkinMenuItems(const FrameMenu& menu);
