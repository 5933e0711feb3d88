// Layouts read from containers built in the test: class-table matching, element data and images, lookups,
// anchoring on resize, position shifts, and background painting with stretching.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/services/MyError.h"
#include "platform/ui/Afx.h"
#include "platform/ui/Headless.h"
#include "shell/skin/SkinLayout.h"
#include "skin_file_writer.h"

namespace {

using namespace skintest;
namespace headless = platform::ui::headless;

// The table is passed as a bare pointer, so the entry with the empty name marks its end. "close"
// and "Close" are the same name when case is ignored, which lets the tests see which of ids 101
// and 999 is taken.
const SkinElementClass kTable[] = {
    {"Main", 3, 0, 0, 0, 0, 0},   {"close", 0, 101, 7, 0, 0, 0},  {"Scroll", 2, 180, 0, 0, 0, 0},
    {"Rect_A", 4, 0, 0, 0, 0, 0}, {"ViewRect", 4, 0, 0, 0, 0, 0}, {"Close", 0, 999, 0, 0, 0, 0},
    {"Dup", 4, 0, 0, 0, 0, 0},    {"Link", 5, 300, 0, 9, 4, 5},   {"", 0, 0, 0, 0, 0, 0},
};

// The indexes used by the tests follow from the records that survive the table: children 0 to 4
// are CLOSE, Rect_A, Scroll, Dup and link. A record added before one of them shifts those numbers.
// "Dup" exists both in the group (value 5) and at the top level (value 6), so a lookup by name has
// to choose.
Bytes SampleFile() {
    const Bytes group =
        GroupRecord({"Main", 3, 0, -1, 5, 6, 4, 3}, ImageBlock(4, 3),
                    {
                        ButtonRecord({"CLOSE", 0, SKIN_ANCHOR_RIGHT, -1, 150, 4, 3, 2}, 0b101),
                        ItemRecord({"NotInTable", 4, 0, -1, 1, 1, 1, 1}, 1),
                        ItemRecord({"", 4, 0, -1, 1, 1, 1, 1}, 2),
                        ItemRecord({"Rect_A", 4, 0, -1, 20, 30, 40, 50}, 77),
                        SliderRecord({"Scroll", 2, 0, -1, 60, 70, 80, 9}, 1),
                        ItemRecord({"Dup", 4, 0, -1, 2, 2, 2, 2}, 5),
                        ButtonRecord({"link", 0, 0, -1, 0, 0, 3, 2}),
                    });
    return ContainerFile({
        GroupRecord({"Skipped", 3, 0, -1, 0, 0, 1, 1}, ImageBlock(1, 1), {}),
        ItemRecord({"viewrect", 4, 0, -1, 10, 11, 12, 13}, 42),
        ButtonRecord({"Close", 0, 0, -1, 0, 0, 3, 2}),  // a top-level button is skipped
        group,
        ItemRecord({"Dup", 4, 0, -1, 90, 91, 1, 1}, 6),
    });
}

// The layout is built from a pointer to the container, so the order of the members matters: the
// container is constructed first and destroyed last. The bytes are loaded in the constructor body
// before the layout is made, because the layout reads its records while being constructed.
struct LoadedLayout {
    explicit LoadedLayout(const Bytes& file, const SkinElementClass* table = kTable) : container("test") {
        container.LoadFromBytes(file.data(), file.size());
        layout = std::make_unique<CSkinLayout>(&container, table);
    }
    SkinContainer container;
    std::unique_ptr<CSkinLayout> layout;
};

TEST(SkinLayoutTest, TakesTheTableNamesWithTheirRecordData) {
    LoadedLayout loaded(SampleFile());
    CSkinLayout& layout = *loaded.layout;
    EXPECT_EQ(layout.designWidth, 200);
    EXPECT_EQ(layout.designHeight, 100);
    EXPECT_EQ(loaded.container.header1, 11);
    EXPECT_EQ(loaded.container.header2, 22);
    // Of the five top-level records one group and two items remain: "Skipped" has no table entry
    // and the button is not accepted outside a group.
    ASSERT_EQ(layout.Groups().size(), 1u);
    ASSERT_EQ(layout.Items().size(), 2u);
    const SkinGroup& group = *layout.Groups()[0];
    EXPECT_STREQ(group.name, "Main");
    ASSERT_NE(group.background, nullptr);
    EXPECT_EQ(PixelOf(group.background.get(), 3, 2), PositionColour(3, 2));
    // Unknown and empty child names are skipped; the first table entry with a name wins (id 101, not 999).
    ASSERT_EQ(group.children.size(), 5u);
    EXPECT_STREQ(group.children[0]->name, "CLOSE");
    EXPECT_EQ(group.children[0]->controlId, 101);
    const auto* button = dynamic_cast<const SkinControlElement*>(group.children[0].get());
    ASSERT_NE(button, nullptr);
    // The list keeps its full length of 8 whatever the record holds, so an index is the slot
    // number; the mask 0b101 fills slots 0 and 2 and leaves null pointers between them.
    ASSERT_EQ(button->images.size(), 8u);
    // The slot number is added to the position colour, so a picture stored in the wrong slot fails
    // even if its pixels are in the right places.
    EXPECT_EQ(PixelOf(button->images[2].get(), 1, 1), PositionColour(1, 1) + 2);
    EXPECT_EQ(button->images[1], nullptr);  // absent images are valid
    EXPECT_EQ(button->tooltipId, 7);
    EXPECT_FALSE(button->linkButton);
    const auto* slider = dynamic_cast<const SkinControlElement*>(group.children[2].get());
    ASSERT_NE(slider, nullptr);
    // The orientation is the last argument of the slider record, not something the table gives.
    EXPECT_EQ(slider->orientation, 1);
    EXPECT_EQ(slider->images.size(), 16u);
    EXPECT_EQ(PixelOf(slider->images[1].get(), 1, 0), PositionColour(1, 0) + 1);
    // A button record under a link-button entry becomes a link button with the entry's caption.
    const auto* link = dynamic_cast<const SkinControlElement*>(group.children[4].get());
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->linkButton);
    EXPECT_EQ(link->controlId, 300);
    EXPECT_EQ(link->captionId, 9);
    EXPECT_EQ(link->captionX, 4);
    EXPECT_EQ(link->captionY, 5);
}

