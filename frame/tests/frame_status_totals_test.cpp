// The frame's left status line over a real library: the category the tag model shows and the number of
// entries in that category's list, against the rows sqlite3 counts.
#include <gtest/gtest.h>

#include <string>

#include "browse/tests/browse_test_util.h"
#include "frame/StatusTotals.h"

namespace {

class FrameStatusTotals : public browsetest::ModelLibrary {};

TEST_F(FrameStatusTotals, TheLineCountsTheListOfTheCategoryShown) {
    ImportAll();
    // The library makes its tag and place tables on first use.
    ASSERT_TRUE(db.GetTable("Tbl_Event", FALSE) && db.GetTable("Tbl_Place", FALSE));
    SqlWrite(
        "insert into Tbl_Event(name,position) values('Bear',10),('Cat',11),('Dune',12);"
        "insert into Tbl_Place(name,position,longitude,latitude,zoomlevel) values"
        "('Harbour',10,2.29,48.85,13),('Pier',11,-0.12,51.5,13);");
    // Named rows only: a tag or place whose name draws nothing is not listed.
    const int tagRows = std::stoi(Sql("select count(*) from Tbl_Event where name <> '';"));
    const int placeRows = std::stoi(Sql("select count(*) from Tbl_Place where name <> '';"));
    ASSERT_GE(tagRows, 3);
    ASSERT_GE(placeRows, 2);
    const std::string tags = std::to_string(tagRows), places = std::to_string(placeRows);
    LibraryTotals totals;
    totals.photos = 6;
    totals.totalSize = 3 << 20;
    struct Case {
        int kind;
        std::string text;
    };
    const Case cases[] = {
        {kTagCategory, tags + " tags 6 photos 0 videos 3.0MB on disk"},
        {kPlaceCategory, places + " geotags 6 photos 0 videos 3.0MB on disk"},
        {kDateCategory, "6 photos 0 videos 3.0MB on disk"},
        // Back to the tags after the places: the line follows the view, not the category it started in.
        {kTagCategory, tags + " tags 6 photos 0 videos 3.0MB on disk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        model.SetCurrentView(c.kind);
        EXPECT_EQ(FormatLibraryStatus(WithCurrentCategory(totals, model)), c.text);
    }
}

TEST_F(FrameStatusTotals, WithoutAViewOnlyTheMediaAreCounted) {
    LibraryTotals totals;
    totals.photos = 2;
    totals.videos = 1;
    totals.cloud = true;
    EXPECT_EQ(FormatLibraryStatus(WithCurrentCategory(totals, model)), "2 photos 1 videos 0.0MB on cloud");
}

}  // namespace
