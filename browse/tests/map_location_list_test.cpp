// The geotag window's location list over a library: its rows (places, then visible locations), "My
// location" when there is none, the hit test, and a click moving the map there through the fake page.
// Headless.
#include <gtest/gtest.h>

#include "browse/geo/LocationListView.h"
#include "browse/tests/browse_test_util.h"
#include "browse/tests/map_fake_page.h"
#include "core/db/LocationTable.h"
#include "shell/app/UIConfig.h"

namespace {

// Shows a CLocationListView over a test library's place and location tables and checks its rows,
// its hit test and its clicks. A click selects a row and reaches the map view through the callback
// given to the list, and the fake page records the resulting gotoPoint call. Tests insert their
// rows before calling Make, since the list is expected to be filled as soon as Make returns.
class LocationList : public browsetest::ModelLibrary {
  protected:
    void SetUp() override {
        browsetest::ModelLibrary::SetUp();
        parent.CreateEx(0, AfxRegisterWndClass(0), "geotag", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 400),
                        nullptr, 0);
        map.CreateHidden(&parent);
        page.Answer("gotoPoint", "1");
        table = dynamic_cast<CLocationTable*>(db.GetTable("Tbl_Location", FALSE));
        ASSERT_NE(table, nullptr);
        // This position is the one the "My location" row must lead to.
        config.m_latitude = 37.4419;
        config.m_longitude = -122.1419;
    }
    void TearDown() override {
        // The list goes first: it was given the table, the configuration and a callback returning
        // the map, and its window is a child of the parent destroyed below.
        list.reset();
        map.DestroyWindow();
        parent.DestroyWindow();
        browsetest::ModelLibrary::TearDown();
    }
    bool Make() {
        list = std::make_unique<CLocationListView>(
            table, [this] { return &map; }, &config);
        // The client area is exactly five rows high, which leaves one empty row under the four
        // that the second test lists.
        return list->Create(&parent, CRect(0, 0, 200, 5 * CLocationListView::kRowHeight), 1) != FALSE;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& node : list->Items())
            names.push_back(node->name ? node->name : "");
        return names;
    }

    test_support::ScopedFixedPitchScreen screen{800, 600};
    maptest::FakeMapPage page;
    CWnd parent;
    maptest::WindowMapViewHost parking{parent};
    CGeoMapView map{parking, page.ViewMaker()};
    CLocationTable* table = nullptr;
    CUIConfig config;
    std::unique_ptr<CLocationListView> list;
};

TEST_F(LocationList, AnEmptyLibraryListsMyLocationAndClickingItGoesThere) {
    ASSERT_TRUE(Make());
    EXPECT_EQ(Names(), std::vector<std::string>{"My location"});
    list->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 5));
    EXPECT_EQ(page.CallsOf("gotoPoint"), std::vector<std::string>{"\"My location\", 37.4419, -122.1419"});
    EXPECT_EQ(list->SelectedRow(), 0);
}

TEST_F(LocationList, PlacesThenVisibleLocationsByAccuracy) {
    // Places come by descending position, so Harbour (2) precedes Hill (1), and Nowhere is left
    // out for its 360, 360 coordinates. Locations follow by descending accuracy, High (8) before
    // Low (1), and Searched is left out for its status of 32768.
    SqlWrite(
        "insert into Tbl_Place(id,name,position,longitude,latitude) values (1,'Harbour',2,1.5,2.5),"
        "(2,'Nowhere',3,360,360),(3,'Hill',1,-3.25,40.5);"
        "insert into Tbl_Location(loc_name,longitude,latitude,accuracy,status) values "
        "('Low',5,6,1,0),('Searched',7,8,9,32768),('High',9,10,8,0);");
    ASSERT_TRUE(Make());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Harbour", "Hill", "High", "Low"}));
    int row = 7, part = 0;
    // Three pixels below the first row's end lies in row 1, Hill.
    EXPECT_EQ(list->HitTest(CPoint(10, CLocationListView::kRowHeight + 3), &row, &part),
              list->Items()[1].get());
    EXPECT_EQ(row, 1);
    EXPECT_EQ(part, CLocationListView::kCaptionPart);
    // This point is in the empty fifth row, inside the client area, so the row is set to -1; the
    // part pointer may be null.
    EXPECT_EQ(list->HitTest(CPoint(10, 4 * CLocationListView::kRowHeight + 1), &row, nullptr), nullptr);
    EXPECT_EQ(row, -1);
    row = 7;
    EXPECT_EQ(list->HitTest(CPoint(10, 900), &row, nullptr), nullptr);
    EXPECT_EQ(row, 7);  // outside the client area: untouched
    list->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, CLocationListView::kRowHeight + 3));
    // The click on Hill passes its latitude, 40.5, before its longitude, -3.25.
    EXPECT_EQ(page.CallsOf("gotoPoint"), std::vector<std::string>{"\"Hill\", 40.5, -3.25"});

    // New rows are appended and the first of them selected.
    CTagTable::NodeList added;
    added.push_back(std::make_unique<CTagTree>(FALSE));
    added.back()->SetName("Fresh");
    list->SetItems(std::move(added));
    EXPECT_EQ(Names().back(), "Fresh");
    // Four rows were there already, so the appended one has index 4.
    EXPECT_EQ(list->SelectedRow(), 4);
}

}  // namespace
