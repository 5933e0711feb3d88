#include <gtest/gtest.h>

#include <atomic>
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

    std::atomic<bool> importing{true};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kImporters; ++t) {
        threads.emplace_back([&, t] {
            auto connection = db.OpenWorkerConnection();
            if (!connection) {
                ++failures;
                return;
            }
            CMediaTable* media = connection->MediaTable();
            for (int i = 0; i < kPerImporter; i += kBatch) {
                // Batches in a transaction like the folder import, and single inserts in autocommit.
                const bool batch = (i / kBatch) % 2 == 0;
                if (batch && !connection->BeginTransaction(nullptr, FALSE)) ++failures;
                for (int j = i; j < i + kBatch; ++j) {
                    dbtest::PhotoFixture photo("/t" + std::to_string(t) + "/f" + std::to_string(j % 4) + "/" +
                                                   std::to_string(j) + ".jpg",
                                               static_cast<unsigned>(t * 1000 + j), 3000, 600);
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
                CppSQLite3Query q;
                try {
                    q = connection->Connection()->Query(
                        "select a.media_id,a.media_type,a.place_id,a.status from tbl_media a order by "
                        "position desc;");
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
    for (int t = 0; t < kImporters; ++t)
        threads[t].join();
    importing = false;
    for (size_t t = kImporters; t < threads.size(); ++t)
        threads[t].join();

    EXPECT_EQ(failures, 0);
    EXPECT_GT(reads, 0);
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
    EXPECT_EQ(dbtest::Sqlite(folder.File("mmdb"), "select count(*) from Tbl_Path;"),
              std::to_string(kImporters * 4 + 1));
}

}  // namespace
