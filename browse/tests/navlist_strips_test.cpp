// The related-tags pane and its two strips over a library made by the project's own import: which tags are
// related, the paging of the tag strip, the date and place texts, and the detach that asks first.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "browse/lists/RelatedTags.h"
#include "browse/tests/browse_test_util.h"
#include "browse/tests/nav_list_host_fake.h"
#include "shell/skin/SkinContainer.h"
#include "tests/support/HeadlessScreen.h"

namespace browsetest {
namespace {

// Checks the related-tags pane at two levels: the layout, date and lookup functions are called
// directly with fixed values, and the created pane is driven by calls and window messages over an
// imported library. RelatedPane makes that library, links two tags and a place to the first medium
// and one tag to the second, then creates the pane. A test first names a medium with SetMedia,
// from which the title and both strips follow. Clicks and confirmed detaches end in the recording
// host, whose lists the tests compare.
struct StripCase {
    std::vector<int> widths;
    // Index of the leftmost name; the names before it get no cell, and the row still begins at 3.
    int first;
    int width;
    std::vector<std::pair<int, int>> cells;  // left, right
};

// Cells begin at 3 and stand 3 apart, so the third begins at 26 + 30 + 3 = 59. It is placed at
// width 63 but not at 62: a cell needs more than 3 pixels between its start and the edge. Once
// placed it keeps its full width, even past the edge.
TEST(NavListStrips, TagCellsFollowEachOtherWhileRoomIsLeft) {
    const StripCase cases[] = {
        {{20, 30, 40}, 0, 200, {{3, 23}, {26, 56}, {59, 99}}},
        {{20, 30, 40}, 0, 60, {{3, 23}, {26, 56}}},  // 59 leaves 1 pixel: no more cells
        {{20, 30, 40}, 0, 62, {{3, 23}, {26, 56}}},
        {{20, 30, 40}, 0, 63, {{3, 23}, {26, 56}, {59, 99}}},  // the last cell reaches past the edge
        {{20, 30, 40}, 1, 200, {{3, 33}, {36, 76}}},
        {{500}, 0, 100, {{3, 503}}},
        {{}, 0, 100, {}},
    };
    for (const StripCase& c : cases) {
        const auto cells = CTagStrip::LayoutCells(c.widths, c.first, c.width);
        std::vector<std::pair<int, int>> edges;
        for (const auto& cell : cells)
            edges.push_back({int(cell.rect.left), int(cell.rect.right)});
        EXPECT_EQ(edges, c.cells) << c.width << " from " << c.first;
    }
}

TEST(NavListStrips, DatesFollowTheSystemLanguage) {
    SYSTEMTIME day{};
    // Month and day are different single digits, so a swapped order or a missing zero would show
    // in either format.
    day.wYear = 2010;
    day.wMonth = 5;
    day.wDay = 3;
    EXPECT_EQ(CGeotagStrip::FormatDate(day, true), "2010-05-03");
    EXPECT_EQ(CGeotagStrip::FormatDate(day, false), "05/03/2010");
}

TEST(NavListStrips, RelatedTagsKeepTheLinkOrderAndSkipTagsTheListLacks) {
    CTagTable::NodeList tags;
    for (std::int64_t id : {5, 7, 9}) {
        tags.push_back(std::make_unique<CTagTree>(FALSE));
        tags.back()->id = id;
    }
    // The ids asked for set the order, not the list: 4 has no node and is dropped, while 9, asked
    // for twice, comes back twice.
    const auto related = RelatedTagNodes({9, 4, 5, 9}, &tags);
    ASSERT_EQ(related.size(), 3u);
    EXPECT_EQ(related[0]->id, 9);
    EXPECT_EQ(related[1]->id, 5);
    EXPECT_EQ(related[2]->id, 9);
    EXPECT_TRUE(RelatedTagNodes({1}, nullptr).empty());
}

class RelatedPane : public ModelLibrary {
  protected:
    // The rows are written before the pane is created, so it starts on a complete library. If an
    // assertion fails here, GoogleTest skips the test body but still runs TearDown, which then may
    // find no pane.
    void SetUp() override {
        ModelLibrary::SetUp();
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        media = ImportAll();
        ASSERT_EQ(media.size(), 6u);
        // The first medium is linked to tag 2 and then to tag 1, while order by id or by
        // descending position (3 before 2) would put tag 1 first. That lets a test tell link order
        // from the other two.
        SqlWrite(
            "create table if not exists Tbl_EventMedia(id integer, media_id integer, unique (id,media_id) on "
            "conflict ignore);"
            "create table if not exists Tbl_Event(id integer primary key,name text,position integer default "
            "0,status integer default 0);"
            "insert into Tbl_Event(id,name,position) values(1,'Beach',3),(2,'Sunset over the long pier',2),"
            "(3,'Hike',1);"
            "insert into Tbl_EventMedia(id,media_id) values(2," +
            std::to_string(media[0]) + "),(1," + std::to_string(media[0]) + "),(3," +
            std::to_string(media[1]) +
            ");"
            "insert into Tbl_Place(id,name,position,longitude,latitude) values(40,'Pier',1,-0.1246,51.5007);"
            "update Tbl_Media set place_id=40 where media_id=" +
            std::to_string(media[0]) + ";");
        owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300),
                       nullptr, 0);
        paneObject = std::make_unique<CRelatedTagsPane>(model, host);
        ASSERT_TRUE(pane().Create(&owner, CRect(0, 0, 252, 124), 5));
    }
    // Taken down in reverse: the pane is a child of the owner window and refers to the model, so
    // it goes before both.
    void TearDown() override {
        paneObject.reset();
        owner.DestroyWindow();
        SetSkinFolder("");
        ModelLibrary::TearDown();
    }

