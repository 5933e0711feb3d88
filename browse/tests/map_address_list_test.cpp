// The address list of the map page's search: its records, the first one hidden, incomplete ones left out,
// and the rows it leaves in Tbl_Location, read back with the sqlite3 tool.
#include <gtest/gtest.h>

#include "browse/model/AddressList.h"
#include "browse/tests/browse_test_util.h"

namespace {

struct ParseCase {
    const char* text;
    std::vector<std::string> names;
    std::vector<int> accuracies;
};

TEST(AddressList, RecordsEndAtTheirSeparatorsOrTheTextsEnd) {
    const ParseCase cases[] = {
        {"Paris;;2.3522;;48.8566;;9;;Paris, France;;2.35;;48.85;;7;;", {"Paris", "Paris, France"}, {9, 7}},
        {"Paris;;2.3522;;48.8566;;9;;Paris, France;;2.35;;48.85;;7", {"Paris", "Paris, France"}, {9, 7}},
        {"Paris;;2.3522;;48.8566", {}, {}},            // ends right after the latitude
        {"Paris;;2.3522;;48.8566;;", {"Paris"}, {0}},  // an empty accuracy at the end
        {"A;;1;;2;;3;;B;;4;;5", {"A"}, {3}},           // the second lacks its accuracy separator
        {"", {}, {}},
        {";;;;;;;;", {""}, {0}},
        {"x;;1e1;;-2.5;;99999999999", {"x"}, {2147483647}},
    };
    for (const ParseCase& c : cases) {
        const std::vector<LocationInfo> records = ParseAddressList(c.text);
        std::vector<std::string> names;
        std::vector<int> accuracies;
        for (const LocationInfo& r : records) {
            names.push_back(r.name);
            accuracies.push_back(r.accuracy);
        }
        EXPECT_EQ(names, c.names) << c.text;
        EXPECT_EQ(accuracies, c.accuracies) << c.text;
        for (std::size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(records[i].status, i == 0 ? LocationInfo::kHidden : 0) << c.text;
    }
    const auto records = ParseAddressList("x;;1e1;;-2.5;;3");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_DOUBLE_EQ(records[0].longitude, 10.0);
    EXPECT_DOUBLE_EQ(records[0].latitude, -2.5);
}

class AddressListLibrary : public browsetest::ModelLibrary {};

TEST_F(AddressListLibrary, TwoRecordsBecomeAHiddenAndAVisibleLocation) {
    auto* table = dynamic_cast<CLocationTable*>(db.GetTable("Tbl_Location", FALSE));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(
        StoreAddressList("Big Ben;;-0.124625;;51.500729;;8;;Big Ben, London;;-0.1246;;51.5007;;6;;", table),
        2);
    EXPECT_EQ(Sql("select loc_name, printf('%.6f', longitude), printf('%.6f', latitude), accuracy, status "
                  "from Tbl_Location order by loc_id;"),
              "Big Ben|-0.124625|51.500729|8|32768\nBig Ben, London|-0.124600|51.500700|6|0\n");
    // A text that ends right after its first latitude stores nothing.
    EXPECT_EQ(StoreAddressList("Nowhere;;1;;2", table), 0);
    EXPECT_EQ(Sql("select count(*) from Tbl_Location;"), "2\n");
    EXPECT_EQ(StoreAddressList("x;;1;;2;;3", nullptr), -1);
}

}  // namespace
