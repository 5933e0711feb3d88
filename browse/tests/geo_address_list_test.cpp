// The address search's answer as the map panes read and store it: the records of the text (a table of
// texts), and the rows they leave in Tbl_Location, read back with the sqlite3 tool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/geo/AddressList.h"
#include "browse/tests/browse_test_util.h"

namespace {

std::string Lines(const std::vector<AddressRecord>& records) {
    std::string text;
    for (const AddressRecord& r : records)
        text += r.name + "|" + std::to_string(r.longitude) + "|" + std::to_string(r.latitude) + "|" +
                std::to_string(r.accuracy) + "\n";
    return text;
}

TEST(GeoAddressList, RecordsOfTheText) {
    struct Case {
        const char* text;
        const char* records;
    };
    const Case cases[] = {
        {"", ""},
        {"Paris;;2.294500;;48.858400;;7;;", "Paris|2.294500|48.858400|7\n"},
        // The last accuracy may end at the end of the text.
        {"a;;1.5;;-2.25;;3;;b;;-0.1246;;51.5007;;12", "a|1.500000|-2.250000|3\nb|-0.124600|51.500700|12\n"},
        // A record that stops before its accuracy field is left out, and so is everything after it.
        {"a;;1;;2", ""},
        {"a;;1;;2;;", "a|1.000000|2.000000|0\n"},
        {"a;;1;;2;;4;;b;;5", "a|1.000000|2.000000|4\n"},
        {"a;;1", ""},
        // Fields read as atof and atoi read them: blanks, signs, the longest number prefix, else 0.
        {" x ;; +3.5e1abc;;  -7;;  -9z;;", " x |35.000000|-7.000000|-9\n"},
        {"n;;east;;;;;;", "n|0.000000|0.000000|0\n"},
        {"n;;1;;2;;99999999999;;", "n|1.000000|2.000000|2147483647\n"},
        // Names are whole, whatever their length or characters.
        {"Zürich, Schweiz;;8.54;;47.37;;5;;", "Zürich, Schweiz|8.540000|47.370000|5\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lines(ParseAddressList(c.text)), c.records) << c.text;
}

TEST(GeoAddressList, LongNamesAreNotCut) {
    const std::string name(2000, 'n');
    const auto records = ParseAddressList(name + ";;1;;2;;3;;");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, name);
}

class GeoAddressStore : public browsetest::ModelLibrary {};

TEST_F(GeoAddressStore, FirstRecordIsStoredHiddenAndOnlyNewVisibleOnesAreListed) {
    const auto listed =
        StoreAddressList(db,
                         "Eiffel;;2.294500;;48.858400;;9;;Tour Eiffel, Paris;;2.294500;;48.858400;;9;;"
                         "Eiffel, Wisconsin;;-90.1;;44.2;;3;;");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, "Tour Eiffel, Paris");
    EXPECT_EQ(listed[1].name, "Eiffel, Wisconsin");
    EXPECT_GT(listed[0].locId, 0);
    EXPECT_NE(listed[0].locId, listed[1].locId);
    EXPECT_DOUBLE_EQ(listed[1].longitude, -90.1);
    EXPECT_DOUBLE_EQ(listed[1].latitude, 44.2);
    EXPECT_EQ(Sql("select loc_name,longitude,latitude,accuracy,status from Tbl_Location order by loc_id;"),
              "Eiffel|2.2945|48.8584|9|32768\n"
              "Tour Eiffel, Paris|2.2945|48.8584|9|0\n"
              "Eiffel, Wisconsin|-90.1|44.2|3|0\n");
    EXPECT_EQ(Sql("select loc_id from Tbl_Location where loc_name='Eiffel, Wisconsin';"),
              std::to_string(listed[1].locId) + "\n");

    // The same answer again lists nothing new; a hidden location that comes back as a result is listed.
    EXPECT_TRUE(StoreAddressList(db, "Tour;;1;;2;;0;;Tour Eiffel, Paris;;2.2945;;48.8584;;9;;").empty());
    const auto again = StoreAddressList(db, "x;;0;;0;;0;;Eiffel;;2.2945;;48.8584;;9;;");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].name, "Eiffel");
    EXPECT_EQ(Sql("select status from Tbl_Location where loc_name='Eiffel';"), "0\n");
}

TEST_F(GeoAddressStore, AnIncompleteFirstRecordStoresNothing) {
    EXPECT_TRUE(StoreAddressList(db, "Paris;;2.2945;;48.8584").empty());
    EXPECT_EQ(Sql("select count(*) from Tbl_Location;"), "0\n");
}

}  // namespace
