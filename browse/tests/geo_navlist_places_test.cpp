// The places view's "Add place" and "Location" and the tags view's "Location" in the navigation list: the
// mini geotag pane positions (and names) the place, and the list stores it; read back with the sqlite3 tool.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browse/geo/MiniGeotagPane.h"
#include "browse/lists/TagNavList.h"
#include "browse/tests/geo_test_util.h"

namespace {

// Acts on the pane (the active window) once its modal loop runs: the page loads, then OK.
void SaveOnceUp() {
    ::SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR timer, DWORD) {
        ::KillTimer(nullptr, timer);
        const HWND pane = ::GetActiveWindow();
        ::SendMessageA(pane, WM_MAP_READY, 0, 0);
        ::SendMessageA(pane, WM_COMMAND, CMiniGeotagPane::kOkButton, 0);
    });
}

class GeoNavPlaces : public geotest::GeotagLibrary {
  protected:
    void OpenPlaces() {
        model.SetCurrentView(kPlaceCategory);
        list = std::make_unique<CTagNavList>(model, ops);
        ASSERT_TRUE(list->Create(&owner, CRect(0, 0, 240, 300), 7));
        ASSERT_EQ(list->SetCategory(kNoCategory), 1);
        list->Refresh(-1);
    }
    void TearDown() override {
        list.reset();
        GeotagLibrary::TearDown();
    }
    CTagTree* Place(const char* name) {
        for (const auto& node : *model.GetCategoryList(kPlaceCategory, true))
            if (node->name && std::string(node->name) == name) return node.get();
        return nullptr;
    }
    void MarkerAt(const char* point) { page.Answer("getMarkerPoint", point); }
    // A tag "Beach" on the first two fixture media, the first of which has a place from its GPS position;
    // the tags view shown.
    std::vector<std::int64_t> TagTwoMediaOneOfThemPlaced() {
        const std::vector<std::int64_t> ids = ImportAll();
        EXPECT_GE(ids.size(), 3u);
        EXPECT_TRUE(db.GetTable("Tbl_Event", FALSE));  // made with its media links on first use
        SqlWrite(
            "insert into Tbl_Event(id,name,position) values (100,'Beach',100);"
            "insert into Tbl_EventMedia values (100," +
            std::to_string(ids[0]) + "),(100," + std::to_string(ids[1]) + ");");
        model.SetCurrentView(kTagCategory);
        list = std::make_unique<CTagNavList>(model, ops);
        EXPECT_TRUE(list->Create(&owner, CRect(0, 0, 240, 300), 7));
        list->SetCategory(kNoCategory);
        list->Refresh(-1);
        return ids;
    }
    CTagTree* Tag(const char* name) {
        for (const auto& node : *model.GetCategoryList(kTagCategory, true))
            if (node->name && std::string(node->name) == name) return node.get();
        return nullptr;
    }
    std::string PlaceOfMedium(std::int64_t id) {
        return Sql(
            "select ifnull((select name from Tbl_Place where id=place_id),'none') from Tbl_Media "
            "where media_id=" +
            std::to_string(id) + ";");
    }

    std::unique_ptr<CTagNavList> list;
};

