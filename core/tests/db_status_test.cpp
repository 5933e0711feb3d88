// The library's table operations keep their failure values (FALSE, 0), yet the caller learns what stopped
// them: a row that is not there, a lock held by another connection, a full disk, a file that cannot be
// written, a damaged file. Each is provoked for real on a library's files.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/db/DbStatus.h"
#include "core/db/EventTable.h"
#include "core/db/MediaDb.h"
#include "core/db/Table.h"
#include "core/tests/db_test_util.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SqliteTrouble.h"

namespace {

class DbStatusOnALibrary : public ::testing::Test {
  protected:
    void SetUp() override { Open(); }
    void Open() {
        ASSERT_TRUE(db.Open(folder.Path().c_str()));
        events = dynamic_cast<CEventTable*>(db.GetTable("Tbl_Event", FALSE));
        ASSERT_NE(events, nullptr);
    }
    DbFailure AddEvent(const std::string& name) {
        EventInfo event;
        event.name = name;
        return CheckedDbCall([&] { return InsertEventByName(&event, events); });
    }
    // Event names of about 150 bytes, so that the table takes many pages.
    static std::string LongName(int i) { return "event " + std::to_string(i) + " " + std::string(140, 'x'); }
    void AddEvents(int count) {
        CTransactionScope transaction(&db, nullptr, FALSE);
        for (int i = 0; i < count; ++i)
            ASSERT_FALSE(AddEvent(LongName(i)).Failed());
        ASSERT_TRUE(transaction.Finish(true));
    }
    DbFailure FindEvent(const std::string& name) {
        return CheckedDbCall([&] { return events->GetIdByName(name.c_str()); },
                             [](std::int64_t id) { return id > 0; });
    }

