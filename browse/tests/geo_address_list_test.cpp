// Which stored answers of the address search the geotag window adds to its location list: the records after
// the first that are new to the lists (a new row, or a hidden one shown again), with their row ids; read back
// with the sqlite3 tool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/model/AddressList.h"
#include "browse/tests/browse_test_util.h"

namespace {

class GeoAddressStore : public browsetest::ModelLibrary {
  protected:
    std::vector<LocationInfo> Store(const char* text) {
        std::vector<LocationInfo> listed;
        StoreAddressList(text, dynamic_cast<CLocationTable*>(db.GetTable("Tbl_Location", FALSE)), &listed);
        return listed;
    }
};

TEST_F(GeoAddressStore, OnlyLaterRecordsNewToTheListsAreListed) {
    const auto listed = Store(
        "Eiffel;;2.294500;;48.858400;;9;;Tour Eiffel, Paris;;2.294500;;48.858400;;9;;"
        "Eiffel, Wisconsin;;-90.1;;44.2;;3;;");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, "Tour Eiffel, Paris");
    EXPECT_EQ(listed[1].name, "Eiffel, Wisconsin");
    EXPECT_DOUBLE_EQ(listed[1].longitude, -90.1);
    EXPECT_DOUBLE_EQ(listed[1].latitude, 44.2);
    EXPECT_EQ(Sql("select loc_id from Tbl_Location where status=0 order by loc_id;"),
              std::to_string(listed[0].locId) + "\n" + std::to_string(listed[1].locId) + "\n");

    // The same answers again are not new; a hidden location that comes back as a later record is shown.
    EXPECT_TRUE(Store("Tour;;1;;2;;0;;Tour Eiffel, Paris;;2.2945;;48.8584;;9;;").empty());
    const auto again = Store("x;;0;;0;;0;;Eiffel;;2.2945;;48.8584;;9;;");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].name, "Eiffel");
    EXPECT_EQ(Sql("select status from Tbl_Location where loc_name='Eiffel';"), "0\n");
    // The first record is never listed, even when it is new.
    EXPECT_TRUE(Store("Brand new;;5;;6;;1;;").empty());
    EXPECT_EQ(Sql("select status from Tbl_Location where loc_name='Brand new';"), "32768\n");
}

}  // namespace
