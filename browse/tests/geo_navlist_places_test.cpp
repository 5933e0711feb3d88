// The places view's "Add place" and "Location" in the navigation list, and the tags view's "Location": the
// mini geotag pane positions (and names) the place, and the list stores it; read back with the sqlite3 tool.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "browse/geo/MiniGeotagPane.h"
#include "browse/lists/TagNavList.h"
#include "browse/tests/geo_test_util.h"
#include "browse/tests/nav_list_host_fake.h"
#include "core/db/EventTable.h"
#include "tests/support/SqliteTrouble.h"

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
    void OpenPlaces() { OpenList(kPlaceCategory); }
    void OpenList(int kind) {
        model.SetCurrentView(kind);
        navHost.popupHost = &frame;
        list = std::make_unique<CTagNavList>(model, ops, navHost);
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
    CTagTree* Tag(const char* name) {
        for (const auto& node : *model.GetCategoryList(kTagCategory, true))
            if (node->name && std::string(node->name) == name) return node.get();
        return nullptr;
    }
    // The tag "Paris" on the first two pictures: the first has the place of its GPS position, the second
    // none.
    void TagTwoPictures() {
        const std::vector<std::int64_t> media = ImportAll();
        ASSERT_GE(media.size(), 2u);
        auto* events = dynamic_cast<CEventTable*>(db.GetTable("Tbl_Event", FALSE));
        CTagTree tag(FALSE);
        tag.SetName("Paris");
        ASSERT_TRUE(InsertEvent(&tag, events, -1));
        for (size_t i = 0; i < 2; ++i)
            ASSERT_TRUE(AddMediaToEvent(events, tag.id, media[i]));
        first = media[0];
        second = media[1];
        ASSERT_NE(Sql("select place_id from Tbl_Media where media_id=" + std::to_string(first) + ";"), "0\n");
        ASSERT_EQ(Sql("select place_id from Tbl_Media where media_id=" + std::to_string(second) + ";"),
                  "0\n");
    }
    std::string PlaceOf(std::int64_t mediaId) {
        return Sql(
            "select ifnull(p.name,'-') from Tbl_Media m left join Tbl_Place p on p.id=m.place_id where "
            "m.media_id=" +
            std::to_string(mediaId) + ";");
    }

    browsetest::RecordingNavHost navHost;
    std::unique_ptr<CTagNavList> list;
    std::int64_t first = 0;
    std::int64_t second = 0;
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
    EXPECT_EQ(navHost.frameEnables, 1) << "a pane that did not run may have left the frame disabled";
}

// A tag's "Location" makes the place of the tag's name where the marker was put and gives it to the tag's
// media that have no place; the cached place list shows it with its medium.
TEST_F(GeoNavPlaces, TagLocationGivesTheNewPlaceToTheTagsMediaWithoutOne) {
    TagTwoPictures();
    OpenList(kTagCategory);
    const CTagTable::NodeList* places = model.GetCategoryList(kPlaceCategory, true);
    ASSERT_TRUE(places);
    const std::int64_t totalBefore = places->empty() ? 0 : places->front()->position;
    const std::string firstPlace = PlaceOf(first);
    CTagTree* paris = Tag("Paris");
    ASSERT_TRUE(paris);
    MarkerAt("{\"longitude\":2.3522,\"latitude\":48.8566,\"zoomlevel\":12}");
    SaveOnceUp();
    EXPECT_EQ(list->RunCommand(CTagNavList::kLocationCommand, paris), 1);
    EXPECT_EQ(Sql("select longitude,latitude,zoomlevel from Tbl_Place where name='Paris';"),
              "2.3522|48.8566|12\n");
    EXPECT_EQ(PlaceOf(second), "Paris\n");
    EXPECT_EQ(PlaceOf(first), firstPlace);
    CTagTree* place = Place("Paris");
    ASSERT_TRUE(place);
    EXPECT_EQ(place->childCount, 1);
    EXPECT_EQ(places->front()->position, totalBefore + 1);
    EXPECT_TRUE(owner.IsWindowEnabled());
}

// Another program holds the library's lock when the tag's place is saved: the list says why, and no medium
// gets a place.
TEST_F(GeoNavPlaces, TagLocationTheLibraryCannotTakeIsTold) {
    TagTwoPictures();
    OpenList(kTagCategory);
    std::vector<std::string> told;
    list->SetInform([&](CWnd*, const std::string& message) { told.push_back(message); });
    const std::string before = PlaceOf(second);
    MarkerAt("{\"longitude\":2.3522,\"latitude\":48.8566,\"zoomlevel\":12}");
    SaveOnceUp();
    db.GetConnection(FALSE)->SetBusyTimeout(20);
    {
        test_support::HeldWriteLock other(library + "/mmdb");
        EXPECT_EQ(list->RunCommand(CTagNavList::kLocationCommand, Tag("Paris")), 0);
    }
    EXPECT_EQ(told, std::vector<std::string>{
                        "The place could not be stored: the library is in use by another program."});
    EXPECT_EQ(PlaceOf(second), before);
    EXPECT_EQ(Sql("select count(*) from Tbl_Place where name='Paris';"), "0\n");
}

// With the place already there and its position kept, the tag's media still get it; nothing else moves.
TEST_F(GeoNavPlaces, TagLocationKeepingThePositionStillPlacesTheMedia) {
    TagTwoPictures();
    AddPlace("Paris", 2.3522, 48.8566, 12);
    OpenList(kTagCategory);
    MarkerAt("{\"longitude\":2.3522,\"latitude\":48.8566,\"zoomlevel\":3}");
    SaveOnceUp();
    EXPECT_EQ(list->RunCommand(CTagNavList::kLocationCommand, Tag("Paris")), 1);
    EXPECT_EQ(Sql("select count(*),longitude,latitude,zoomlevel from Tbl_Place where name='Paris';"),
              "1|2.3522|48.8566|12\n");
    EXPECT_EQ(PlaceOf(second), "Paris\n");
}

}  // namespace