TEST(SkinLayoutTest, LookupsFollowTheSearchOrderAndIgnoreCase) {
    LoadedLayout loaded(SampleFile());
    CSkinLayout& layout = *loaded.layout;
    RECT rect{};
    int extra = -1;
    ASSERT_EQ(layout.GetItemRect("VIEWRECT", &rect, &extra), 1);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 11);
    // Records hold a width and a height, while the lookup returns edges: 10 + 12 = 22 and 11 + 13
    // = 24.
    EXPECT_EQ(rect.right, 22);
    EXPECT_EQ(rect.bottom, 24);
    EXPECT_EQ(extra, 42);
    ASSERT_EQ(layout.GetItemRect("main", &rect, &extra), 1);
    EXPECT_EQ(rect.left, 5);
    EXPECT_EQ(rect.right, 9);
    // A group has no value of its own to return, so the 42 left from the call before is
    // overwritten with 0.
    EXPECT_EQ(extra, 0);
    ASSERT_EQ(layout.GetItemRect("Rect_A", &rect, &extra), 1);
    EXPECT_EQ(extra, 77);
    // Top-level items come before group children.
    ASSERT_EQ(layout.GetItemRect("Dup", &rect, &extra), 1);
    EXPECT_EQ(extra, 6);
    RECT untouched{1, 2, 3, 4};
    EXPECT_EQ(layout.GetItemRect("Nothing", &untouched, &extra), 0);
    // A failed lookup returns 0 and leaves the caller's rectangle as it was.
    EXPECT_EQ(untouched.right, 3);

    EXPECT_EQ(layout.FindElementByName("close"), layout.Groups()[0]->children[0].get());
    EXPECT_EQ(layout.FindElementById(180), layout.Groups()[0]->children[2].get());
    // Entries without a control have id 0 in the table, so 0 must not match the first of them.
    EXPECT_EQ(layout.FindElementById(0), nullptr);
    // The id 999 belongs to the second "Close" entry, which lost to the first one, so no element
    // carries it.
    EXPECT_EQ(layout.FindElementById(999), nullptr);
    EXPECT_EQ(layout.FindGroup("MAIN"), layout.Groups()[0].get());
    EXPECT_EQ(layout.FindGroup("Skipped"), nullptr);
    // The bounds join the groups and the top-level items: left and top come from "Main" at (5, 6),
    // right and bottom from the outer "Dup", 90 + 1 and 91 + 1. Children do not count, or CLOSE at
    // x 150 would push the right edge out to 153.
    const RECT bounds = layout.GetBounds();
    EXPECT_EQ(bounds.left, 5);
    EXPECT_EQ(bounds.top, 6);
    EXPECT_EQ(bounds.right, 91);
    EXPECT_EQ(bounds.bottom, 92);
}

