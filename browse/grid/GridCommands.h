// What the grid's media commands ask of the user and hand to the desktop, as replaceable calls: the program
// uses the skinned message boxes, the skinned menu, the attach-tag popup and the desktop's wallpaper
// setter; tests put recorders in their place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/Afx.h"
#include "shell/skin/SkinMenu.h"

struct GridCommandHooks {
    // A Yes/No question with its caption; true for Yes.
    std::function<bool(const std::string& text, const std::string& caption)> ask;
    // A message with an OK button.
    std::function<void(const std::string& text)> tell;
    // The context menu at a screen point (the chosen item comes back as WM_COMMAND).
    std::function<void(CPoint screen, SkinMenuItems items)> showMenu;
    // The attach-tag popup anchored at a screen point.
    std::function<void(CPoint screen)> attachTagPopup;
    // Sets the desktop wallpaper (style, picture path); 1 when the desktop took it.
    std::function<BOOL(int style, const char* path)> setWallpaper;
};

class CTagModel;
class CTagTree;

// The tag of the tags list with the id (the navigation list's selected tag), built when needed; null when
// there is none.
const CTagTree* SelectedNavTag(CTagModel& model, std::int64_t id);

class IGridHost;

// Gives every hook left empty the program's own, over the host's frame window (or the owner without one).
void FillMissingHooks(GridCommandHooks& hooks, IGridHost& host, CWnd* owner);
