// The grid's context menu: which items show for the library, the category and the medium, in order; the
// detach item's tag name cut to its buffer; the file types that turn; and what a right click selects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/grid/GridContextMenu.h"
#include "browse/tests/grid_commands_support.h"
#include "media/files/MediaFileType.h"

namespace {

using namespace gridcmd;

// The items as "id:text" (separators "-"), joined by "|".
std::string Describe(const SkinMenuItems& items) {
    std::string text;
    for (const auto& item : items) {
        // The bar goes in front of every item but the first, so a menu that begins or ends with a
        // separator would show it as a leading "-|" or trailing "|-" and fail the comparison.
        if (!text.empty()) text += "|";
        text += item->m_separator ? std::string("-") : std::to_string(item->m_commandId) + ":" + item->m_text;
    }
    return text;
}

TEST(GridContextMenu, ItemsFollowTheLibraryTheCategoryAndTheMedium) {
    struct Case {
        const char* name;
        MediaMenuState state;
        const char* items;
    };
    // The state's values are, in order: cloud library, category, picture, turns on disk, selected
    // tag's name. The same command can carry another text by state: 6003 is "View + Edit" for a
    // picture and "Play" for a video, 6015 is "Detach GeoTag" among places, and 6007 is "Delete"
    // in the cloud library, where 6012 is absent. The name "ignored" must not bring up item 6014
    // in the dates category.
    const Case cases[] = {
        {"local tags, a picture that turns, a selected tag",
         {false, kTagCategory, true, true, "Bear"},
         "6000:Attach Tag|6001:Attach Geotag|-|6014:Detach 'Bear' tag|6015:Detach All Tag|-|6002:Locate on "
         "Disk|6004:Open File|6003:View + Edit|-|6005:Rotate Clockwise|6006:Rotate "
         "Counter-clockwise|-|6007:Remove "
         "from Library|6012:Delete|6008:Update Thumbnail|-|6010:Export|6013:Upload|6011:Set as Desktop "
         "Wallpaper|-|6009:Properties"},
        {"local places, a video",
         {false, kPlaceCategory, false, false, ""},
         "6001:Attach Geotag|6015:Detach GeoTag|-|6002:Locate on Disk|6004:Open File|6003:Play|-|6007:Remove "
         "from "
         "Library|6012:Delete|6008:Update Thumbnail|-|6010:Export|6013:Upload|-|6009:Properties"},
        {"cloud dates, a picture that does not turn",
         {true, kDateCategory, true, false, "ignored"},
         "6000:Attach Tag|6001:Attach Geotag|-|6015:Detach All Tag|-|6003:View + "
         "Edit|-|6007:Delete|-|6010:Export|-|"
         "6009:Properties"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One string comparison covers ids, texts, order and separators together, so an added or
        // moved menu item has to be entered here too.
        EXPECT_EQ(Describe(BuildMediaMenu(c.state)), c.items);
    }
}

TEST(GridContextMenu, ShortcutTextsStandBesideTheirItems) {
    const SkinMenuItems items = BuildMediaMenu({false, kTagCategory, true, true, ""});
    // Items without a shortcut, such as 6005, leave no entry. The rest follow menu order, which
    // puts 6004 before 6003, and each adds a trailing space that the expected text keeps.
    std::string shortcuts;
    for (const auto& item : items)
        if (item->m_accelerator[0])
            shortcuts += std::to_string(item->m_commandId) + "=" + item->m_accelerator + " ";
    EXPECT_EQ(shortcuts,
              "6000=Ctrl+T 6001=Ctrl+G 6002=Ctrl+Enter 6004=Ctrl+O 6003=Enter 6007=Delete 6012=Ctrl+Delete "
              "6013=Ctrl+U 6009=Alt+Enter ");
}

TEST(GridContextMenu, ALongTagNameIsCutWithAnEllipsisToItsBuffer) {
    const std::string name(80, 'x');
    const SkinMenuItems items = BuildMediaMenu({false, kTagCategory, true, false, name});
    const auto detach = std::find_if(
        items.begin(), items.end(), [](const auto& item) { return item->m_commandId == kDetachSelectedTag; });
    // Stops the test before the iterator is dereferenced below.
    ASSERT_NE(detach, items.end());
    const std::string text = (*detach)->m_text;
    ASSERT_EQ(text.rfind("Detach '", 0), 0u);
    // The prefix is 8 characters and the suffix 5, so 13 come off the whole text: a 62-character
    // item leaves the 49 of the shortened name.
    const std::string shown = text.substr(8, text.size() - 8 - 5);  // without "Detach '" and "' tag"
    // 49 bytes and the terminator fill the buffer.
    EXPECT_EQ(shown, std::string(kDetachNameBuffer - 4, 'x') + "...");
}

TEST(GridContextMenu, FileTypesThatTurnOnDisk) {
    struct Case {
        int type;
        bool local, cloud;
    };
    // GIF and TIFF separate the two libraries: they turn in a local one but not in a cloud one.
    for (const Case c : {Case{kMediaTypeBmp, true, true}, Case{kMediaTypeJpeg, true, true},
                         Case{kMediaTypePng, true, true}, Case{kMediaTypeGif, true, false},
                         Case{kMediaTypeTif, true, false}, Case{kMediaTypePsd, false, false},
                         Case{kMediaTypeNef, false, false}, Case{kMediaTypeUnknown, false, false}}) {
        EXPECT_EQ(IsRotatableFileType(c.type, false), c.local) << c.type;
        EXPECT_EQ(IsRotatableFileType(c.type, true), c.cloud) << c.type;
    }
}

using gridcmdtest::GridCommandsLibrary;

// The centre of a medium's cell in the grid's client area.
CPoint CellCentre(CMediaGridView& grid, std::int64_t id) {
    GridPosition position;
    // An ASSERT cannot be used in a function that returns a value, so an unknown id fails the test
    // but still yields a point.
    EXPECT_TRUE(grid.FindItemById(id, &position));
    const RECT cell = grid.Layout().CellRect(position);
    // Cell rectangles do not account for scrolling, so the scroll position is taken off: a cell
    // top of 300 scrolled by 200 gives y = 166.
    return CPoint(cell.left + 66, cell.top + 66 - grid.ScrollBar().Position());
}

TEST_F(GridCommandsLibrary, ARightClickOutsideTheSelectionSelectsTheCellAloneInsideItKeepsIt) {
    Select({ids[0], ids[1]});
    // Inside the selection: both stay and the commands act on both.
    EXPECT_TRUE(grid.ShowMediaContextMenu(CellCentre(grid, ids[1])));
    std::vector<CMedia*> selected;
    grid.GetSelectedItems(&selected);
    EXPECT_EQ(selected.size(), 2u);
    EXPECT_EQ(grid.GetFocusedItem(nullptr)->mediaId, ids[1]);
    // Outside: the clicked cell alone.
    EXPECT_TRUE(grid.ShowMediaContextMenu(CellCentre(grid, ids[4])));
    // The vector still holds the two media from before, so the size of 1 also relies on the call
    // replacing its contents.
    grid.GetSelectedItems(&selected);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0]->mediaId, ids[4]);
    EXPECT_EQ(menus.size(), 2u);
    // Below the cells: no menu.
    EXPECT_FALSE(grid.ShowMediaContextMenu(CPoint(790, 590)));
    // The count from the two earlier clicks is unchanged, so the miss put up no menu.
    EXPECT_EQ(menus.size(), 2u);
}

TEST_F(GridCommandsLibrary, TheMenusCommandReachesTheGridAsWmCommand) {
    Select({ids[2]});
    // SendMessage returns only after the command has been handled, so the row can be checked
    // straight away.
    grid.SendMessage(WM_COMMAND, kRemoveFromLibrary);
    EXPECT_EQ(Sql("select count(*) from Tbl_Media where media_id=" + std::to_string(ids[2]) + ";"), "0\n");
}

}  // namespace