// A table that matches nothing is no error: construction succeeds and both lists are empty.
TEST(SkinLayoutTest, RecordsThatAllMissTheTableGiveAnEmptyLayout) {
    const SkinElementClass other[] = {{"Else", 3, 0, 0, 0, 0, 0}, {"", 0, 0, 0, 0, 0, 0}};
    LoadedLayout loaded(SampleFile(), other);
    EXPECT_TRUE(loaded.layout->Groups().empty());
    EXPECT_TRUE(loaded.layout->Items().empty());
}

struct AnchorCase {
    int flags;
    int x, y;  // position after a size change of (+40, +20) from the design position (100, 50)
};

TEST(SkinLayoutTest, AnchorsPlaceChildrenOnResize) {
    const std::vector<AnchorCase> cases = {
        {0, 100, 50},
        {SKIN_ANCHOR_RIGHT, 140, 50},
        {SKIN_ANCHOR_BOTTOM, 100, 70},
        {SKIN_ANCHOR_RIGHT | SKIN_ANCHOR_BOTTOM, 140, 70},
        {SKIN_ANCHOR_HCENTER, 120, 50},
        {SKIN_ANCHOR_VCENTER, 100, 60},
        {SKIN_ANCHOR_RIGHT | SKIN_ANCHOR_VCENTER, 140, 60},
        {SKIN_ANCHOR_HCENTER | SKIN_ANCHOR_BOTTOM, 120, 70},
        {SKIN_ANCHOR_HCENTER | SKIN_ANCHOR_RIGHT, 120, 50},  // centring wins over the edge
        {SKIN_ANCHOR_HCENTER | SKIN_ANCHOR_VCENTER | SKIN_ANCHOR_BOTTOM, 120, 70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        const Bytes file =
            ContainerFile({GroupRecord({"Main", 3, 0, -1, 0, 0, 4, 3}, ImageBlock(4, 3),
                                       {ItemRecord({"Rect_A", 4, c.flags, -1, 100, 50, 5, 5}, 0)})});
        LoadedLayout loaded(file);
        // The design size is 200 x 100, so the change is +40 and +20. An edge anchor adds the
        // whole change (100 + 40 = 140) and a centre anchor half of it (100 + 20 = 120); with no
        // anchor the child stays where it was.
        loaded.layout->Resize(240, 120);
        RECT rect{};
        ASSERT_EQ(loaded.layout->GetItemRect("Rect_A", &rect, nullptr), 1);
        EXPECT_EQ(rect.left, c.x);
        EXPECT_EQ(rect.top, c.y);
    }
    // Halves round down, also when shrinking.
    const Bytes file = ContainerFile({GroupRecord({"Main", 3, 0, -1, 0, 0, 4, 3}, ImageBlock(4, 3),
                                                  {ItemRecord({"Rect_A", 4, 12, -1, 100, 50, 5, 5}, 0)})});
    LoadedLayout loaded(file);
    // The changes are -3 and -1, whose halves are taken as -2 and -1, giving 98 and 49. Plain
    // integer division would cut towards zero and give 99 and 50.
    loaded.layout->Resize(197, 99);
    RECT rect{};
    loaded.layout->GetItemRect("Rect_A", &rect, nullptr);
    EXPECT_EQ(rect.left, 98);
    EXPECT_EQ(rect.top, 49);
}

// Damaged containers and windows of sizes no screen has: the layout works with sizes a window can have, so
// the arithmetic cannot overflow and a track is never stretched past what a window could show.
TEST(SkinLayoutTest, DesignAndWindowSizesAreHeldToWhatAWindowCanBe) {
    struct Case {
        const char* what;
        int designWidth, designHeight, width, height;
    } cases[] = {
        {"design width near the smallest int", INT32_MIN + 200, 100, 640, 480},
        {"design height far below zero", 200, -33554432, 640, 480},
        {"window sizes past any screen", 200, 100, INT32_MAX, INT32_MAX},
        {"negative window sizes", 200, 100, -5, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both edge anchors are set so that the full change of width and height enters the
        // positions, which is where an extreme size would do its harm.
        const int anchors = SKIN_ANCHOR_RIGHT | SKIN_ANCHOR_BOTTOM;
        const Bytes file =
            ContainerFile({GroupRecord({"Main", 3, 0, -1, 0, 0, 4, 3}, ImageBlock(4, 3),
                                       {SliderRecord({"Scroll", 2, anchors, 1, 10, 10, 2, 20}, 0),
                                        ItemRecord({"Rect_A", 4, anchors, -1, 100, 50, 5, 5}, 0)})},
                          c.designWidth, c.designHeight);
        LoadedLayout loaded(file);
        EXPECT_GE(loaded.layout->designWidth, 0);
        EXPECT_LE(loaded.layout->designHeight, kSkinMaxLength);
        loaded.layout->Resize(c.width, c.height);
        const auto* slider = dynamic_cast<SkinElement*>(loaded.layout->FindElementById(180));
        ASSERT_NE(slider, nullptr);
        EXPECT_LE(slider->height, kSkinMaxLength);
    }
}

// Only the edge part of a group's anchors is passed down, and it is added to what a child already
// has: CLOSE keeps its right anchor and gains bottom, Rect_A gets bottom alone, and the group's
// horizontal centring stays with the group.
TEST(SkinLayoutTest, GroupAnchorsReachTheChildren) {
    LoadedLayout loaded(SampleFile());
    SkinGroup* group = loaded.layout->FindGroup("Main");
    group->SetAnchor(SKIN_ANCHOR_BOTTOM | SKIN_ANCHOR_HCENTER);
    EXPECT_EQ(group->anchors, SKIN_ANCHOR_BOTTOM | SKIN_ANCHOR_HCENTER);
    EXPECT_EQ(group->children[0]->anchors, SKIN_ANCHOR_RIGHT | SKIN_ANCHOR_BOTTOM);
    EXPECT_EQ(group->children[1]->anchors, SKIN_ANCHOR_BOTTOM);
    group->Show(FALSE);
    // Hiding the group hides its children as well; index 3 is the inner "Dup".
    EXPECT_EQ(group->children[3]->visible, 0);
}

// The same merging happens while the file is loaded, without a call to SetAnchor. Rect_A moves by
// the full change, to 100 + 40 and 50 + 20. Had the centring been handed down too, it would win
// over the right edge and x would be 120.
TEST(SkinLayoutTest, AGroupsRightAndBottomAnchorsMoveItsChildrenFromTheStart) {
    const Bytes file = ContainerFile({GroupRecord(
        {"Main", 3, SKIN_ANCHOR_RIGHT | SKIN_ANCHOR_BOTTOM | SKIN_ANCHOR_HCENTER, -1, 0, 0, 4, 3},
        ImageBlock(4, 3),
        {ItemRecord({"Rect_A", 4, 0, -1, 100, 50, 5, 5}, 0),
         SliderRecord({"Scroll", 2, SKIN_ANCHOR_VCENTER, -1, 60, 70, 80, 9}, 1)})});
    LoadedLayout loaded(file);
    loaded.layout->Resize(240, 120);
    RECT rect{};
    ASSERT_EQ(loaded.layout->GetItemRect("Rect_A", &rect, nullptr), 1);
    EXPECT_EQ(CRect(rect), CRect(140, 70, 145, 75));
    // The slider's own vertical centring still wins over the bottom edge it takes from its group.
    ASSERT_EQ(loaded.layout->GetItemRect("Scroll", &rect, nullptr), 1);
    // The inherited right edge gives 60 + 40 = 100, and the slider's own centring gives 70 + 20 /
    // 2 = 80.
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.top, 80);
    EXPECT_EQ(loaded.layout->FindGroup("Main")->anchors,
              SKIN_ANCHOR_RIGHT | SKIN_ANCHOR_BOTTOM | SKIN_ANCHOR_HCENTER);
}

TEST(SkinLayoutTest, GetControlFindsTheSliderAndTheButtonsByTheirIds) {
    LoadedLayout loaded(SampleFile());
    CSkinLayout& layout = *loaded.layout;
    // The element and its window are different base classes of one object, so the comparison goes
    // through a cast to CWnd.
    EXPECT_EQ(layout.GetControl(180), dynamic_cast<CWnd*>(layout.FindElementById(180)));
    // The comparison above would also hold if both sides were null; this line rules that out.
    EXPECT_NE(layout.GetControl(180), nullptr);
    EXPECT_NE(layout.GetControl(101), nullptr);
    EXPECT_EQ(layout.GetControl(999), nullptr);
}

TEST(SkinLayoutTest, ShiftedPositionsLeftOfTheOriginOrFarAwayBecomeZero) {
    const Bytes file = ContainerFile({
        GroupRecord({"Main", 3, 0, -1, 10, 2500, 4, 3}, ImageBlock(4, 3),
                    {ItemRecord({"Rect_A", 4, 0, -1, 30, 40, 5, 5}, 0)}),
        ItemRecord({"ViewRect", 4, 0, -1, 5, 100, 1, 1}, 0),
    });
    LoadedLayout loaded(file);
    // The shift is subtracted, and each coordinate is judged by itself: ViewRect's x becomes 5 -
    // 20 and is set to 0, while its y is still moved to 100 - 10 = 90.
    loaded.layout->ShiftPositions(20, 10);
    RECT rect{};
    loaded.layout->GetItemRect("Main", &rect, nullptr);
    EXPECT_EQ(rect.left, 0);  // 10 - 20 is below 0
    EXPECT_EQ(rect.top, 0);   // 2490 is past 2000
    loaded.layout->GetItemRect("Rect_A", &rect, nullptr);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 30);
    loaded.layout->GetItemRect("ViewRect", &rect, nullptr);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 90);
}

