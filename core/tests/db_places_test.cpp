/*
 * Checks the place table of a library: inserting, finding and moving places, selecting them by map
 * bounds, tying media to them, and copying a local place into the cloud library. The fixture opens
 * a new library in a temporary folder for each test, which then calls the table functions or seeds
 * rows with raw SQL on the library's own connection. Stored rows are read back from the database
 * file by a separate SQLite shell, so only committed data counts. Literal ids such as 1 rely on
 * the table starting empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/db/EventTable.h"
#include "core/db/MediaDb.h"
#include "core/db/PlaceTable.h"
#include "core/tests/db_test_util.h"

namespace {

using dbtest::Sqlite;

// Radians per degree. PlaceBounds takes radians while places are stored in degrees, so 170 *
// kDegree is about 2.967.
constexpr double kDegree = 3.14159265358979323846 / 180.0;

class PlaceTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db.Open(folder.Path().c_str()));
        // The library has to be open before a table can be requested. The pointer is borrowed from
        // db and is not deleted here.
        places = static_cast<CPlaceTable*>(db.GetTable("Tbl_Place", FALSE));
        ASSERT_NE(places, nullptr);
    }
    std::string Mmdb(const std::string& sql) { return Sqlite(folder.File("mmdb"), sql); }
    void Run(const std::string& sql) { db.GetConnection(FALSE)->Execute(sql.c_str()); }
    // Returns the new row's id, which InsertPlace writes into the node, or 0 on failure. Position
    // -1 asks for the next position at the end, and zoom -1 stores no zoom level.
    std::int64_t Insert(const char* name, double longitude, double latitude, int zoom = -1) {
        CTagTree node(TRUE);
        node.SetName(name);
        node.position = -1;
        node.longitude = longitude;
        node.latitude = latitude;
        node.zoomLevel = zoom;
        return InsertPlace(&node, places) ? node.id : 0;
    }

    // Declared before db and therefore destroyed after it, so the library is gone before its
    // folder object.
    dbtest::TempFolder folder;
    MediaDb db;
    CPlaceTable* places = nullptr;
};

// A longitude of -180 is stored as 180, which gives the antimeridian a single value in the table.
// Position -1 becomes 1 in an empty table, and the node gets that number back.
TEST_F(PlaceTableTest, InsertPositionsAndTheAntimeridian) {
    CTagTree node(TRUE);
    node.SetName("Harbour");
    node.position = -1;
    node.longitude = -180.0;
    node.latitude = 10.0;
    node.status = 4;
    ASSERT_TRUE(InsertPlace(&node, places));
    EXPECT_EQ(node.position, 1);
    EXPECT_EQ(Mmdb("select id,name,position,longitude,latitude,zoomlevel is null,status from Tbl_Place;"),
              "1|Harbour|1|180.0|10.0|1|4");
    // The lookup does not turn -180 into 180 itself, so a caller has to pass the stored form.
    EXPECT_EQ(FindIdByCoordinates(places, -180.0, 10.0), 0);
    EXPECT_EQ(FindIdByCoordinates(places, 180.0, 10.0), 1);
    // A new position follows the highest one in use, not the row count: with 3 and 7 taken, the
    // third row gets 8.
    Run("update Tbl_Place set position=3; insert into Tbl_Place(name,position) values('x',7);");
    EXPECT_NE(Insert("Next", 1.0, 2.0, 11), 0);
    EXPECT_EQ(Mmdb("select position,zoomlevel from Tbl_Place where name='Next';"), "8|11");
    EXPECT_FALSE(InsertPlace(nullptr, places));
}

TEST_F(PlaceTableTest, CoordinatesCompareAsSixDecimalTexts) {
    const std::int64_t id = Insert("Dot", 12.345678, 1.0);
    ASSERT_NE(id, 0);
    // 12.3456784 and 12.3456776 both round to 12.345678 and match the row, while 12.345677 differs
    // in the last digit kept.
    for (const double longitude : {12.3456784, 12.3456776, 12.345678})
        EXPECT_EQ(FindIdByCoordinates(places, longitude, 1.0), id) << longitude;
    EXPECT_EQ(FindIdByCoordinates(places, 12.345677, 1.0), 0);
}

TEST_F(PlaceTableTest, InfoNameAndCoordinates) {
    const std::int64_t id = Insert("Café", 5.5, -3.25);
    PlaceInfo info;
    info.position = 77;
    ASSERT_TRUE(GetPlaceInfo(&info, places, id));
    EXPECT_EQ(info.name, "Café");
    EXPECT_EQ(info.zoomLevel, 13);  // none stored
    EXPECT_EQ(info.position, 77);   // left as it was
    EXPECT_DOUBLE_EQ(info.longitude, 5.5);
    auto node = FindPlaceByName(places, "Café");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->id, id);
    // No zoom is stored, and the two readers report that differently: GetPlaceInfo gives 13,
    // FindPlaceByName gives 0.
    EXPECT_EQ(node->zoomLevel, 0);
    EXPECT_DOUBLE_EQ(node->latitude, -3.25);
    EXPECT_EQ(FindPlaceByName(places, "cafe"), nullptr);
    // A place without coordinates reads as longitude 360 through GetPlaceInfo, a value outside the
    // normal range. GetPlaceCoordinates succeeds with 0 instead, which a caller cannot tell from a
    // place on the zero meridian.
    Run("insert into Tbl_Place(id,name) values(9,'Nowhere');");
    ASSERT_TRUE(GetPlaceInfo(&info, places, 9));
    EXPECT_EQ(info.longitude, 360.0);
    // Starting at 1 proves that the 0 checked below was written by the call.
    double longitude = 1, latitude = 1;
    ASSERT_TRUE(GetPlaceCoordinates(places, 9, &longitude, &latitude));
    EXPECT_EQ(longitude, 0.0);
    EXPECT_FALSE(GetPlaceCoordinates(places, 10, &longitude, &latitude));
    EXPECT_FALSE(GetPlaceInfo(&info, places, 0));

    // The node is given no name, yet the row keeps its own, because UpdateLocation leaves that
    // column alone. It turns -180 into 180 just as an insert does, and a zoom of -1 ends up as
    // null.
    CTagTree moved(TRUE);
    moved.id = id;
    moved.longitude = -180.0;
    moved.latitude = 7.0;
    moved.zoomLevel = -1;
    ASSERT_TRUE(UpdateLocation(&moved, places));
    EXPECT_EQ(Mmdb("select name,longitude,latitude,zoomlevel is null from Tbl_Place where id=1;"),
              "Café|180.0|7.0|1");
    moved.zoomLevel = 4;
    ASSERT_TRUE(UpdateLocation(&moved, places));
    EXPECT_EQ(Mmdb("select zoomlevel from Tbl_Place where id=1;"), "4");
    // No row has id 55, and an update that finds no row counts as a failure.
    moved.id = 55;
    EXPECT_FALSE(UpdateLocation(&moved, places));
}

TEST_F(PlaceTableTest, BoundsAcrossTheAntimeridian) {
    const std::int64_t east = Insert("East", 175.0, 0.0);
    const std::int64_t west = Insert("West", -175.0, 0.0);
    const std::int64_t zero = Insert("Zero", 0.0, 0.0);
    const std::int64_t north = Insert("North", 175.0, 60.0);
    struct Case {
        const char* name;
        PlaceBounds bounds;
        std::vector<std::int64_t> ids;
    };
    // The bounds are west, east, south and north. West greater than east means the box crosses the
    // antimeridian, so 170 to -170 takes in 175 and -175 but not 0. By the same rule the last
    // case, 180 to -180, shrinks to the meridian itself and finds no place.
    const Case cases[] = {
        {"crossing", {170 * kDegree, -170 * kDegree, -10 * kDegree, 10 * kDegree}, {east, west}},
        {"plain", {-10 * kDegree, 10 * kDegree, -10 * kDegree, 10 * kDegree}, {zero}},
        // Bounds travel as six-decimal radians, so only an edge exact at that precision (0) is tested as
        // inclusive.
        {"zero edges are inside", {0.0, 176 * kDegree, 0.0, 61 * kDegree}, {east, zero, north}},
        {"whole world as a turn", {3.141592653589793, -3.141592653589793, -1.5, 1.5}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::int64_t> ids;
        ASSERT_TRUE(GetPlaceIdsInBounds(c.bounds, places, &ids)) << c.name;
        // The order of the returned ids is not checked. The expected lists are ascending because
        // the places were inserted in that order.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.ids) << c.name;
    }
}

TEST_F(PlaceTableTest, MediaOfPlaces) {
    for (int place = 1; place <= 3; ++place)
        Run("insert into Tbl_Place(id,name) values(" + std::to_string(place) + ",'P');");
    // media_id, place_id, position
    Run("insert into Tbl_Media(media_id,media_type,place_id,position,status) values(1,0,1,1,0),(2,1,1,5,2),"
        "(3,0,2,1,0),(4,0,3,1,0),(5,0,0,9,0);");
    CTagTable::NodeList list;
    // The list owns the nodes. The references are to the nodes themselves, not to the list's
    // pointers, so they stay valid when the list grows.
    CTagTree& one = *list.emplace_back(std::make_unique<CTagTree>(TRUE));
    CTagTree& three = *list.emplace_back(std::make_unique<CTagTree>(FALSE));
    one.id = 1;
    three.id = 3;
    // Place 2 is not in the map, so its medium 3 is skipped and media 1, 2 and 4 make up the count
    // of 3.
    const PlaceMediaMap map{{1, &one}, {3, &three}};
    EXPECT_EQ(LoadAllPlaceMedia(places, &map, &list), 3);
    EXPECT_EQ(one.childCount, 2);
    // The child with the higher position comes first: medium 2 has 5, medium 1 has 1.
    EXPECT_EQ((*one.children)[0]->EntryId(), 2);
    EXPECT_EQ(static_cast<CMedia*>((*one.children)[0])->status, 2);
    EXPECT_EQ(three.childCount, 1);
    EXPECT_EQ(one.position, 3);

    ASSERT_TRUE(LoadPlaceMedia(places, &one));
    // A second load replaces the children instead of adding to them, so the count stays 2 and does
    // not become 4.
    ASSERT_TRUE(LoadPlaceMedia(places, &one));
    EXPECT_EQ(one.childCount, 2);
    EXPECT_EQ(one.children->size(), 2u);

    // Media of an event without a place get this one; those with a place keep theirs.
    auto* events = static_cast<CEventTable*>(db.GetTable("Tbl_Event", FALSE));
    Run("insert into Tbl_Event(id,name) values(1,'Trip');");
    for (const int media : {1, 5})
        ASSERT_TRUE(AddMediaToEvent(events, 1, media));
    // The first number is the place, the second the event. Medium 1 already has place 1 and medium
    // 5 has 0, so only medium 5 changes.
    ASSERT_TRUE(AssignPlaceToTagMedia(places, 3, 1));
    EXPECT_EQ(Mmdb("select group_concat(media_id||':'||place_id) from Tbl_Media where media_id in (1,5);"),
              "1:1,5:3");

    // Deleting a place frees its media.
    ASSERT_TRUE(places->Delete(1));
    // Media 1 and 2 fall back to 0 while the others keep their places. The inner select fixes the
    // order in which group_concat sees the rows.
    EXPECT_EQ(Mmdb("select group_concat(place_id) from (select place_id from Tbl_Media order by media_id);"),
              "0,0,2,3,3");
}

TEST_F(PlaceTableTest, LocalPlaceIntoTheCloudLibrary) {
    ASSERT_TRUE(db.OpenWebDatabase());
    auto* web = static_cast<CWebPlaceTable*>(db.GetTable("Tbl_Place", TRUE));
    ASSERT_NE(web, nullptr);
    const std::int64_t lake = Insert("Lake", 8.5, 47.25, 12);
    const std::int64_t hill = Insert("Hill", 9.0, 46.0);
    // On the cloud connection, main is the webdb file. Position 6 is why Lake lands on 7 below,
    // and the coordinates are those of Hill under another name.
    db.GetConnection(TRUE)->Execute(
        "insert into main.Tbl_Place(id,name,position,longitude,latitude) values(30,'Same spot',6,9.0,46.0);");
    // The id goes in as the local one and comes back as the cloud one.
    std::int64_t id = lake;
    ASSERT_TRUE(ImportLocalPlace(web, &id));
    EXPECT_EQ(Sqlite(folder.File("webdb"),
                     "select id,name,position,longitude,latitude,zoomlevel,status from "
                     "Tbl_Place where id=" +
                         std::to_string(id) + ";"),
              std::to_string(id) + "|Lake|7|8.5|47.25|12|0");
    // A cloud place at the same coordinates is reused even though its name differs, so Hill maps
    // to 30.
    id = hill;
    ASSERT_TRUE(ImportLocalPlace(web, &id));
    EXPECT_EQ(id, 30);
    // An unknown local id fails and must leave the caller's variable unchanged.
    id = 99;
    EXPECT_FALSE(ImportLocalPlace(web, &id));
    EXPECT_EQ(id, 99);
}

}  // namespace
