/*
 * Builds the frame's popup menus as plain entry lists and turns such a list into the items the
 * skinned menu tracks. The lists depend on nothing but the library shown, so they can be compared
 * without a window.
 */
#include "frame/FrameMenus.h"

FrameMenu MainMenu(bool cloud) {
    FrameMenu menu;
    // The first entry leads to the other library. Upload is left out in the cloud library, where
    // UploadSelectedMedia does nothing.
    if (cloud) {
        menu.push_back({16100, "Local", "Ctrl+Shift+L"});
    } else {
        menu.push_back({16101, "Cloud", "Ctrl+Shift+C"});
        menu.push_back({16120, "Upload", "Ctrl+U"});
    }
    // An empty entry keeps command 0, which ToSkinMenuItems turns into a separator.
    menu.push_back({});
    menu.push_back({16103, "Tag", "Alt+T"});
    menu.push_back({16104, "GeoTag", "Alt+G"});
    menu.push_back({16105, "Date", "Alt+D"});
    menu.push_back({});
    menu.push_back({16150, "Options", ""});
    return menu;
}

FrameMenu HelpMenu() {
    return {{16200, "Help Center", ""},       {16201, "Vistrelle Tour", ""}, {16202, "User Feedback", ""}, {},
            {16204, "Vistrelle Website", ""}, {16203, "About Vistrelle", ""}};
}

FrameMenu ImportMenu() {
    return {{16110, "Import From Device", "Ctrl+D"},
            {16111, "Import From Files", "Ctrl+F"},
            {16112, "Import From Folders", "Ctrl+E"}};
}

// OnTrayNotify posts 16253 itself for a balloon click, so a new number must be changed there too.
FrameMenu TrayMenu() {
    return {{16251, "About Vistrelle", ""},
            {16252, "Vistrelle Website", ""},
            {},
            {16253, "Vistrelle Update", ""},
            {},
            {16280, "Exit", ""}};
}

SkinMenuItems ToSkinMenuItems(const FrameMenu& menu) {
    SkinMenuItems items;
    for (const FrameMenuEntry& entry : menu)
        items.push_back(entry.command == 0 ? CSkinMenuItem::MakeSeparator()
                                           : std::make_unique<CSkinMenuItem>(
                                                 entry.command, entry.text.c_str(),
                                                 entry.shortcut.empty() ? nullptr : entry.shortcut.c_str()));
    return items;
}
