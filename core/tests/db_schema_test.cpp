/*
 * Checks how a library is opened, laid out and closed: the schema and settings of its files,
 * tables made on request, transactions, the shared instance and worker connections. Most tests
 * open a library in a temporary folder, act through MediaDb or its raw connection, and then
 * inspect the files with a separate SQLite shell, which sees only committed data. Expected schemas
 * are compared as exact text with fixture files, so a change in the wording or order of the create
 * statements fails here. The order of calls matters: GetTable and GetConnection give null until
 * the library they refer to is open.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/db/LibraryConnection.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "core/db/PlaceTable.h"
#include "core/tests/db_test_util.h"

namespace {

using dbtest::ReadFile;
using dbtest::Sqlite;

// Trailing newlines are dropped because the text returned by Sqlite has none, and the two are
// compared exactly.
std::string Fixture(const std::string& name) {
    std::string text = ReadFile(std::string(VISTRELLE_TEST_DIR) + "/fixtures/" + name);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

TEST(LibrarySchema, OpeningAnEmptyFolderMakesExactlyTheLibrarySchema) {
    dbtest::TempFolder folder;
    MediaDb db;
    ASSERT_TRUE(db.Open(folder.Path().c_str()));
    ASSERT_TRUE(db.Close());
    EXPECT_EQ(Sqlite(folder.File("mmdb"), ".schema"), Fixture("library_mmdb.schema"));
    EXPECT_EQ(Sqlite(folder.File("thumbdb"), ".schema"), Fixture("library_thumbdb.schema"));
    EXPECT_EQ(Sqlite(folder.File("mmdb"), "PRAGMA page_size;"), "4096");
    EXPECT_EQ(Sqlite(folder.File("thumbdb"), "PRAGMA page_size;"), "4096");
    // Only these two files are made; the cloud files come with the cloud library.
    EXPECT_FALSE(std::filesystem::exists(folder.File("webdb")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("bucketdb")));
}

// These settings belong to the connection and are not stored in the files, so they have to be
// asked of the library's own connection; the shell would report its own.
TEST(LibrarySchema, ConnectionSettings) {
    dbtest::TempFolder folder;
    MediaDb db;
    ASSERT_TRUE(db.Open(folder.Path().c_str()));
    CppSQLite3DB* connection = db.GetConnection(FALSE);
    ASSERT_NE(connection, nullptr);
    // A positive cache_size counts pages. At 4096 bytes a page, 8000 pages are about 31 MiB for
    // the main file and 20000 about 78 MiB for the thumbnails.
    EXPECT_EQ(connection->QueryInt("PRAGMA cache_size;"), 8000);
    EXPECT_EQ(connection->QueryInt("PRAGMA thumbdb.cache_size;"), 20000);
    EXPECT_EQ(connection->QueryInt("PRAGMA temp_store;"), 2);  // MEMORY
    // In milliseconds, so a statement waits up to a minute for another connection's lock.
    EXPECT_EQ(connection->BusyTimeout(), 60000);
    // The thumbnail file is attached to the same connection, which is why its tables are addressed
    // with the prefix thumbdb.
    EXPECT_EQ(connection->QueryInt("select count(*) from pragma_database_list where name='thumbdb';"), 1);
}

// Covers both ways to open again: twice on one object, and with a new object after the first is
// destroyed. Neither may repeat a create statement.
TEST(LibrarySchema, ReopeningKeepsTheSchemaAndAddsNothing) {
    dbtest::TempFolder folder;
    {
        MediaDb db;
        ASSERT_TRUE(db.Open(folder.Path().c_str()));
        ASSERT_TRUE(db.Open(folder.Path().c_str()));
    }
    MediaDb db;
    ASSERT_TRUE(db.Open(folder.Path().c_str()));
    EXPECT_EQ(Sqlite(folder.File("mmdb"), ".schema"), Fixture("library_mmdb.schema"));
}

// Indexes on Tbl_Media are made together with the table. When the table is already there, opening
// does not add the missing ones, unlike the folder name index tested next.
TEST(LibrarySchema, AnExistingMediaTableWithoutIndexesIsLeftAsItIs) {
    dbtest::TempFolder folder;
    Sqlite(
        folder.File("mmdb"),
        "create table Tbl_Media(media_id integer primary key,media_type integer,file_type integer,parent_id "
        "integer,thumb_id integer,position integer default 0,place_id integer default 0,picturetime integer,"
        "status integer default 0);");
    MediaDb db;
    ASSERT_TRUE(db.Open(folder.Path().c_str()));
    EXPECT_EQ(
        Sqlite(folder.File("mmdb"), "select count(*) from sqlite_master where name like 'idx_media_%';"),
        "0");
}

// Folders are looked up by name for every imported file: the name has an index. Files made before it
// existed get it when they are opened, and keep their rows.
TEST(LibrarySchema, ALibraryWithoutTheFolderNameIndexGetsIt) {
    dbtest::TempFolder folder;
    std::string original = Fixture("library_mmdb.schema");
    // Must match the fixture's statement character for character, newline included. The assertion
    // below stops the test if it does not, since erase would throw on a position of npos.
    const std::string index = "CREATE INDEX idx_path_name on Tbl_Path(path_name);\n";
    ASSERT_NE(original.find(index), std::string::npos);
    original.erase(original.find(index), index.size());
    // Builds the older file from the remaining statements plus one row. Empty output means that
    // the shell reported no error.
    ASSERT_EQ(Sqlite(folder.File("mmdb"), original + "insert into Tbl_Path(path_name) values('/p/2010');"),
              "");
    ASSERT_EQ(Sqlite(folder.File("mmdb"), "select count(*) from sqlite_master where name='idx_path_name';"),
              "0");

    MediaDb db;
    ASSERT_TRUE(db.Open(folder.Path().c_str()));
    // The same statements as a new library's, the index coming last.
    EXPECT_EQ(Sqlite(folder.File("mmdb"), ".schema"), original + "\n" + index.substr(0, index.size() - 1));
    // A covering index answers the query without reading the table itself, so finding a folder's
    // id by its name takes a single search.
    EXPECT_EQ(
        Sqlite(folder.File("mmdb"), "explain query plan select path_id from Tbl_Path where path_name='/x';"),
        "QUERY PLAN\n`--SEARCH Tbl_Path USING COVERING INDEX idx_path_name (path_name=?)");
    // The photo lies in /p/2010, the folder inserted before the index existed. Path id 1 shows
    // that the old row was kept and found again, not added a second time.
    auto* media = static_cast<CMediaTable*>(db.GetTable("Tbl_Media", FALSE));
    dbtest::PhotoFixture photo("/p/2010/a.jpg", 1);
    ASSERT_EQ(media->InsertMedia(&photo.record, photo.thumbnails), 1);
    EXPECT_EQ(Sqlite(folder.File("mmdb"), "select path_id from Tbl_Attrib;"), "1");
}

TEST(LibrarySchema, PlaceTableIsMadeOnFirstRequest) {
    dbtest::TempFolder folder;
    MediaDb db;
    ASSERT_TRUE(db.Open(folder.Path().c_str()));
    // Opening alone does not make the place table; the request below does. A second request
    // returns the same object.
    EXPECT_EQ(Sqlite(folder.File("mmdb"), "select count(*) from sqlite_master where name='Tbl_Place';"), "0");
    CTable* places = db.GetTable("Tbl_Place", FALSE);
    ASSERT_NE(places, nullptr);
    EXPECT_EQ(places, db.GetTable("Tbl_Place", FALSE));
    EXPECT_EQ(Sqlite(folder.File("mmdb"),
                     "select sql||';' from sqlite_master where tbl_name='Tbl_Place' order by rowid;"),
              Fixture("library_place.schema"));
}

// The tables argument is a list of quoted names pasted into the SQL, such as
// 'Tbl_Place','Tbl_Location'. Indexes that SQLite makes by itself have a null sql and are skipped.
// Ordering by rowid follows the order of creation, and the semicolon is added because
// sqlite_master stores statements without one.
std::string SchemaOf(const std::string& file, const std::string& tables) {
    return Sqlite(file, "select sql||';' from sqlite_master where sql is not null and tbl_name in (" +
                            tables + ") order by rowid;");
}

TEST(LibrarySchema, EventAndLocationTablesAreMadeOnFirstRequest) {
    dbtest::TempFolder folder;
    MediaDb db;
    ASSERT_TRUE(db.Open(folder.Path().c_str()));
    // The location table needs the place table and makes it first.
    CTable* locations = db.GetTable("Tbl_Location", FALSE);
    ASSERT_NE(locations, nullptr);
    EXPECT_EQ(locations, db.GetTable("Tbl_Location", TRUE));  // the local table in either mode
    // The place fixture comes first in the expected text, so the check also proves which table was
    // made first.
    EXPECT_EQ(SchemaOf(folder.File("mmdb"), "'Tbl_Place','Tbl_Location'"),
              Fixture("library_place.schema") + "\n" + Fixture("library_location.schema"));
    ASSERT_NE(db.GetTable("Tbl_Event", FALSE), nullptr);
    EXPECT_EQ(SchemaOf(folder.File("mmdb"), "'Tbl_EventMedia','Tbl_Event'"), Fixture("library_event.schema"));
    EXPECT_NE(db.GetDateTable(FALSE), nullptr);
    EXPECT_EQ(db.GetDateTable(TRUE), nullptr);  // the cloud library is closed
}

// Compared with the same fixture as above, so the statements must also come in the same order,
// whichever call makes the link table.
TEST(LibrarySchema, EventTableAfterMediaWereDeleted) {
    dbtest::TempFolder folder;
    MediaDb db;
    ASSERT_TRUE(db.Open(folder.Path().c_str()));
    auto* media = static_cast<CMediaTable*>(db.GetTable("Tbl_Media", FALSE));
    dbtest::PhotoFixture photo("/p/a.jpg", 1);
    ASSERT_GT(media->InsertMedia(&photo.record, photo.thumbnails), 0);
    ASSERT_TRUE(media->DeleteMedia(photo.record.mediaId));
    // The deletion made the link table; the event table makes the rest, and the schema ends up the same.
    ASSERT_NE(db.GetTable("Tbl_Event", FALSE), nullptr);
    EXPECT_EQ(SchemaOf(folder.File("mmdb"), "'Tbl_EventMedia','Tbl_Event'"), Fixture("library_event.schema"));
}

// SQLite rolls back create statements too, so the table vanishes from the file although MediaDb
// has already handed out an object for it. The second request must therefore notice the loss and
// run the create statements again.
TEST(LibrarySchema, TableMadeInsideARolledBackTransactionIsMadeAgain) {
    dbtest::TempFolder folder;
    MediaDb db;
    ASSERT_TRUE(db.Open(folder.Path().c_str()));
    ASSERT_TRUE(db.BeginTransaction(nullptr, FALSE));
    ASSERT_NE(db.GetTable("Tbl_Place", FALSE), nullptr);
    // The second argument selects rollback (TRUE) or commit (FALSE). The null first argument means
    // the library's own connection.
    ASSERT_TRUE(db.EndTransaction(nullptr, TRUE, FALSE));
    ASSERT_NE(db.GetTable("Tbl_Place", FALSE), nullptr);
    EXPECT_EQ(SchemaOf(folder.File("mmdb"), "'Tbl_Place'"), Fixture("library_place.schema"));
}

// A failed request must not destroy the object that an earlier caller still points to. GetTable
// returns null for as long as the create fails, and the same object once it succeeds.
TEST(LibrarySchema, ATableHeldWhileItCannotBeMadeAgainStaysValid) {
    dbtest::TempFolder folder;
    MediaDb db;
    ASSERT_TRUE(db.Open(folder.Path().c_str()));
    CppSQLite3DB* connection = db.GetConnection(FALSE);
    ASSERT_TRUE(db.BeginTransaction(nullptr, FALSE));
    CTable* places = db.GetTable("Tbl_Place", FALSE);
    ASSERT_NE(places, nullptr);
    ASSERT_TRUE(db.EndTransaction(nullptr, TRUE, FALSE));
    // The table went with the rollback and cannot be made again for now; the caller still holds the object.
    connection->Execute("PRAGMA query_only=1;");
    // With query_only on, SQLite refuses every write, so the create statement fails.
    EXPECT_EQ(db.GetTable("Tbl_Place", FALSE), nullptr);
    EXPECT_STREQ(places->GetName(), "Tbl_Place");
    EXPECT_EQ(places->GetConnection(), connection);
    connection->Execute("PRAGMA query_only=0;");
    EXPECT_EQ(db.GetTable("Tbl_Place", FALSE), places);
    EXPECT_EQ(SchemaOf(folder.File("mmdb"), "'Tbl_Place'"), Fixture("library_place.schema"));
}

// A failed Open must not leave half of the new paths behind, so all are still those of the first
// folder.
TEST(MediaDbOpen, FolderThatDoesNotExistFailsAndKeepsThePaths) {
    dbtest::TempFolder folder;
    MediaDb db;
    ASSERT_TRUE(db.Open(folder.Path().c_str()));
    const std::string mmdb = db.Paths().mmdb;
    EXPECT_FALSE(db.Open((folder.Path() + "/missing").c_str()));
    EXPECT_FALSE(db.Open(nullptr));
    EXPECT_EQ(db.Paths().mmdb, mmdb);
    EXPECT_EQ(db.Paths().thumbdb, folder.File("thumbdb"));
    // The path of a cloud file is known even though the cloud library was never opened.
    EXPECT_EQ(db.Paths().webthumbdb, folder.File("webthumbdb"));
}

// The folder name holds both kinds of quote, and a single quote would end an SQL string early.
// Finding thumbdb with its table in this very folder shows that the attach received the whole
// path.
TEST(MediaDbOpen, FolderNameWithQuotesIsAttachedSafely) {
    dbtest::TempFolder parent;
    const std::string folder = parent.Path() + "/it's \"my\" lib";
    std::filesystem::create_directory(folder);
    MediaDb db;
    ASSERT_TRUE(db.Open(folder.c_str()));
    EXPECT_TRUE(std::filesystem::exists(folder + "/thumbdb"));
    EXPECT_EQ(Sqlite(folder + "/thumbdb", ".tables"), "Tbl_Thumb");
}

TEST(MediaDbTables, NamesAreExactAndCloudTablesNeedTheCloudLibrary) {
    dbtest::TempFolder folder;
    MediaDb db;
    ASSERT_TRUE(db.Open(folder.Path().c_str()));
    EXPECT_NE(db.GetTable("Tbl_Media", FALSE), nullptr);
    EXPECT_NE(db.GetTable("thumbdb.Tbl_Thumb", FALSE), nullptr);
    // Thumbnails have one table object for both modes, so asking for the cloud one works while the
    // cloud library is closed.
    EXPECT_EQ(db.GetTable("thumbdb.Tbl_Thumb", TRUE), db.GetTable("thumbdb.Tbl_Thumb", FALSE));
    EXPECT_NE(db.GetTable("Tbl_MediaScene_Tag", FALSE), nullptr);
    // Names are compared with case, although SQLite itself would accept this spelling.
    EXPECT_EQ(db.GetTable("tbl_media", FALSE), nullptr);
    EXPECT_EQ(db.GetTable("Tbl_Scene", FALSE), nullptr);
    EXPECT_EQ(db.GetTable("Tbl_Scene", TRUE), nullptr);
    EXPECT_EQ(db.GetTable("Tbl_GeoHtml", FALSE), nullptr);
    EXPECT_EQ(db.GetTable(nullptr, FALSE), nullptr);
    EXPECT_EQ(db.GetTable("Tbl_Media", TRUE), nullptr);
    EXPECT_EQ(db.GetTable("Tbl_Place", TRUE), nullptr);
    EXPECT_EQ(db.GetConnection(TRUE), nullptr);
}

TEST(MediaDbTransactions, DoNotNestAndEndOnlyOnce) {
    dbtest::TempFolder folder;
    MediaDb db;
    ASSERT_TRUE(db.Open(folder.Path().c_str()));
    CppSQLite3DB* connection = db.GetConnection(FALSE);
    EXPECT_TRUE(db.BeginTransaction(nullptr, FALSE));
    // Naming the connection means the same as passing null. SQLite rejects a begin inside a
    // transaction, so the call succeeds without sending one.
    EXPECT_TRUE(db.BeginTransaction(connection, FALSE));  // no second "begin"
    connection->Execute("insert into Tbl_Path(path_name) values('/a');");
    // Begins are not counted: one end commits after two begins. An inner caller that ends its
    // transaction therefore ends the outer one as well.
    EXPECT_TRUE(db.EndTransaction(nullptr, FALSE, FALSE));
    EXPECT_FALSE(connection->m_bInTransaction);
    EXPECT_TRUE(db.EndTransaction(nullptr, FALSE, FALSE));  // nothing open: nothing to do
    EXPECT_EQ(Sqlite(folder.File("mmdb"), "select path_name from Tbl_Path;"), "/a");

    EXPECT_TRUE(db.BeginTransaction(nullptr, FALSE));
    connection->Execute("insert into Tbl_Path(path_name) values('/b');");
    EXPECT_TRUE(db.EndTransaction(nullptr, TRUE, FALSE));
    // The count stays at 1, because /a was committed before and /b was rolled back.
    EXPECT_EQ(Sqlite(folder.File("mmdb"), "select count(*) from Tbl_Path;"), "1");
}

TEST(MediaDbClose, RollsBackAndReleasesTheConnection) {
    dbtest::TempFolder folder;
    MediaDb db;
    ASSERT_TRUE(db.Open(folder.Path().c_str()));
    ASSERT_TRUE(db.BeginTransaction(nullptr, FALSE));
    db.GetConnection(FALSE)->Execute("insert into Tbl_Path(path_name) values('/pending');");
    // A statement left unfinished by its owner: detaching fails, yet nothing of the connection survives.
    CppSQLite3Query open =
        db.GetConnection(FALSE)->Query("select * from Tbl_Thumb union all select 1,2,3,4,5;");
    db.Close();
    EXPECT_EQ(db.GetConnection(FALSE), nullptr);
    EXPECT_EQ(db.GetTable("Tbl_Media", FALSE), nullptr);
    // The statement is released only now, so Close has to do its work while it is still
    // unfinished.
    open = CppSQLite3Query();
    ASSERT_TRUE(db.Open(folder.Path().c_str()));
    EXPECT_EQ(Sqlite(folder.File("mmdb"), "select count(*) from Tbl_Path;"), "0");
    // The files are not held by a forgotten connection: an outside writer gets through at once.
    EXPECT_EQ(
        Sqlite(folder.File("mmdb"), "PRAGMA busy_timeout=0; insert into Tbl_Path(path_name) values('/x');"),
        "0");
}

// Each Acquire is paired with a Release, and the pointers are not used after the first of these.
TEST(MediaDbInstance, AcquireAndReleaseShareOneInstance) {
    MediaDb* first = MediaDb::Acquire();
    MediaDb* second = MediaDb::Acquire();
    EXPECT_EQ(first, second);
    MediaDb::Release();
    MediaDb::Release();
    MediaDb::Release();  // one too many does no harm
}

// A worker gets its own connection and its own table objects, so its statements and transactions
// are separate from those of the library object. Without an open library there are no files to
// connect to, and the result is null.
TEST(MediaDbWorker, NeedsAnOpenLibrary) {
    MediaDb db;
    EXPECT_EQ(db.OpenWorkerConnection(), nullptr);
    dbtest::TempFolder folder;
    ASSERT_TRUE(db.Open(folder.Path().c_str()));
    auto worker = db.OpenWorkerConnection();
    ASSERT_NE(worker, nullptr);
    EXPECT_NE(worker->Connection(), db.GetConnection(FALSE));
    EXPECT_NE(worker->MediaTable(), db.GetTable("Tbl_Media", FALSE));
    EXPECT_EQ(worker->GetTable("Tbl_Media", FALSE), worker->MediaTable());
}

}  // namespace
