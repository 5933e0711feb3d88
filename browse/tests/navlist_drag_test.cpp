// Drags over the navigation list, played through the window layer's drag loop with queued input: grid
// media dropped on a tag are attached to it, a tag dragged in front of another moves there in the database.
#include <gtest/gtest.h>

#include "browse/tests/navlist_test_util.h"
#include "platform/ui/ImageList.h"
#include "shell/popups/DragState.h"
#include "shell/skin/SkinContainer.h"

namespace browsetest {
namespace {

// Returns as soon as the queue is empty and never waits. Messages posted by a handler while it
// runs are taken in the same loop.
void PumpQueued() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Halves are cut to whole pixels: edges 10 and 31 give 20, which is still inside the cell.
POINT Centre(const navlist::PlacedBox& cell) {
    return POINT{(cell.rect.left + cell.rect.right) / 2, (cell.rect.top + cell.rect.bottom) / 2};
}

class NavListDrag : public NavList {
  protected:
    // The two flags live in the shell, not in the fixture, and would outlast a test that ended in
    // the middle of a drag. They are cleared before the base class takes the list down.
    void TearDown() override {
        shell::SetMediaDragActive(false);
        shell::SetTagDragActive(false);
        NavList::TearDown();
    }

    // Media dragged from a window beside the list (as the grid starts its drags) and dropped at the point.
    void DropMediaAt(POINT point) {
        // DoDragDrop returns only when the drag is over, so the move to the target and the
        // button's release have to be queued before it is called.
        CWnd grid;
        grid.CreateEx(0, AfxRegisterWndClass(0), "grid", WS_POPUP | WS_VISIBLE, CRect(500, 0, 700, 200),
                      nullptr, 0);
        headless::MoveMouse(550, 50);
        headless::PressButton(WM_LBUTTONDOWN, 550, 50);
        // Delivers the press while the pointer is still over the grid window at 550,50. What is
        // queued after this is left for the drag loop.
        PumpQueued();
        headless::MoveMouse(point.x, point.y);
        headless::ReleaseButton(WM_LBUTTONUP, point.x, point.y);
        // The drag below passes no data object, so this flag is the test's only sign to the list
        // that media are being dragged.
        shell::SetMediaDragActive(true);
        CDefaultDropSource source;
        DWORD effect = DROPEFFECT_NONE;
        // This result says that the button's release ended the drag, not that the list took the
        // media: a drop on empty space passes the same check.
        EXPECT_EQ(DoDragDrop(nullptr, &source, DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
        shell::SetMediaDragActive(false);
        grid.DestroyWindow();
    }
};

TEST_F(NavListDrag, MediaDroppedOnATagAreAttachedToIt) {
    const auto ids = AddTags({{"Beach", {0}}, {"Hike", {2}}});
    OpenList();
    ASSERT_GE(list->Cells().size(), 2u);
    // The list shows the tags in the order given to AddTags, so cell 1 is Hike and ids[1] is the
    // id expected below.
    DropMediaAt(Centre(list->Cells()[1]));
    ASSERT_EQ(navHost.attached.size(), 1u);
    EXPECT_EQ(navHost.attached[0], std::make_pair(ids[1], int(kTagCategory)));
}

TEST_F(NavListDrag, MediaDroppedOnTheTagShownOrOnEmptySpaceAreLeftAlone) {
    const auto ids = AddTags({{"Beach", {0}}, {"Hike", {2}}});
    OpenList();
    // Makes Hike the tag shown. The drop on its cell, which attaches media when Hike is not
    // chosen, must then do nothing.
    ASSERT_EQ(list->SelectTag(model.FindCategoryItem(kTagCategory, ids[1])), 1);
    DropMediaAt(Centre(list->Cells()[1]));
    DropMediaAt(POINT{200, 200});
    EXPECT_TRUE(navHost.attached.empty());
}

TEST_F(NavListDrag, ATagDraggedOntoAnotherMovesInFrontOfIt) {
    AddTags({{"Beach", {0}}, {"Hike", {2}}, {"Zoo", {3}}});
    OpenList();
    ASSERT_GE(list->Cells().size(), 3u);
    // Both points are worked out before any input is played, so they don't depend on the cells
    // after the list has changed.
    const POINT zoo = Centre(list->Cells()[2]);
    const POINT beach = Centre(list->Cells()[0]);
    headless::MoveMouse(zoo.x, zoo.y);
    headless::PressButton(WM_LBUTTONDOWN, zoo.x, zoo.y);
    headless::MoveMouse(zoo.x + 2, zoo.y);  // less than 5 pixels: still a click
    headless::MoveMouse(zoo.x + 6, zoo.y);  // a drag
    headless::MoveMouse(beach.x, beach.y);
    headless::ReleaseButton(WM_LBUTTONUP, beach.x, beach.y);
    PumpQueued();
    // A higher position stands nearer the top, so descending order is the order seen in the list.
    EXPECT_EQ(Sql("select name from Tbl_Event order by position desc;"), "Zoo\nBeach\nHike\n");
    // The model's list in memory has to follow the move as well; the query above proves it for the
    // table alone.
    const CTagTable::NodeList* tags = model.GetCategoryList(kTagCategory, false);
    ASSERT_TRUE(tags);
    EXPECT_STREQ((*tags)[0]->name, "Zoo");
    // The release must end the drag completely. A flag or node left behind would make the next
    // move over the list look like a running drag.
    EXPECT_FALSE(shell::IsTagDragActive());
    EXPECT_EQ(list->DragNode(), nullptr);
}

TEST_F(NavListDrag, ReorderingOntoItselfOrTheNextTagChangesNothing) {
    const auto ids = AddTags({{"Beach", {0}}, {"Hike", {2}}, {"Zoo", {3}}});
    OpenList();
    // Looks the node up by its id at each call, so no pointer is held across a reorder.
    const auto node = [&](int i) { return model.FindCategoryItem(kTagCategory, ids[size_t(i)]); };
    // The first node goes in front of the second, and 0 means nothing was moved. Beach already
    // stands in front of Hike, so the second call has nothing to do either.
    EXPECT_EQ(list->Reorder(node(0), node(0)), 0);
    EXPECT_EQ(list->Reorder(node(0), node(1)), 0);
    EXPECT_EQ(Sql("select name from Tbl_Event order by position desc;"), "Beach\nHike\nZoo\n");
    EXPECT_EQ(list->Reorder(node(1), node(0)), 1);  // onto the one before: the two swap
    EXPECT_EQ(Sql("select name from Tbl_Event order by position desc;"), "Hike\nBeach\nZoo\n");
    // From Hike, Beach, Zoo this gives Beach, Hike, Zoo, the order the test began with.
    EXPECT_EQ(list->Reorder(node(1), node(2)), 1);  // Hike in front of Zoo
    EXPECT_EQ(Sql("select name from Tbl_Event order by position desc;"), "Beach\nHike\nZoo\n");
}

// Keeps what the drag showed at its last move over the list.
class WatchedNavList : public CTagNavList {
  public:
    using CTagNavList::CTagNavList;
    bool imageShown = false;
    RECT imageRect{};
    int pictureWidth = 0;
    int pictureHeight = 0;

  protected:
    // The base class runs first, so the image read here is the one placed for this very move. The
    // picture has to be measured now, because without a drag BuildDragCursor gives nothing. Later
    // moves overwrite the fields, leaving the last one for the test.
    DWORD OnDragOver(DWORD keyState, POINT point) override {
        const DWORD effect = CTagNavList::OnDragOver(keyState, point);
        const platform::ui::DragImageState image = platform::ui::GetDragImageState();
        imageShown = image.shown;
        imageRect = image.rect;
        BuildDragCursor(&pictureWidth, &pictureHeight);
        return effect;
    }
};

TEST_F(NavListDrag, ATagDraggedOverTheListCarriesItsPictureBesideThePointer) {
    SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
    AddTags({{"Beach", {0}}, {"Hike", {2}}, {"Zoo", {3}}});
    // The list is set up by hand here because it has to be the watched subclass. The model's view
    // is set before SetCategory, which relies on it.
    model.SetCurrentView(kTagCategory);
    auto watched = std::make_unique<WatchedNavList>(model, ops, navHost);
    // The fixture's pointer owns the list from the next line on; this one stays to reach the
    // fields that only the subclass has.
    WatchedNavList* view = watched.get();
    list = std::move(watched);
    ASSERT_TRUE(list->Create(&owner, CRect(0, 0, 240, 300), 7));
    ASSERT_EQ(list->SetCategory(kNoCategory), 1);
    list->Refresh(-1);
    ASSERT_GE(list->Cells().size(), 3u);
    EXPECT_EQ(list->BuildDragCursor(nullptr, nullptr), nullptr);  // no drag: no picture
    const POINT zoo = Centre(list->Cells()[2]);
    const POINT beach = Centre(list->Cells()[0]);
    headless::MoveMouse(zoo.x, zoo.y);
    headless::PressButton(WM_LBUTTONDOWN, zoo.x, zoo.y);
    headless::MoveMouse(zoo.x + 6, zoo.y);
    headless::MoveMouse(beach.x, beach.y);
    headless::MoveMouse(beach.x, beach.y);
    headless::ReleaseButton(WM_LBUTTONUP, beach.x, beach.y);
    PumpQueued();
    // Put back before the assertion below, whose failure would leave the test at once.
    SetSkinFolder("");
    ASSERT_TRUE(view->imageShown) << "no picture followed the pointer";
    // The icon (16 wide) and the name's label beside it, 32 high, with the pointer at its left edge halfway
    // down.
    EXPECT_GT(view->pictureWidth, 16 + 10);
    EXPECT_EQ(view->pictureHeight, 32);
    EXPECT_EQ(view->imageRect.right - view->imageRect.left, view->pictureWidth);
    // Half of the 32 rows lie above the pointer: with the pointer at y 100 the picture's top is
    // 84, and 84 + 16 is 100 again.
    EXPECT_EQ(CPoint(view->imageRect.left, view->imageRect.top + 16), CPoint(beach.x, beach.y));
    // Once the button is up, no window may be left showing the drag image.
    EXPECT_EQ(platform::ui::GetDragImageState().window, nullptr);
    EXPECT_EQ(Sql("select name from Tbl_Event order by position desc;"), "Zoo\nBeach\nHike\n");
}

}  // namespace
}  // namespace browsetest
