// Super-journal files left by a process killed while committing to mmdb and thumbdb together: opening the
// library removes them, unless another connection is at work on the library and may still need its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/db/MediaDb.h"
#include "core/tests/db_test_util.h"

namespace {

namespace fs = std::filesystem;

void Touch(const std::string& path) {
    std::ofstream(path) << "stale";
}

TEST(SuperJournals, OpeningTheLibraryRemovesTheStaleOnes) {
    dbtest::TempFolder folder;
    {
        MediaDb db;
        ASSERT_TRUE(db.Open(folder.Path().c_str()));
    }
    for (const char* name : {"mmdb-mj0A1B2C3D", "mmdb-mj77777777", "other-mj12345678", "mmdbx-mj1"})
        Touch(folder.File(name));
    MediaDb db;
    ASSERT_TRUE(db.Open(folder.Path().c_str()));
    EXPECT_FALSE(fs::exists(folder.File("mmdb-mj0A1B2C3D")));
    EXPECT_FALSE(fs::exists(folder.File("mmdb-mj77777777")));
    // Files of other databases stay.
    EXPECT_TRUE(fs::exists(folder.File("other-mj12345678")));
    EXPECT_TRUE(fs::exists(folder.File("mmdbx-mj1")));
    EXPECT_EQ(dbtest::Sqlite(folder.File("mmdb"), "pragma integrity_check;"), "ok");

    // The cloud library's own, made while it commits to webdb and mmdb together.
    Touch(folder.File("webdb-mj0F0F0F0F"));
    ASSERT_TRUE(db.OpenWebDatabase());
    EXPECT_FALSE(fs::exists(folder.File("webdb-mj0F0F0F0F")));
    db.CloseWebDatabase();
}

TEST(SuperJournals, AnotherWriterKeepsThem) {
    dbtest::TempFolder folder;
    {
        MediaDb db;
        ASSERT_TRUE(db.Open(folder.Path().c_str()));
    }
    Touch(folder.File("mmdb-mj0A1B2C3D"));
    // Another connection (a second program, a worker) is writing: its commit may be the file's owner.
    CppSQLite3DB other;
    other.Open(folder.File("mmdb").c_str());
    other.Execute("begin immediate transaction; create table Busy(x);");
    MediaDb db;
    ASSERT_TRUE(db.Open(folder.Path().c_str()));
    EXPECT_TRUE(fs::exists(folder.File("mmdb-mj0A1B2C3D")));
    EXPECT_FALSE(db.GetConnection(FALSE)->m_bInTransaction);
    other.Execute("rollback;");
    db.Close();
    ASSERT_TRUE(db.Open(folder.Path().c_str()));
    EXPECT_FALSE(fs::exists(folder.File("mmdb-mj0A1B2C3D")));
}

}  // namespace
