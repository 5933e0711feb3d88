// A long import transaction that SQLite rolls back by itself (a full disk in the middle of a statement) must
// not be mistaken for one still open: the rest of the batch fails and its owner learns that nothing was kept.
// The full disk is made with a page limit on thumbdb, where the thumbnails go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/db/EventTable.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "core/db/WebMediaTable.h"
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

// The cloud library's batch (an upload job) meets the same full disk in webdb: the rows, tags and links that
// follow must not be committed one by one with ids the lost batch had handed out already.
class LostCloudTransaction : public LostTransaction {
  protected:
    void SetUp() override {
        LostTransaction::SetUp();
        ASSERT_TRUE(db.OpenWebDatabase());
        web = static_cast<CWebMediaTable*>(db.GetTable("Tbl_Media", TRUE));
        events = dynamic_cast<CEventTable*>(db.GetTable("Tbl_Event", TRUE));
        ASSERT_NE(web, nullptr);
        ASSERT_NE(events, nullptr);
        cloud = db.GetConnection(TRUE);
    }
    void TearDown() override { db.CloseWebDatabase(); }
    bool InsertWeb(int n) {
        WebMediaInfo info;
        info.key = "u/" + std::to_string(n) + std::string(60, 'k');
        info.title = std::string(190, 't') + std::to_string(n);
        return web->InsertMedia(&info) != FALSE;
    }
    std::string Webdb(const std::string& sql) { return Sqlite(folder.File("webdb"), sql); }

    CWebMediaTable* web = nullptr;
    CEventTable* events = nullptr;
    CppSQLite3DB* cloud = nullptr;
};

TEST_F(LostCloudTransaction, NothingOfTheBatchIsCommittedAfterTheDiskWasFull) {
    ASSERT_TRUE(db.BeginTransaction(nullptr, TRUE));
    EventInfo tag;
    tag.name = "trip";
    ASSERT_TRUE(InsertEventByName(&tag, events));
    ASSERT_TRUE(InsertWeb(0));
    ASSERT_TRUE(AddMediaToEvent(events, tag.id, 1));
    const int pages = cloud->QueryInt("PRAGMA main.page_count;");
    cloud->QueryInt(("PRAGMA main.max_page_count=" + std::to_string(pages + 1) + ";").c_str());
    int n = 1;
    while (n < 1000 && InsertWeb(n))
        ++n;
    ASSERT_LT(n, 1000) << "the page limit was never reached";
    ASSERT_TRUE(TransactionLost(cloud));
    // Every write that follows fails: rows, tags and links.
    EXPECT_FALSE(InsertWeb(5000));
    EventInfo later;
    later.name = "later";
    EXPECT_FALSE(InsertEventByName(&later, events));
    EXPECT_FALSE(AddMediaToEvent(events, tag.id, 1));
    EXPECT_FALSE(db.EndTransaction(nullptr, FALSE, TRUE));
    EXPECT_EQ(Webdb("select count(*) from Tbl_Media;"), "0");
    EXPECT_EQ(Webdb("select count(*) from Tbl_Event;"), "0");
    EXPECT_EQ(Webdb("select count(*) from Tbl_EventMedia;"), "0");
    // Once the owner has ended the batch the library takes writes again.
    EXPECT_TRUE(InsertWeb(6000));
    EXPECT_EQ(Webdb("select count(*) from Tbl_Media;"), "1");
}

}  // namespace
