// A long import transaction that SQLite rolls back by itself (a full disk in the middle of a statement) must
// not be mistaken for one still open: the rest of the batch fails and its owner learns that nothing was kept.
// The full disk is made with a page limit on thumbdb, where the thumbnails go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "core/tests/db_test_util.h"

namespace {

using dbtest::PhotoFixture;
using dbtest::Sqlite;

class LostTransaction : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db.Open(folder.Path().c_str()));
        media = static_cast<CMediaTable*>(db.GetTable("Tbl_Media", FALSE));
        ASSERT_NE(media, nullptr);
        connection = db.GetConnection(FALSE);
    }
    std::int64_t Insert(const std::string& path, unsigned seed, size_t largeSize) {
        PhotoFixture photo(path, seed, largeSize, 100);
        return media->InsertMedia(&photo.record, photo.thumbnails);
    }
    // Begins the import batch, inserts two media, then fills thumbdb so that the next thumbnail insert
    // fails with SQLITE_FULL and SQLite rolls the whole transaction back.
    void ImportUntilTheDiskIsFull() {
        ASSERT_TRUE(db.BeginTransaction(nullptr, FALSE));
        ASSERT_EQ(Insert("/batch/a.jpg", 1, 1000), 1);
        ASSERT_EQ(Insert("/batch/b.jpg", 2, 1000), 2);
        const int pages = connection->QueryInt("PRAGMA thumbdb.page_count;");
        connection->QueryInt(("PRAGMA thumbdb.max_page_count=" + std::to_string(pages + 2) + ";").c_str());
        EXPECT_EQ(Insert("/batch/huge.jpg", 3, 200000), 0);
        // SQLite ended the transaction; the connection's own flag still says it is open.
        ASSERT_NE(sqlite3_get_autocommit(connection->Handle()), 0);
        ASSERT_TRUE(connection->m_bInTransaction);
    }

    dbtest::TempFolder folder;
    MediaDb db;
    CMediaTable* media = nullptr;
    CppSQLite3DB* connection = nullptr;
};

TEST_F(LostTransaction, TheRestOfTheBatchFailsAndNothingOfItIsKept) {
    ImportUntilTheDiskIsFull();
    // Small files that would fit: without the outer transaction each would be committed on its own and hand
    // out the media ids the batch gave a.jpg and b.jpg before.
    EXPECT_EQ(Insert("/batch/c.jpg", 4, 200), 0);
    EXPECT_EQ(Insert("/batch/d.jpg", 5, 200), 0);
    EXPECT_FALSE(db.BeginTransaction(nullptr, FALSE));  // not a nested no-op either
    // The owner rolls back the batch: nothing of it is in the files.
    EXPECT_TRUE(db.EndTransaction(nullptr, TRUE, FALSE));
    EXPECT_FALSE(connection->m_bInTransaction);
    EXPECT_EQ(Sqlite(folder.File("mmdb"), "select count(*) from Tbl_Media;"), "0");
    EXPECT_EQ(Sqlite(folder.File("mmdb"), "select count(*) from Tbl_Attrib;"), "0");
    EXPECT_EQ(Sqlite(folder.File("thumbdb"), "select count(*) from Tbl_Thumb;"), "0");
    // The library works again once the batch is over.
    connection->QueryInt("PRAGMA thumbdb.max_page_count=1073741823;");
    EXPECT_EQ(Insert("/later/e.jpg", 6, 1000), 1);
    EXPECT_EQ(Sqlite(folder.File("mmdb"), "select count(*) from Tbl_Media;"), "1");
}

TEST_F(LostTransaction, ACommitOfTheLostBatchReportsFailure) {
    ImportUntilTheDiskIsFull();
    EXPECT_EQ(Insert("/batch/c.jpg", 4, 200), 0);
    EXPECT_FALSE(db.EndTransaction(nullptr, FALSE, FALSE));
    EXPECT_FALSE(connection->m_bInTransaction);
    EXPECT_EQ(Sqlite(folder.File("mmdb"), "select count(*) from Tbl_Media;"), "0");
}

}  // namespace
