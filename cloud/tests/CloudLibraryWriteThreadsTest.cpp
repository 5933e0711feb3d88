// Two programs on one account write the cloud library against one s3rver bucket: each reads the library at
// its login, changes its own copy and writes it with the library write of the cloud worker. Neither loses
// the other's changes, in either order; a PUT whose reply is lost after the service stored it counts as
// stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "cloud/account/CloudLibrarySession.h"
#include "cloud/tests/CloudWorkerSupport.h"
#include "cloud/tests/FaultProxy.h"
#include "cloud/worker/CloudLibraryWrite.h"
#include "cloud/worker/CloudWorker.h"
#include "cloud/worker/LibraryFiles.h"
#include "core/db/MediaDb.h"
#include "tests/support/Commands.h"
#include "tests/support/TempDir.h"

namespace cloud::testing {
namespace {

namespace fs = std::filesystem;
using test_support::Quote;

constexpr const char* kLibraryKey = "m/pfx";

// One program: its library folder with the cloud library's local copy.
struct Program {
    explicit Program(const std::string& name) : folder(name) {}
    test_support::TempDir folder;
    MediaDb db;

    std::string WebDb() const { return db.Paths().webdb; }
    void Sql(const std::string& statement) {
        ASSERT_NE(db.GetConnection(TRUE), nullptr);
        db.GetConnection(TRUE)->Execute(statement.c_str());
    }
};

class CloudLibraryWriteThreads : public CloudOnS3rver {
  protected:
    void SetUp() override {
        CloudOnS3rver::SetUp();
        if (HasFatalFailure()) return;
        for (const char* tool : {"sqlite3", "xz", "curl"})
            if (!test_support::HaveProgram(tool)) VISTRELLE_FAIL_MISSING(std::string(tool) + " is needed");
    }

    // The program logs in: the library is downloaded and opened as the login does it.
    void Login(Program& program) {
        ASSERT_TRUE(program.db.Open(program.folder.Path().c_str()));
        CCloudWorker worker(kDownloadQueue, false);
        ASSERT_EQ(worker.Start(), 1);
        auto task = MakeDownloadTask(kLibraryKey, window_);
        task->localPath = program.WebDb() + ".zzz";
        task->wantMetadata = true;  // the digest stored beside the library, as the login reads it
        ReceivedMessages().clear();
        worker.QueueDownload(std::move(task), true);
        ASSERT_TRUE(PumpUntil([] { return CountOf(WM_TRANSFER_ITEM_DONE) == 1; }));
        worker.Stop();
        std::unique_ptr<CTransferTask> done;
        for (Received& r : ReceivedMessages())
            if (r.message == WM_TRANSFER_ITEM_DONE) done = std::move(r.task);
        ASSERT_TRUE(done);
        ASSERT_EQ(OpenDownloadedLibrary(program.db, *done), "");
        if (done->status == s3::S3Status::OK) {
            EXPECT_GE(FindMetaIndex(done.get(), kLibraryDigestMeta), 0);
        }
        // The tables are made when the program first uses them, as showing the library does.
        for (const char* table : {"Tbl_Media", "Tbl_Place", "Tbl_Event"})
            ASSERT_NE(program.db.GetTable(table, TRUE), nullptr) << table;
    }

    // The program writes its library; the worker's outcome.
    CloudLibraryWriteResult Write(Program& program) {
        CCloudWorker worker(kSinglePut, false);
        worker.SetWindow(window_);
        CloudLibraryWrite write;
        write.objectKey = kLibraryKey;
        write.webdb = program.WebDb();
        worker.SetLibraryWrite(write);
        ReceivedMessages().clear();
        EXPECT_EQ(worker.Start(), 1) << worker.ErrorText();
        EXPECT_TRUE(PumpUntil([] { return CountOf(WM_TRANSFER_FINISHED) == 1; }));
        worker.Stop();
        return {worker.ErrorStatus(), worker.LostChanges(), worker.TookOtherChanges()};
    }

