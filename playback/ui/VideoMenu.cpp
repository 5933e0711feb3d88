/*
 * Turns one of two constant tables into the items of a skin menu, picked by the caller's cloud
 * flag.
 */
#include "playback/ui/VideoMenu.h"

#include <memory>

namespace {

struct MenuEntry {
    UINT id;  // 0: a separator
    const char* text;
    const char* accelerator;
};

constexpr MenuEntry kLocalMenu[] = {
    {6002, "Locate on Disk", "Ctrl+Enter"},
    {6004, "Open File", "Ctrl+O"},
    {0, nullptr, nullptr},
    {6007, "Remove from Library", "Delete"},
    {6012, "Delete", "Ctrl+Delete"},
    {6008, "Update Thumbnail", nullptr},
    {0, nullptr, nullptr},
    {6010, "Export", nullptr},
    {6013, "Upload", "Ctrl+U"},
    {0, nullptr, nullptr},
    {6009, "Properties", "Alt+Enter"},
};

// Ids are shared with the local table: 6007 reads Delete here and Remove from Library there. They
// must stay within kMediaCommandFirst to kMediaCommandLast, or the video window's command range
// does not catch them.
constexpr MenuEntry kCloudMenu[] = {
    {6007, "Delete", "Delete"},        {0, nullptr, nullptr},
    {6010, "Export", nullptr},         {0, nullptr, nullptr},
    {6009, "Properties", "Alt+Enter"},
};

template <std::size_t N>
SkinMenuItems ItemsOf(const MenuEntry (&entries)[N]) {
    SkinMenuItems items;
    // An id of 0 becomes a separator, and its null texts are not used.
    for (const MenuEntry& entry : entries)
        items.push_back(entry.id ? std::make_unique<CSkinMenuItem>(entry.id, entry.text, entry.accelerator)
                                 : CSkinMenuItem::MakeSeparator());
    return items;
}

}  // namespace

SkinMenuItems BuildVideoMenuItems(bool cloudLibrary) {
    return cloudLibrary ? ItemsOf(kCloudMenu) : ItemsOf(kLocalMenu);
}