// Painting needs a screen with windows on it, which this fixture supplies; the tests above work on
// layouts alone and do without.
class SkinPaintTest : public displaytest::ScreenTest {};

TEST_F(SkinPaintTest, BackgroundsAreAnchoredAndStretched) {
    // A plain group anchored right and a group stretched at column 2.
    const Bytes file =
        ContainerFile({GroupRecord({"Main", 3, SKIN_ANCHOR_RIGHT, -1, 20, 1, 4, 3}, ImageBlock(4, 3), {}),
                       GroupRecord({"Scroll", 3, 0, 2, 0, 10, 6, 2}, ImageBlock(6, 2), {}, 1)},
                      30, 20);
    LoadedLayout loaded(file);
    HWND window = MakeWindow(0, 0, 34, 20);
    // No Resize is called before this: painting takes the window's size itself, and the positions
    // it works out remain in the layout, as the group's x of 24 shows further down.
    loaded.layout->PaintBackground(window);
    const auto pixels = headless::CaptureWindow(window);
    EXPECT_EQ(pixels.At(24, 1), PositionColour(0, 0));  // x 20 + 4 of width change
    EXPECT_EQ(pixels.At(27, 3), PositionColour(3, 2));
    EXPECT_EQ(pixels.At(23, 1), displaytest::kWhite);
    // The group is 6 wide and the window 4 wider than the design, so 10 columns are drawn. Column
    // 2 fills the gap by appearing five times, and columns 3 to 5 move to x 7 to 9.
    const std::vector<int> columns = {0, 1, 2, 2, 2, 2, 2, 3, 4, 5};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(pixels.At(i, 11), PositionColour(columns[size_t(i)], 1)) << i;
    EXPECT_EQ(pixels.At(10, 11), displaytest::kWhite);
    EXPECT_EQ(loaded.layout->FindGroup("Main")->x, 24);

    loaded.layout->FindGroup("Main")->Show(FALSE);
    // A second window is used because the first still shows the group painted earlier.
    HWND other = MakeWindow(0, 40, 34, 20);
    loaded.layout->PaintBackground(other);
    EXPECT_EQ(headless::CaptureWindow(other).At(24, 1), displaytest::kWhite);
}