    // Declared ahead of the windows, so it is set up before they measure any text and is destroyed
    // after them.
    test_support::ScopedFixedPitchScreen screen{800, 600};
    RecordingNavHost host;
    std::vector<std::int64_t> media;
    CWnd owner;
    std::unique_ptr<CRelatedTagsPane> paneObject;
    // Valid only once SetUp has made the pane.
    CRelatedTagsPane& pane() { return *paneObject; }
};

TEST_F(RelatedPane, TitleCountsTheRelatedTagsOfTheMedium) {
    pane().SetMedia(0);
    EXPECT_EQ(pane().Title(), "Related tags (No selected media)");
    EXPECT_TRUE(pane().TagStrip().Cells().empty());
    EXPECT_TRUE(pane().GeotagStrip().DateText().empty());
    pane().SetMedia(media[0]);
    EXPECT_EQ(pane().Title(), "Related tags (2)");
    ASSERT_EQ(pane().Related().size(), 2u);
    EXPECT_EQ(pane().Related()[0]->id, 2);  // the link order, as the database gives it
    EXPECT_EQ(pane().GeotagStrip().PlaceId(), 40);
    // A search that may start only at 0 is a test for the prefix; the text after the bracket is
    // left open.
    EXPECT_EQ(pane().GeotagStrip().PlaceText().rfind("Pier (", 0), 0u);
    EXPECT_FALSE(pane().GeotagStrip().DateText().empty());
    // SetUp gives this medium no tag and no place, so what the strips showed for the first medium
    // must be gone.
    pane().SetMedia(media[2]);
    EXPECT_EQ(pane().Title(), "Related tags (0)");
    EXPECT_TRUE(pane().GeotagStrip().PlaceText().empty());
}

TEST_F(RelatedPane, NextShowsTheCutTagAgainAndPreviousStepsBackOne) {
    pane().SetMedia(media[0]);
    CTagStrip& strip = pane().TagStrip();
    strip.MoveWindow(6, 28, 60, 40);  // room for a part of the first tag only
    strip.SetFirst(0);
    strip.Refresh();
    ASSERT_EQ(strip.Cells().size(), 1u);
    // If the next page began with the only cell shown, Next would never move on.
    EXPECT_EQ(strip.NextPageStart(), 1);  // one cell: the next tag starts the next page
    // The button's id with a zero high word is what a click sends. SendMessage returns after the
    // pane has handled it, so First can be read at once.
    pane().SendMessage(WM_COMMAND, CRelatedTagsPane::kNextButton, 0);
    EXPECT_EQ(strip.First(), 1);
    pane().SendMessage(WM_COMMAND, CRelatedTagsPane::kNextButton, 0);
    EXPECT_EQ(strip.First(), 1);  // no tag follows
    pane().SendMessage(WM_COMMAND, CRelatedTagsPane::kPreviousButton, 0);
    EXPECT_EQ(strip.First(), 0);
}