    dbtest::TempFolder folder;
    MediaDb db;
    CEventTable* events = nullptr;
};

TEST_F(DbStatusOnALibrary, ARowThatIsNotThereIsNoneNotAFailure) {
    AddEvents(3);
    EXPECT_EQ(FindEvent(LongName(1)).status, DbStatus::Ok);
    const DbFailure absent = FindEvent("absent");
    EXPECT_EQ(absent.status, DbStatus::None);
    EXPECT_FALSE(absent.Failed());
    EXPECT_EQ(absent.Text(), "");
}

// The database may not grow past its page limit: SQLite reports the disk full.
TEST_F(DbStatusOnALibrary, AFullDiskIsFull) {
    CppSQLite3DB* connection = db.GetConnection(FALSE);
    const int pages = connection->QueryInt("PRAGMA main.page_count;");
    connection->QueryInt(("PRAGMA main.max_page_count=" + std::to_string(pages) + ";").c_str());
    DbFailure failure;
    for (int i = 0; i < 200 && !failure.Failed(); ++i)
        failure = AddEvent(LongName(i));
    EXPECT_EQ(failure.status, DbStatus::Full) << failure.code;
    EXPECT_EQ(failure.Text(), "disk full");
    EXPECT_EQ(LastDbFailure().status, DbStatus::Full);
}

// The file may not grow (a quota, a size limit): its write fails with an I/O error.
TEST_F(DbStatusOnALibrary, AFileThatCannotBeWrittenIsAnIoError) {
    const auto size = std::filesystem::file_size(folder.File("mmdb"));
    DbFailure failure;
    {
        test_support::FileSizeLimit limit(size);
        for (int i = 0; i < 200 && !failure.Failed(); ++i)
            failure = AddEvent(LongName(i));
    }
    EXPECT_EQ(failure.status, DbStatus::IoError) << failure.code;
    EXPECT_EQ(failure.Text(), "disk full or not writable");
}

// Another program holds the library's write lock longer than this connection waits.
TEST_F(DbStatusOnALibrary, ALockHeldByAnotherConnectionIsBusy) {
    db.GetConnection(FALSE)->SetBusyTimeout(20);
    DbFailure failure;
    {
        test_support::HeldWriteLock other(folder.File("mmdb"));
        failure = AddEvent("blocked");
    }
    EXPECT_EQ(failure.status, DbStatus::Busy) << failure.code;
    EXPECT_EQ(failure.Text(), "the library is in use by another program");
    EXPECT_FALSE(AddEvent("free again").Failed());
}

// A page of the event table is overwritten: looking a tag up is a damaged file, not a tag that is missing.
TEST_F(DbStatusOnALibrary, ADamagedFileIsCorruptNotMissing) {
    AddEvents(300);
    const int root =
        db.GetConnection(FALSE)->QueryInt("select rootpage from sqlite_master where name='Tbl_Event';");
    const int pageSize = db.GetConnection(FALSE)->QueryInt("PRAGMA main.page_size;");
    db.Close();
    test_support::DamagePage(folder.File("mmdb"), root, pageSize);
    Open();
    const DbFailure lookup = FindEvent(LongName(250));
    EXPECT_EQ(lookup.status, DbStatus::Corrupt) << lookup.code;
    EXPECT_EQ(lookup.Text(), "the library file is damaged");
    EXPECT_EQ(AddEvent("one more").status, DbStatus::Corrupt);
}

// Which result codes are which kind; extended codes count as their primary code.
TEST(DbStatusOf, MapsSqliteResultCodes) {
    const struct {
        int code;
        DbStatus status;
    } cases[] = {
        {SQLITE_OK, DbStatus::Ok},
        {SQLITE_DONE, DbStatus::Ok},
        {SQLITE_BUSY, DbStatus::Busy},
        {SQLITE_LOCKED, DbStatus::Busy},
        {SQLITE_BUSY_SNAPSHOT, DbStatus::Busy},
        {SQLITE_FULL, DbStatus::Full},
        {SQLITE_IOERR, DbStatus::IoError},
        {SQLITE_IOERR_WRITE, DbStatus::IoError},
        {SQLITE_READONLY, DbStatus::IoError},
        {SQLITE_CANTOPEN, DbStatus::IoError},
        {SQLITE_CORRUPT, DbStatus::Corrupt},
        {SQLITE_CORRUPT_INDEX, DbStatus::Corrupt},
        {SQLITE_NOTADB, DbStatus::Corrupt},
        {SQLITE_CONSTRAINT, DbStatus::Other},
        {SQLITE_ERROR, DbStatus::Other},
        {CPPSQLITE_ERROR, DbStatus::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DbStatusOf(c.code), c.status) << c.code;
}

// A watch reports the first failure made while it is open (the cause, not a clean-up's failure after it);
// an inner watch sees only its own.
TEST(DbFailureWatch, KeepsTheFirstFailureAndNests) {
    DbFailureWatch outer;
    NoteDbFailure(SQLITE_FULL);
    {
        DbFailureWatch inner;
        EXPECT_FALSE(inner.Failed());
        NoteDbFailure(SQLITE_CORRUPT);
        NoteDbFailure(SQLITE_BUSY);
        EXPECT_EQ(inner.First().status, DbStatus::Corrupt);
    }
    EXPECT_EQ(outer.First().status, DbStatus::Full);
    EXPECT_EQ(LastDbFailure().status, DbStatus::Busy);
}

// The checked form of a guarded body: its value, None for an empty optional, or the failure's kind.
TEST(DbTry, GivesTheValueNoneOrTheFailure) {
    const auto found = DbTry<int>([] { return 7; });
    EXPECT_EQ(found.status, DbStatus::Ok);
    EXPECT_EQ(found.value, 7);
    EXPECT_EQ(DbTry<int>([] { return std::optional<int>(); }).status, DbStatus::None);
    const auto failed = DbTry<int>([]() -> int { throw CppSQLite3Exception(SQLITE_IOERR_READ, "read"); });
    EXPECT_EQ(failed.status, DbStatus::IoError);
    EXPECT_TRUE(failed.Failed());
}

}  // namespace