TEST(SkinLayoutFileTest, LoadsFromTheSkinFolderAndRefusesAMissingFile) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const auto folder = std::filesystem::temp_directory_path() / ("skin_layout_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const Bytes file = SampleFile();
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the layout opens it.
    std::ofstream(folder / "main.ui", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    SetSkinFolder(folder.string());
    {
        // The layout is named without folder or extension; "main" is found as main.ui in the
        // folder set above.
        CSkinLayout layout("main", kTable);
        EXPECT_STREQ(layout.name, "main");
        EXPECT_EQ(layout.Groups().size(), 1u);
        EXPECT_EQ(layout.Container()->Load(), 1);  // a loaded container only rewinds
        layout.FreeFileData();
        EXPECT_EQ(layout.Container(), nullptr);
        // Elements keep their copies of the data.
        EXPECT_EQ(PixelOf(layout.Groups()[0]->background.get(), 1, 1), PositionColour(1, 1));
    }
    // A missing file is reported by an exception from the constructor, so there is no half-loaded
    // layout to test for.
    EXPECT_THROW(CSkinLayout("absent", kTable), EMyUIError);
    // The folder setting outlives the test, so it is changed before the directory it names is
    // removed.
    SetSkinFolder("");
    std::filesystem::remove_all(folder);
}

}  // namespace
