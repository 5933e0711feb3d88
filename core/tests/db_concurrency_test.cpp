/*
 * Puts several connections on one library at the same moment, from threads and from separate
 * processes. Threads take a worker connection each from a shared MediaDb, while processes open the
 * folder themselves. Threads only count their failures in atomics; the main thread checks the
 * counts after joining them, then reads the files through the Sqlite helper. What must hold is
 * that no row is lost or shared and that tables made on demand are made once, whoever comes first.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/db/LibraryConnection.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "core/db/ThumbTable.h"
#include "core/tests/db_test_util.h"

namespace {

// Importers and readers on threads of their own, each with its own connection to the same library files,
// while the owner's connection writes too.
TEST(LibraryThreads, ImportersAndReadersLoseNoRow) {
    constexpr int kImporters = 3;
    constexpr int kPerImporter = 60;
    constexpr int kBatch = 20;
    dbtest::TempFolder folder;
    MediaDb db;
    ASSERT_TRUE(db.Open(folder.Path().c_str()));

    // Keeps the readers going; it is cleared only after all importers have been joined.
    std::atomic<bool> importing{true};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kImporters; ++t) {
        // `t` is captured by value because the loop changes it while the thread is already
        // running; the rest is shared by reference and outlives the joins.
        threads.emplace_back([&, t] {
            auto connection = db.OpenWorkerConnection();
            if (!connection) {
                ++failures;
                return;
            }
            CMediaTable* media = connection->MediaTable();
            // `i` takes the values 0, 20 and 40, so the first and third batch run in a transaction
            // and the second in autocommit.
            for (int i = 0; i < kPerImporter; i += kBatch) {
                // Batches in a transaction like the folder import, and single inserts in autocommit.
                const bool batch = (i / kBatch) % 2 == 0;
                if (batch && !connection->BeginTransaction(nullptr, FALSE)) ++failures;
                for (int j = i; j < i + kBatch; ++j) {
                    // Paths and numbers do not collide between threads. For t = 1 and j = 6 the
                    // path is /t1/f2/6.jpg and the number 1006; the highest importer number is
                    // 2059, while the owner's photos start at 90000.
                    dbtest::PhotoFixture photo("/t" + std::to_string(t) + "/f" + std::to_string(j % 4) + "/" +
                                                   std::to_string(j) + ".jpg",
                                               static_cast<unsigned>(t * 1000 + j), 3000, 600);
                    // Gives just the positions (0,0), (1,1) and (2,2). All importers use the same
                    // three, so they compete to create the same Tbl_Place rows.
                    photo.record.latitude = (j % 3);
                    photo.record.longitude = (j % 3);
                    if (media->InsertMedia(&photo.record, photo.thumbnails) <= 0) ++failures;
                    // Each connection's own last insert id is its own medium's.
                    std::string path;
                    if (!media->GetFilePath(photo.record.mediaId, path) || path != photo.record.path)
                        ++failures;
                }
                if (batch && !connection->EndTransaction(nullptr, FALSE, FALSE)) ++failures;
            }
        });
    }
    std::atomic<int> reads{0};
    for (int r = 0; r < 2; ++r) {
        threads.emplace_back([&] {
            auto connection = db.OpenWorkerConnection();
            if (!connection) {
                ++failures;
                return;
            }
            while (importing) {
                // Made anew in each round, so the statement of one pass is released before the
                // next begins.
                CppSQLite3Query q;
                try {
                    q = connection->Connection()->Query(
                        "select a.media_id,a.media_type,a.place_id,a.status from tbl_media a order by "
                        "position desc;");
                    // Steps through the whole result, so an error in the middle of a read is
                    // counted too and not just one at the start.
                    while (!q.AtEnd())
                        q.Advance();
                    ++reads;
                } catch (const CppSQLite3Exception&) {
                    ++failures;
                }
            }
        });
    }
    // The owner's connection writes on its own thread meanwhile.
    auto* ownMedia = static_cast<CMediaTable*>(db.GetTable("Tbl_Media", FALSE));
    for (int i = 0; i < 20; ++i) {
        dbtest::PhotoFixture photo("/main/" + std::to_string(i) + ".jpg", 90000 + i, 3000, 600);
        if (ownMedia->InsertMedia(&photo.record, photo.thumbnails) <= 0) ++failures;
    }
    // Importers first: the readers leave their loop only when `importing` is cleared, so joining
    // them before that would wait forever.
    for (int t = 0; t < kImporters; ++t)
        threads[t].join();
    importing = false;
    for (size_t t = kImporters; t < threads.size(); ++t)
        threads[t].join();

    EXPECT_EQ(failures, 0);
    // Guards against an empty success, where the readers never finished a pass and so had nothing
    // to fail on.
    EXPECT_GT(reads, 0);
    // 3 * 60 + 20 = 200 media.
    const int total = kImporters * kPerImporter + 20;
    EXPECT_EQ(dbtest::Sqlite(folder.File("mmdb"), "select count(*) from Tbl_Media;"), std::to_string(total));
    EXPECT_EQ(dbtest::Sqlite(folder.File("mmdb"), "select count(distinct media_id) from Tbl_Attrib;"),
              std::to_string(total));
    EXPECT_EQ(dbtest::Sqlite(folder.File("thumbdb"), "select count(*) from Tbl_Thumb;"),
              std::to_string(total));
    // Every medium points at its own thumbnail row and no thumbnail row is shared.
    EXPECT_EQ(dbtest::Sqlite(folder.File("mmdb"), "select count(distinct thumb_id) from Tbl_Media;"),
              std::to_string(total));
    // Places were found or made once per position, whichever thread came first.
    EXPECT_EQ(dbtest::Sqlite(folder.File("mmdb"), "select count(*) from Tbl_Place;"), "3");
    // Each importer uses the folders f0 to f3 and the owner adds /main: 3 * 4 + 1 = 13 paths.
    EXPECT_EQ(dbtest::Sqlite(folder.File("mmdb"), "select count(*) from Tbl_Path;"),
              std::to_string(kImporters * 4 + 1));
}

// Worker connections that ask for the same lazily made tables at the same moment all get them.
TEST(LibraryThreads, WorkersMakeTheSameTablesAtOnce) {
    constexpr int kRounds = 8;
    constexpr int kWorkers = 6;
    for (int round = 0; round < kRounds; ++round) {
        // A new folder for each round, because the tables can be missing only once in a library.
        dbtest::TempFolder folder;
        MediaDb db;
        ASSERT_TRUE(db.Open(folder.Path().c_str()));
        // Declared after `db`, so the connections are destroyed before the MediaDb that gave them
        // out.
        std::vector<std::unique_ptr<CLibraryConnection>> connections;
        for (int w = 0; w < kWorkers; ++w) {
            connections.push_back(db.OpenWorkerConnection());
            ASSERT_NE(connections.back(), nullptr);
        }
        std::atomic<int> waiting{kWorkers};
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int w = 0; w < kWorkers; ++w) {
            threads.emplace_back([&, w] {
                // A starting gate: each thread counts itself in and spins until all six have
                // arrived, so the first GetTable calls fall as close together as possible.
                --waiting;
                while (waiting > 0)
                    std::this_thread::yield();
                // Tbl_Location makes Tbl_Place first; Tbl_Event makes Tbl_EventMedia first.
                const char* first = w % 2 ? "Tbl_Location" : "Tbl_Event";
                // Odd and even workers ask in opposite orders, so both pairs of tables are
                // contested from the start and again after the swap.
                const char* second = w % 2 ? "Tbl_Event" : "Tbl_Location";
                if (!connections[w]->GetTable(first, FALSE)) ++failures;
                if (!connections[w]->GetTable(second, FALSE)) ++failures;
            });
        }
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(failures, 0) << "round " << round;
        EXPECT_EQ(dbtest::Sqlite(folder.File("mmdb"),
                                 "select count(*) from sqlite_master where type='table' and name in "
                                 "('Tbl_Place','Tbl_Location','Tbl_Event','Tbl_EventMedia');"),
                  "4");
    }
}

// Several processes that open the same new library at once all open it, and the schema is made once.
TEST(LibraryProcesses, OpeningANewLibraryTogether) {
    constexpr int kRounds = 6;
    constexpr int kProcesses = 4;
    // Does what one process does: opens the library and asks for the tables made on demand. `db`
    // is destroyed on return, so the files are closed before the result is used.
    const auto openLibrary = [](const std::string& folder) {
        MediaDb db;
        return db.Open(folder.c_str()) && db.GetTable("Tbl_Location", FALSE) &&
               db.GetTable("Tbl_Event", FALSE);
    };
    dbtest::TempFolder alone;
    ASSERT_TRUE(openLibrary(alone.Path()));
    // The reference text from a library with a single opener; a table made twice or differently in
    // the race would not match it.
    const std::string schema = dbtest::Sqlite(alone.File("mmdb"), ".schema");
    for (int round = 0; round < kRounds; ++round) {
        dbtest::TempFolder folder;
        // Nothing is ever written to this pipe. The children block in read until the last write
        // end is closed.
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::vector<pid_t> children;
        for (int p = 0; p < kProcesses; ++p) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // A child inherits a write end too. Left open, it would keep the pipe alive and
                // the child's own read would never return.
                close(go[1]);
                char byte;
                (void)!read(go[0], &byte, 1);  // returns at end of file: the start signal
                // _exit ends the child on the spot. Returning would carry on with the parent's
                // test in a second process and run destructors on its copied objects.
                _exit(openLibrary(folder.Path()) ? 0 : 1);
            }
            children.push_back(child);
        }
        close(go[0]);
        // Closes the last write end once all children exist, which releases them together.
        close(go[1]);
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            // WIFEXITED comes first because the exit code means something only after a normal
            // exit; a child killed by a signal counts as a failure.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        EXPECT_EQ(dbtest::Sqlite(folder.File("mmdb"), ".schema"), schema);
    }
}

}  // namespace
