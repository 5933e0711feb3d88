/*
 * Drives the cloud half of MediaDb: a connection on webdb with the local mmdb attached, and a
 * thumbnail cache in webthumbdb. In GetConnection, GetTable and BeginTransaction the last argument
 * picks the side, TRUE for cloud and FALSE for local, and the tests check that both sides hand out
 * separate objects. Cloud tables can be had only between OpenWebDatabase and CloseWebDatabase. The
 * Sqlite helper looks at the files from outside the tested connections, so it shows what was
 * really committed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/db/CloudWorkerConnection.h"
#include "core/db/DateTable.h"
#include "core/db/MediaDb.h"
#include "core/db/WebThumbTable.h"
#include "core/tests/db_test_util.h"

namespace {

using dbtest::Sqlite;

std::string Fixture(const std::string& name) {
    std::string text = dbtest::ReadFile(std::string(VISTRELLE_TEST_DIR) + "/fixtures/" + name);
    // The helper's output carries no final newline, so the fixture's are cut off before the texts
    // are compared.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

class CloudLibraryTest : public ::testing::Test {
  protected:
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs on a
    // library that did not open.
    void SetUp() override { ASSERT_TRUE(db.Open(folder.Path().c_str())); }
    dbtest::TempFolder folder;
    MediaDb db;
};

TEST_F(CloudLibraryTest, OpeningMakesTheCloudMediaTableWithMmdbAttached) {
    ASSERT_TRUE(db.OpenWebDatabase());
    EXPECT_EQ(Sqlite(folder.File("webdb"), ".schema"), Fixture("library_webdb.schema"));
    CppSQLite3DB* web = db.GetConnection(TRUE);
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->QueryInt("PRAGMA cache_size;"), 8000);
    // Unqualified names reach webdb's own tables first, then mmdb's.
    EXPECT_EQ(web->QueryInt("select count(*) from pragma_table_info('Tbl_Media') where name='key';"), 1);
    EXPECT_EQ(web->QueryInt("select count(*) from Tbl_Path;"), 0);
    ASSERT_NE(db.GetTable("Tbl_Media", TRUE), nullptr);
    // The same table name gives two objects, one for each side; mixing up the flag would reach the
    // other library without any error.
    EXPECT_NE(db.GetTable("Tbl_Media", TRUE), db.GetTable("Tbl_Media", FALSE));
    EXPECT_NE(db.GetDateTable(TRUE), nullptr);
    EXPECT_TRUE(db.CloseWebDatabase());
    EXPECT_EQ(db.GetTable("Tbl_Media", TRUE), nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder.File("webthumbdb")));
    EXPECT_TRUE(std::filesystem::exists(folder.File("webdb")));  // the copy stays for the next opening
}

// Making a cloud table locks webdb only, not the attached mmdb: the local connection may hold mmdb's write
// lock through a long import on the same thread, which no busy wait would ever see end.
TEST_F(CloudLibraryTest, CloudTablesAreMadeWhileTheLocalLibraryIsInATransaction) {
    ASSERT_TRUE(db.OpenWebDatabase());
    // Keeps a regression short: a statement that did need mmdb's lock would give up after 100 ms.
    db.GetConnection(TRUE)->SetBusyTimeout(100);
    ASSERT_TRUE(db.BeginTransaction(nullptr, FALSE));
    // From this insert until EndTransaction the local connection holds mmdb's write lock, which is
    // the state the two GetTable calls below must cope with.
    db.GetConnection(FALSE)->Execute("insert into Tbl_Path(path_name) values('/importing');");
    EXPECT_NE(db.GetTable("Tbl_Event", TRUE), nullptr);
    EXPECT_NE(db.GetTable("Tbl_Place", TRUE), nullptr);
    EXPECT_TRUE(db.EndTransaction(nullptr, FALSE, FALSE));
    // Four tables: Tbl_Media from the opening, Tbl_EventMedia and Tbl_Event from the first
    // request, Tbl_Place from the second.
    EXPECT_EQ(Sqlite(folder.File("webdb"), "select count(*) from sqlite_master where type='table';"), "4");
}

TEST_F(CloudLibraryTest, CloudTagTablesLiveInWebdb) {
    EXPECT_EQ(db.GetTable("Tbl_Event", TRUE), nullptr);  // closed
    ASSERT_TRUE(db.OpenWebDatabase());
    CTable* events = db.GetTable("Tbl_Event", TRUE);
    ASSERT_NE(events, nullptr);
    EXPECT_NE(events, db.GetTable("Tbl_Event", FALSE));
    ASSERT_NE(db.GetTable("Tbl_Place", TRUE), nullptr);
    // Indexes that SQLite makes by itself have a null sql and are left out. Rowid order gives the
    // order of creation, which the fixture text follows.
    EXPECT_EQ(Sqlite(folder.File("webdb"),
                     "select sql||';' from sqlite_master where sql is not null and tbl_name in "
                     "('Tbl_EventMedia','Tbl_Event') order by "
                     "rowid;"),
              Fixture("library_event.schema"));
    EXPECT_EQ(Sqlite(folder.File("webdb"), "select sql||';' from sqlite_master where tbl_name='Tbl_Place';"),
              Fixture("library_place.schema"));
}

TEST_F(CloudLibraryTest, OpeningTwiceKeepsTheFirstThumbnailCache) {
    ASSERT_TRUE(db.OpenWebDatabase());
    CWebThumbTable* thumbs = db.GetWebThumbTable();
    ASSERT_NE(thumbs, nullptr);
    EXPECT_EQ(Sqlite(folder.File("webthumbdb"), ".schema"), Fixture("library_webthumbdb.schema"));
    // A marker row: if the second opening rebuilt the cache, the count at the end would be 0 and
    // not 1.
    thumbs->GetConnection()->Execute("insert into Tbl_WebThumb values(1,'x');");
    ASSERT_TRUE(db.OpenWebDatabase());
    EXPECT_EQ(db.GetWebThumbTable(), thumbs);
    EXPECT_EQ(thumbs->Count(), 1);
}

TEST_F(CloudLibraryTest, ThumbnailCacheStartsEmptyEachTime) {
    ASSERT_TRUE(db.OpenWebDatabase());
    ASSERT_NE(db.GetWebThumbTable(), nullptr);
    db.GetWebThumbTable()->GetConnection()->Execute("insert into Tbl_WebThumb values(1,'x');");
    ASSERT_TRUE(db.CloseWebDatabase());
    EXPECT_EQ(db.GetWebThumbTable(), nullptr);
    // A cache file left behind (a crash) is dropped too.
    Sqlite(folder.File("webthumbdb"),
           "create table Tbl_WebThumb(media_id integer not null,thumbnail blob); "
           "insert into Tbl_WebThumb values(2,'y');");
    ASSERT_TRUE(db.OpenWebDatabase());
    ASSERT_NE(db.GetWebThumbTable(), nullptr);
    // Zero covers both cases: the row written before the regular close and the one in the file
    // left behind.
    EXPECT_EQ(db.GetWebThumbTable()->Count(), 0);
}

TEST_F(CloudLibraryTest, ClosingWhatIsNotOpen) {
    // An unrelated file under the cache's name, to show that closing a cloud library that is not
    // open leaves it alone.
    Sqlite(folder.File("webthumbdb"), "create table keep(a);");
    EXPECT_FALSE(db.CloseWebDatabase());
    EXPECT_TRUE(std::filesystem::exists(folder.File("webthumbdb")));
    EXPECT_FALSE(db.CloseWebThumbDatabase());
    // True because the file existed; the repeat is false because it is gone by then.
    // DeleteWebDatabase is false as well, since no webdb was ever made in this test.
    EXPECT_TRUE(db.DeleteWebThumbDatabase());
    EXPECT_FALSE(db.DeleteWebThumbDatabase());
    EXPECT_FALSE(db.DeleteWebDatabase());
}

TEST_F(CloudLibraryTest, AnUnusableCopyIsDeleted) {
    {
        // 8192 bytes without an SQLite header. The inner block closes the stream, so the whole
        // text is on disk before the opening reads it.
        std::ofstream garbage(folder.File("webdb"), std::ios::binary);
        garbage << std::string(8192, 'g');
    }
    EXPECT_FALSE(db.OpenWebDatabase());
    EXPECT_FALSE(std::filesystem::exists(folder.File("webdb")));
    EXPECT_EQ(db.GetConnection(TRUE), nullptr);
    // The next opening starts a new, empty cloud library.
    EXPECT_TRUE(db.OpenWebDatabase());
}

TEST_F(CloudLibraryTest, TransactionsOnTheCloudConnection) {
    ASSERT_TRUE(db.OpenWebDatabase());
    ASSERT_TRUE(db.BeginTransaction(nullptr, TRUE));
    // The flag belongs to one connection; a transaction on the cloud side leaves the local one out
    // of it.
    EXPECT_TRUE(db.GetConnection(TRUE)->m_bInTransaction);
    EXPECT_FALSE(db.GetConnection(FALSE)->m_bInTransaction);
    db.GetConnection(TRUE)->Execute("insert into Tbl_Media(media_type,key) values(0,'k');");
    // Closing rolls back what was left open.
    ASSERT_TRUE(db.CloseWebDatabase());
    EXPECT_EQ(Sqlite(folder.File("webdb"), "select count(*) from Tbl_Media;"), "0");
}

}  // namespace

// A worker's connections to the cloud library: its own webdb and mmdb connections and table objects, whose
// writes the program's connections read once committed.
TEST_F(CloudLibraryTest, AWorkerHasCloudConnectionsOfItsOwn) {
    EXPECT_EQ(db.OpenCloudWorkerConnection(), nullptr);  // the cloud library is not open
    ASSERT_TRUE(db.OpenWebDatabase());
    auto worker = db.OpenCloudWorkerConnection();
    ASSERT_NE(worker, nullptr);
    ASSERT_NE(worker->GetConnection(TRUE), nullptr);
    EXPECT_NE(worker->GetConnection(TRUE), db.GetConnection(TRUE));
    EXPECT_NE(worker->GetConnection(FALSE), db.GetConnection(FALSE));
    for (const char* name : {"Tbl_Media", "Tbl_Event", "Tbl_Place"}) {
        CTable* table = worker->GetTable(name, TRUE);
        ASSERT_NE(table, nullptr) << name;
        EXPECT_NE(table, db.GetTable(name, TRUE)) << name;
        EXPECT_EQ(table->GetConnection(), worker->GetConnection(TRUE)) << name;
        // Each table object is bound to the worker's connection for the side asked for, never to
        // one of the program's connections.
        EXPECT_EQ(worker->GetTable(name, FALSE)->GetConnection(), worker->GetConnection(FALSE)) << name;
    }
    // Tbl_Location has no cloud version: even with TRUE the worker answers with the table on its
    // local connection.
    EXPECT_EQ(worker->GetTable("Tbl_Location", TRUE)->GetConnection(), worker->GetConnection(FALSE));
    EXPECT_EQ(worker->GetTable("Tbl_Nothing", TRUE), nullptr);

    ASSERT_TRUE(worker->BeginTransaction(nullptr, TRUE));
    worker->GetConnection(TRUE)->Execute("insert into Tbl_Event(name,position) values('from the worker',1);");
    // The insert is still inside the worker's transaction, so an outside reader counts 0.
    EXPECT_EQ(Sqlite(folder.File("webdb"), "select count(*) from Tbl_Event;"), "0");
    // Here the side is the third argument. The second is FALSE, and the row becomes visible to the
    // program's connection, so this call commits.
    ASSERT_TRUE(worker->EndTransaction(nullptr, FALSE, TRUE));
    EXPECT_EQ(
        db.GetConnection(TRUE)->QueryInt("select count(*) from Tbl_Event where name='from the worker';"), 1);
    // The worker has webdb open through a connection of its own, so it is released before the
    // cloud library is closed.
    worker.reset();
    EXPECT_TRUE(db.CloseWebDatabase());
}