TEST_F(GeoNavPlaces, AddPlaceStoresTheNamedPlaceBeforeTheMenusPlace) {
    AddPlace("Home", 2.2945, 48.8584, 15);
    OpenPlaces();
    CTagTree* home = Place("Home");
    ASSERT_TRUE(home);
    MarkerAt("{\"longitude\":-3.7038,\"latitude\":40.4168,\"zoomlevel\":10}");
    SaveOnceUp();
    AnswerNameDialogWith("Madrid");
    EXPECT_EQ(list->RunCommand(CTagNavList::kInsertCommand, home), 1);
    EXPECT_EQ(Sql("select name,longitude,latitude,zoomlevel from Tbl_Place order by position desc;"),
              "Madrid|-3.7038|40.4168|10\nHome|2.2945|48.8584|15\n");
    EXPECT_TRUE(Place("Madrid"));
    EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST_F(GeoNavPlaces, LocationWritesTheMovedPositionAndAnUnmovedOneChangesNothing) {
    AddPlace("Home", 2.2945, 48.8584, 15);
    OpenPlaces();
    CTagTree* home = Place("Home");
    ASSERT_TRUE(home);
    MarkerAt("{\"longitude\":2.2945,\"latitude\":48.8584,\"zoomlevel\":3}");
    SaveOnceUp();
    EXPECT_EQ(list->RunCommand(CTagNavList::kLocationCommand, home), 1);
    EXPECT_EQ(Sql("select longitude,latitude,zoomlevel from Tbl_Place;"), "2.2945|48.8584|15\n");

    MarkerAt("{\"longitude\":2.3522,\"latitude\":48.8566,\"zoomlevel\":12}");
    SaveOnceUp();
    EXPECT_EQ(list->RunCommand(CTagNavList::kLocationCommand, home), 1);
    EXPECT_EQ(Sql("select longitude,latitude,zoomlevel from Tbl_Place;"), "2.3522|48.8566|12\n");
    EXPECT_DOUBLE_EQ(home->latitude, 48.8566);
}

TEST_F(GeoNavPlaces, TagLocationMakesThePlaceOfTheTagsNameAndGivesItToTheTagsMediaWithoutOne) {
    const auto ids = TagTwoMediaOneOfThemPlaced();
    model.GetCategoryList(kPlaceCategory, true);  // cached: it must follow
    MarkerAt("{\"longitude\":-1.5,\"latitude\":43.4,\"zoomlevel\":11}");
    SaveOnceUp();
    EXPECT_EQ(list->RunCommand(CTagNavList::kLocationCommand, Tag("Beach")), 1);
    EXPECT_EQ(Sql("select name,longitude,latitude,zoomlevel from Tbl_Place where name='Beach';"),
              "Beach|-1.5|43.4|11\n");
    EXPECT_EQ(PlaceOfMedium(ids[0]), "48.858N, 2.295E\n");
    EXPECT_EQ(PlaceOfMedium(ids[1]), "Beach\n");
    EXPECT_EQ(PlaceOfMedium(ids[2]), "none\n");
    CTagTree* beach = Place("Beach");
    ASSERT_TRUE(beach);
    ASSERT_TRUE(beach->children);
    EXPECT_EQ(beach->children->size(), 1u);
    EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST_F(GeoNavPlaces, TagLocationMovesAnExistingPlaceOfThatName) {
    const auto ids = TagTwoMediaOneOfThemPlaced();
    AddPlace("Beach", 1.0, 1.0, 4);
    MarkerAt("{\"longitude\":-1.5,\"latitude\":43.4,\"zoomlevel\":11}");
    SaveOnceUp();
    EXPECT_EQ(list->RunCommand(CTagNavList::kLocationCommand, Tag("Beach")), 1);
    EXPECT_EQ(Sql("select name,longitude,latitude,zoomlevel from Tbl_Place where name='Beach';"),
              "Beach|-1.5|43.4|11\n");
    EXPECT_EQ(PlaceOfMedium(ids[1]), "Beach\n");
}

TEST_F(GeoNavPlaces, ACancelledTagLocationStoresNoPlace) {
    const auto ids = TagTwoMediaOneOfThemPlaced();
    ::SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR timer, DWORD) {
        ::KillTimer(nullptr, timer);
        ::SendMessageA(::GetActiveWindow(), WM_COMMAND, CMiniGeotagPane::kCancelButton, 0);
    });
    const std::string placesBefore = Sql("select count(*) from Tbl_Place;");
    EXPECT_EQ(list->RunCommand(CTagNavList::kLocationCommand, Tag("Beach")), 0);
    EXPECT_EQ(Sql("select count(*) from Tbl_Place;"), placesBefore);
    EXPECT_EQ(PlaceOfMedium(ids[1]), "none\n");
}

TEST_F(GeoNavPlaces, ACancelledPaneStoresNothing) {
    AddPlace("Home", 2.2945, 48.8584, 15);
    OpenPlaces();
    ::SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR timer, DWORD) {
        ::KillTimer(nullptr, timer);
        ::SendMessageA(::GetActiveWindow(), WM_COMMAND, CMiniGeotagPane::kCancelButton, 0);
    });
    EXPECT_EQ(list->RunCommand(CTagNavList::kInsertCommand, Place("Home")), 0);
    EXPECT_EQ(Sql("select count(*) from Tbl_Place;"), "1\n");
    EXPECT_TRUE(owner.IsWindowEnabled());
}

}  // namespace