    // What the cloud holds: the rows of `query` in the stored library (read with curl, xz and sqlite3).
    std::string Stored(const std::string& query) {
        const std::string packed = folder_.File("stored.zzz");
        const std::string db = folder_.File("stored.db");
        fs::remove(db);
        test_support::RunCommand("curl -s -o " + Quote(packed) + " 'http://127.0.0.1:" +
                                 std::to_string(server_.Port()) + "/" + kShared + "/" + kLibraryKey + "'");
        EXPECT_TRUE(
            test_support::RunCommand("xz --format=lzma -dc " + Quote(packed) + " > " + Quote(db)).Ok());
        return test_support::CommandOutput("sqlite3 " + Quote(db) + " " + Quote(query));
    }

    // A library of five media, two events and a place, written by a first program.
    void PutFirstLibrary() {
        test_support::RunCommand("curl -s -X DELETE 'http://127.0.0.1:" + std::to_string(server_.Port()) +
                                 "/" + kShared + "/" + kLibraryKey + "'");
        Program first("first-program");
        Login(first);
        first.Sql("insert into Tbl_Place(id, name, longitude, latitude) values (1, 'Harbour', 1.5, 2.5);");
        for (int n = 1; n <= 5; ++n)
            first.Sql("insert into Tbl_Media(key, title, place_id) values ('k" + std::to_string(n) +
                      "', 'picture " + std::to_string(n) + "', " + (n == 1 ? "1" : "0") + ");");
        first.Sql("insert into Tbl_Event(id, name) values (1, 'Summer'), (2, 'Winter');");
        first.Sql("insert into Tbl_EventMedia(id, media_id) values (1, 1), (1, 2), (2, 3);");
        ASSERT_EQ(Write(first).status, s3::S3Status::OK);
        first.db.CloseWebDatabase();
    }

