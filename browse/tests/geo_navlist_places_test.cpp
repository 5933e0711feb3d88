// The places view's "Add place" and "Location" in the navigation list: the mini geotag pane positions (and
// names) the place, and the list stores it; read back with the sqlite3 tool.
#include <gtest/gtest.h>

#include <memory>
#include <string>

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