TEST_F(RelatedPane, DetachingATagOrThePlaceAsksFirst) {
    pane().SetMedia(media[0]);
    std::vector<std::string> asked;
    bool answer = false;
    // The answer is captured by reference: setting it to true further down changes what both
    // strips are told, without installing the handler again.
    const auto confirm = [&](CWnd*, const std::string& message) {
        asked.push_back(message);
        return answer;
    };
    pane().TagStrip().SetConfirm(confirm);
    pane().GeotagStrip().SetConfirm(confirm);
    ASSERT_FALSE(pane().TagStrip().Cells().empty());
    EXPECT_EQ(pane().TagStrip().ContextMenuText(0), "Detach 'Sunset over the long pier' tag");
    EXPECT_EQ(pane().GeotagStrip().ContextMenuText(CGeotagStrip::kDateLink), "");
    pane().TagStrip().Detach(0);
    pane().GeotagStrip().Detach(CGeotagStrip::kPlaceLink);
    EXPECT_EQ(asked.size(), 2u);
    // Both questions were asked and refused, so nothing may have reached the host.
    EXPECT_TRUE(host.detached.empty());
    answer = true;
    pane().TagStrip().Detach(0);
    pane().GeotagStrip().Detach(CGeotagStrip::kPlaceLink);
    ASSERT_EQ(host.detached.size(), 2u);
    // The first number tells a tag's detach from a place's; the medium and the id of the detached
    // item follow.
    EXPECT_EQ(host.detached[0], std::make_tuple(1, media[0], std::int64_t{2}));
    EXPECT_EQ(host.detached[1], std::make_tuple(2, media[0], std::int64_t{40}));
}

// A tag link chooses the tag in the navigation list; the date link shows the picture's day, the place link
// the place.
TEST_F(RelatedPane, ALinkClickedChoosesItsTagOrShowsItsDayOrPlace) {
    pane().SetMedia(media[0]);
    // Press and release at the same point, in the strip's own client coordinates.
    const auto click = [](CWnd& strip, int x, int y) {
        strip.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        strip.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    };
    CTagStrip& tags = pane().TagStrip();
    ASSERT_GE(tags.Cells().size(), 2u);
    // Copied, so the rectangle stays usable whatever the click does to the cells.
    const RECT second = tags.Cells()[1].rect;
    click(tags, (second.left + second.right) / 2, (second.top + second.bottom) / 2);
    ASSERT_EQ(host.selectedTags.size(), 1u);
    // The strip starts at its first tag, so cell 1 stands for the second related tag; the host
    // must get that very node, not a copy.
    EXPECT_EQ(host.selectedTags[0], pane().Related()[1]);

    CGeotagStrip& geotag = pane().GeotagStrip();
    const int middle = geotag.HeightOfStrip() / 2;
    // The date link begins at 3, so 3 plus its measured width is its right end. A click at 5 falls
    // on the date, and one 5 pixels past the end on the place.
    const int dateRight = 3 + geotag.MeasureLink(geotag.DateText().c_str());
    click(geotag, 5, middle);
    click(geotag, dateRight + 5, middle);
    // The query result is text with a line end, at which stoll stops reading.
    const std::int64_t pictureTime =
        std::stoll(Sql("select pictureTime from Tbl_Media where media_id=" + std::to_string(media[0]) + ";"));
    EXPECT_EQ(host.switched, (std::vector<std::pair<int, std::int64_t>>{{int(kDateCategory), pictureTime},
                                                                        {int(kPlaceCategory), 40}}));
}

}  // namespace
}  // namespace browsetest