    test_support::TempDir folder_{"library-write"};
};

// A adds a picture, B adds another, renames one, deletes one and tags one; whoever writes second merges.
TEST_F(CloudLibraryWriteThreads, TwoProgramsKeepEachOthersChangesInBothOrders) {
    for (const bool aFirst : {true, false}) {
        SCOPED_TRACE(aFirst ? "A writes first" : "B writes first");
        PutFirstLibrary();
        Program a("program-a"), b("program-b");
        Login(a);
        Login(b);
        a.Sql("insert into Tbl_Media(key, title) values ('from-a', 'picture of A');");
        a.Sql(
            "insert into Tbl_EventMedia(id, media_id) select 2, media_id from Tbl_Media where key='from-a';");
        b.Sql("insert into Tbl_Media(key, title, place_id) values ('from-b', 'picture of B', 1);");
        b.Sql("update Tbl_Media set title='renamed by B' where key='k2';");
        b.Sql("delete from Tbl_Media where key='k5';");
        b.Sql("insert into Tbl_EventMedia(id, media_id) select 2, media_id from Tbl_Media where key='k4';");
        b.Sql("insert into Tbl_Event(name) values ('Autumn');");
        Program& first = aFirst ? a : b;
        Program& second = aFirst ? b : a;
        const CloudLibraryWriteResult one = Write(first);
        EXPECT_EQ(one.status, s3::S3Status::OK);
        EXPECT_FALSE(one.merged);
        const CloudLibraryWriteResult two = Write(second);
        EXPECT_EQ(two.status, s3::S3Status::OK);
        EXPECT_TRUE(two.merged);
        EXPECT_EQ(two.lostChanges, 0);

        EXPECT_EQ(Stored("select key, title from Tbl_Media order by key;"),
                  "from-a|picture of A\nfrom-b|picture of B\nk1|picture 1\nk2|renamed by B\nk3|picture 3\n"
                  "k4|picture 4\n");
        EXPECT_EQ(Stored("select m.key, coalesce(p.name, '') from Tbl_Media m left join Tbl_Place p on "
                         "p.id=m.place_id order by m.key;"),
                  "from-a|\nfrom-b|Harbour\nk1|Harbour\nk2|\nk3|\nk4|\n");
        EXPECT_EQ(Stored("select e.name, m.key from Tbl_EventMedia em join Tbl_Event e on e.id=em.id join "
                         "Tbl_Media m on m.media_id=em.media_id order by e.name, m.key;"),
                  "Summer|k1\nSummer|k2\nWinter|from-a\nWinter|k3\nWinter|k4\n");
        EXPECT_EQ(Stored("select name from Tbl_Event order by name;"), "Autumn\nSummer\nWinter\n");
        // The second writer's own copy holds what it wrote.
        EXPECT_EQ(test_support::CommandOutput("sqlite3 " + Quote(second.WebDb()) +
                                              " 'select count(*) from Tbl_Media;'"),
                  "6\n");

        // The first writes again, without changes of its own: it takes the merged library as it stands.
        const CloudLibraryWriteResult again = Write(first);
        EXPECT_EQ(again.status, s3::S3Status::OK);
        EXPECT_TRUE(again.merged);
        EXPECT_EQ(Stored("select count(*) from Tbl_Media;"), "6\n");
        a.db.CloseWebDatabase();
        b.db.CloseWebDatabase();
    }
}

// A change to a medium another program deleted cannot be kept: the write goes on and counts it for the user.
TEST_F(CloudLibraryWriteThreads, AChangeToAMediumDeletedElsewhereIsCounted) {
    PutFirstLibrary();
    Program a("program-a"), b("program-b");
    Login(a);
    Login(b);
    a.Sql("delete from Tbl_Media where key='k3';");
    ASSERT_EQ(Write(a).status, s3::S3Status::OK);
    b.Sql("update Tbl_Media set title='renamed by B' where key='k3';");
    const CloudLibraryWriteResult written = Write(b);
    EXPECT_EQ(written.status, s3::S3Status::OK);
    EXPECT_EQ(written.lostChanges, 1);
    EXPECT_EQ(
        LostChangesText(written.lostChanges),
        "1 change to your cloud library could not be kept: another computer removed the media or tags they "
        "belonged to.");
    EXPECT_EQ(Stored("select count(*) from Tbl_Media where key='k3';"), "0\n");
    a.db.CloseWebDatabase();
    b.db.CloseWebDatabase();
}

// The service stores the library but its reply never arrives: the write looks (HEAD) and counts it as
// stored, and the next write of the same program needs no merge.
TEST_F(CloudLibraryWriteThreads, AStoredWriteWhoseReplyWasLostCountsAsStored) {
    PutFirstLibrary();
    Program a("program-a");
    Login(a);
    FaultProxy proxy(server_.Port());
    ASSERT_TRUE(proxy.Started()) << proxy.Error();
    const std::string host = proxy.EndpointHost();
    s3::SetEndpointHosts({host, host, host, host});
    proxy.Add("PUT", kLibraryKey, "drop", 0);
    a.Sql("insert into Tbl_Media(key, title) values ('from-a', 'picture of A');");
    const CloudLibraryWriteResult written = Write(a);
    EXPECT_EQ(written.status, s3::S3Status::OK);
    EXPECT_EQ(Stored("select count(*) from Tbl_Media;"), "6\n");
    proxy.Clear();
    a.Sql("insert into Tbl_Media(key, title) values ('again', 'picture again');");
    const CloudLibraryWriteResult again = Write(a);
    EXPECT_EQ(again.status, s3::S3Status::OK);
    EXPECT_FALSE(again.merged);
    EXPECT_EQ(Stored("select count(*) from Tbl_Media;"), "7\n");
    a.db.CloseWebDatabase();
}

}  // namespace
}  // namespace cloud::testing
