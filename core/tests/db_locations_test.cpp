/*
 * Runs the location table against a real library in a temporary folder: saving, looking up by name
 * or by coordinates, listing and searching. Rows go in through the library's connection, and saved
 * rows are read back from the mmdb file by the Sqlite helper. Two tables feed the lookups, lists
 * and searches, and in each of them Tbl_Place comes before Tbl_Location.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/db/LocationTable.h"
#include "core/db/MediaDb.h"
#include "core/tests/db_test_util.h"

namespace {

using dbtest::Sqlite;

// Reduces a list to its names in order, so one comparison checks both content and sorting.
std::vector<std::string> Names(const CTagTable::NodeList& list) {
    std::vector<std::string> names;
    for (const auto& node : list)
        names.push_back(node->name ? node->name : "<null>");
    return names;
}

class LocationTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db.Open(folder.Path().c_str()));
        // The cast is unchecked: the name given here must belong to a CLocationTable.
        locations = static_cast<CLocationTable*>(db.GetTable("Tbl_Location", FALSE));
        ASSERT_NE(locations, nullptr);
    }
    std::string Mmdb(const std::string& sql) { return Sqlite(folder.File("mmdb"), sql); }
    void Run(const std::string& sql) { db.GetConnection(FALSE)->Execute(sql.c_str()); }

    // Members are destroyed in reverse order, so db goes before the folder that holds its files.
    dbtest::TempFolder folder;
    MediaDb db;
    CLocationTable* locations = nullptr;
};

TEST_F(LocationTableTest, SavedAndSavedAgain) {
    struct Case {
        const char* name;
        double longitude, latitude;
        int accuracy, status;
        // 1 for a new row or one that turns from hidden to shown, 0 for other updates; a null
        // record gives -1.
        int result;
        const char* row;  // loc_id|loc_name|longitude|latitude|accuracy|status
    };
    // The cases build on each other. The first four meet in row 1 because the name is the same,
    // even though the coordinates change. The last has no name and gets one from its coordinates:
    // 37.4419 and -122.1419 become 37.442N and 122.142W.
    const Case cases[] = {
        {"Station Road", 8.5, 47.25, 6, 0x8000, 1, "1|Station Road|8.5|47.25|6|32768"},
        // Numeric columns keep 47.0 as the integer 47.
        {"Station Road", 8.25, 47.0, 8, 0x8000, 0, "1|Station Road|8.25|47|8|32768"},  // still hidden
        {"Station Road", 8.25, 47.0, 8, 0, 1, "1|Station Road|8.25|47|8|0"},           // now shown
        {"Station Road", 8.25, 47.0, 9, 0, 0, "1|Station Road|8.25|47|9|0"},
        {"", -122.1419, 37.4419, 1, 0, 1, "2|37.442N, 122.142W|-122.1419|37.4419|1|0"},
    };
    for (const Case& c : cases) {
        LocationInfo info;
        info.name = c.name;
        info.longitude = c.longitude;
        info.latitude = c.latitude;
        info.accuracy = c.accuracy;
        info.status = c.status;
        EXPECT_EQ(locations->SaveLocation(&info), c.result) << c.row;
        // The expected id is the first character of the row text, which works for ids of one
        // digit.
        const std::string id = std::string(c.row).substr(0, 1);
        EXPECT_EQ(std::to_string(info.locId), id);
        EXPECT_EQ(Mmdb("select * from Tbl_Location where loc_id=" + id + ";"), c.row);
        if (!*c.name) {
            EXPECT_EQ(info.name, "37.442N, 122.142W");  // the record holds the name it got
        }
    }
    EXPECT_EQ(locations->SaveLocation(nullptr), -1);
}

TEST_F(LocationTableTest, LookupsPreferPlaces) {
    Run("insert into Tbl_Place(name,longitude,latitude) values('Harbour',1.5,2.5),('Half',3.0,NULL);");
    Run("insert into Tbl_Location(loc_name,longitude,latitude) values('Harbour',9,9),('Half',4.0,5.0),"
        "('Quay',6.125,7.0),('Pier',1.5,2.5);");
    struct Case {
        const char* name;
        BOOL found;
        double longitude, latitude;
    };
    const Case cases[] = {
        {"Harbour", TRUE, 1.5, 2.5},
        {"Half", FALSE, 3.0, 360.0},  // the place's missing latitude wins over the location's
        {"Quay", TRUE, 6.125, 7.0},
        {"None", FALSE, -1.0, -1.0},
    };
    for (const Case& c : cases) {
        // -1.0 shows whether the outputs were written. An unknown name leaves them alone, while
        // the place with half its coordinates writes 3.0 and 360.0 and still returns FALSE.
        double longitude = -1.0, latitude = -1.0;
        EXPECT_EQ(locations->FindCoordinatesByName(c.name, &longitude, &latitude), c.found) << c.name;
        EXPECT_EQ(longitude, c.longitude) << c.name;
        EXPECT_EQ(latitude, c.latitude) << c.name;
    }
    std::string name = "stale";
    // A longitude off by 0.0000004 still matches, one off by 0.001 further down does not. Pier has
    // the same coordinates, but the place wins.
    ASSERT_TRUE(locations->FindNameByCoordinates(1.5000004, 2.5, name));
    EXPECT_EQ(name, "Harbour");
    ASSERT_TRUE(locations->FindNameByCoordinates(6.125, 7.0, name));
    EXPECT_EQ(name, "Quay");
    EXPECT_FALSE(locations->FindNameByCoordinates(6.126, 7.0, name));
    // A miss clears the name, so the caller does not keep "Quay" from the lookup before.
    EXPECT_EQ(name, "");
    EXPECT_FALSE(locations->FindCoordinatesByName(nullptr, nullptr, nullptr));
}

TEST_F(LocationTableTest, ListShowsVisiblePlacesThenLocations) {
    // Places come by falling position. The one with status 32768 (0x8000) is hidden, and those
    // with a latitude of 91 or a missing coordinate are left out.
    Run("insert into Tbl_Place(id,name,position,longitude,latitude,status) values(1,'Low',1,1,1,0),"
        "(2,'High',9,2,2,0),(3,'Hidden',5,3,3,32768),(4,'North of the pole',4,4,91,0),(5,'No "
        "longitude',3,NULL,5,0),"
        "(6,'No latitude',2,6,NULL,0);");
    // Locations come by falling accuracy: 8, 5, 2. Their coordinates are not checked, so latitude
    // 91 and the NULL pair are listed; the hidden one is dropped despite its accuracy of 9.
    Run("insert into Tbl_Location(loc_id,loc_name,longitude,latitude,accuracy,status) "
        "values(1,'Rough',1,1,2,0),"
        "(2,'Exact',2,91,8,0),(3,'First hit',3,3,9,32768),(4,'Unknown',NULL,NULL,5,0);");
    CTagTable::NodeList list;
    ASSERT_TRUE(locations->LoadAllLocations(&list));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"High", "Low", "Exact", "Unknown", "Rough"}));
    // The stored status is 0; the 16 is put on the node to mark it as coming from Tbl_Place.
    EXPECT_EQ(list[0]->status, 16);
    EXPECT_EQ(list[2]->status, 0);
    EXPECT_EQ(list[3]->longitude, 360.0);
    for (const auto& node : list) {
        EXPECT_TRUE(node->shown);
        EXPECT_EQ(node->children, nullptr);
    }
    EXPECT_FALSE(locations->LoadAllLocations(nullptr));
}

TEST_F(LocationTableTest, SearchFillsTenWithPlacesFirst) {
    // Twelve matches, two more than a search returns.
    for (int i = 0; i < 12; ++i)
        Run("insert into Tbl_Place(name,position,longitude,latitude) values('Park " + std::to_string(i) +
            "'," + std::to_string(i) + ",1,1);");
    for (int i = 0; i < 3; ++i)
        Run("insert into Tbl_Place(name,position) values('Mill " + std::to_string(i) + "'," +
            std::to_string(i) + ");");
    // With the three Mill places this makes twelve matches. The places take three of the ten slots
    // and the seven most accurate locations the rest, so Mill road 1 and 0 drop out.
    for (int i = 0; i < 9; ++i)
        Run("insert into Tbl_Location(loc_name,accuracy) values('Mill road " + std::to_string(i) + "'," +
            std::to_string(i) + ");");
    // The lower-case text finds "Park": the search ignores letter case.
    const auto parks = locations->SearchLocations("park");
    ASSERT_EQ(parks.size(), 10u);
    EXPECT_STREQ(parks[0]->name, "Park 0");  // by position, lowest first
    EXPECT_EQ(parks[0]->status, 16);
    const auto mills = locations->SearchLocations("Mill");
    ASSERT_FALSE(mills.empty());
    EXPECT_EQ(Names(mills), (std::vector<std::string>{"Mill 0", "Mill 1", "Mill 2", "Mill road 8",
                                                      "Mill road 7", "Mill road 6", "Mill road 5",
                                                      "Mill road 4", "Mill road 3", "Mill road 2"}));
    EXPECT_EQ(mills[0]->longitude, 360.0);
    EXPECT_TRUE(locations->SearchLocations("nothing").empty());
    EXPECT_TRUE(locations->SearchLocations(nullptr).empty());
}

TEST_F(LocationTableTest, SearchTextIsLiteral) {
    // Each text has a decoy that a wildcard would let in: "500 m" for 50%, "axb" for a_b, "1000"
    // for 0%. "Gate 21" would match if the # of "#1" were taken as the escape character.
    Run("insert into Tbl_Place(name) values('50% off'),('500 m'),('a_b'),('axb');");
    Run("insert into Tbl_Location(loc_name) values('Gate #1'),('Gate 21'),('100%'),('1000');");
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"50%", {"50% off"}}, {"a_b", {"a_b"}}, {"#1", {"Gate #1"}}, {"0%", {"50% off", "100%"}}};
    for (const Case& c : cases) {
        const auto found = locations->SearchLocations(c.text);
        ASSERT_FALSE(found.empty()) << c.text;
        EXPECT_EQ(Names(found), c.names) << c.text;
    }
}

}  // namespace
