// Recording upload batches in the cloud library, as the upload job does on its own thread: the rows the
// sqlite3 tool reads from webdb, the keys read back whole, and the change handed to the user-interface
// thread bringing the cloud lists to what the library gives afresh.
#include <gtest/gtest.h>

#include "browse/model/WebLibrary.h"
#include "browse/tests/browse_test_util.h"
#include "core/db/EventTable.h"
#include "core/db/WebMediaTable.h"
#include "platform/ui/WinUser.h"
#include "tests/support/HeadlessScreen.h"

namespace browsetest {
namespace {

// Drives the cloud library's write path against a webdb opened beside the local library for each
// test. Uploads are described as UploadItem records, passed to AddToWebLibrary or
// UpdateUploadedMedia, and the outcome is checked from two sides: SQL run by a separate process,
// and the tables, lists or change record held in this one. The batch tests open the cloud
// transaction themselves and end it after the call, since AddToWebLibrary works inside a
// transaction its caller owns. Both libraries hang off the same db object, so a TRUE or FALSE
// argument decides which one a call reaches, and several tests also check that the local one kept
// its rows.
class WebLibrary : public ModelLibrary {
  protected:
    void SetUp() override {
        ModelLibrary::SetUp();
        ASSERT_TRUE(db.OpenWebDatabase());
        web = dynamic_cast<CWebMediaTable*>(db.GetTable("Tbl_Media", TRUE));
        ASSERT_TRUE(web);
    }
    // The model's lists are freed while webdb is still open, and the base fixture is torn down
    // last because it owns the db and model used here.
    void TearDown() override {
        model.FreeLists();
        db.CloseWebDatabase();
        ModelLibrary::TearDown();
    }
    // The query runs in a sqlite3 process of its own, so it sees only what has been committed, not
    // the rows of a transaction still open in this process.
    std::string WebSql(const std::string& query) const {
        return CommandOutput("sqlite3 " + Quote(library + "/webdb") + " " + Quote(query));
    }

    // Borrowed from db, which hands it out in SetUp; nothing here frees it.
    CWebMediaTable* web = nullptr;
};

// Six items go in and the last is marked as not done, so five rows are expected. Even items carry
// an account key and odd ones a plain key, which lets one batch show both ways a key is stored.
TEST_F(WebLibrary, ACloudImportAddsRowsUnderFolderTagsWithPlaces) {
    std::vector<std::unique_ptr<CMediaObject>> pictures;
    std::vector<UploadItem> items;
    for (size_t i = 0; i < FixturePictures().size(); ++i) {
        // Each picture lives behind a unique_ptr, so the raw pointer kept in the item stays good
        // when the vector grows.
        pictures.push_back(PreparedPicture(FixturePath(FixturePictures()[i].path)));
        ASSERT_TRUE(pictures.back());
        UploadItem item;
        item.done = i != 5;  // the last one failed to upload
        item.record = pictures.back().get();
        item.kind = i % 2 == 0 ? UploadItem::kAccountKey : UploadItem::kPlainKey;
        item.key = (i % 2 == 0 ? "a/key" : "key") + std::to_string(i);
        item.pieces = static_cast<int>(i) + 1;
        item.metaNumber = 3;
        items.push_back(item);
    }
    FolderTagCache cache;
    WebLibraryBatch batch;
    batch.library = &db;
    batch.cloudShown = true;
    batch.importRunning = true;
    batch.folderTag = &cache;
    // With five finished items the batch commits after the second and the fourth. The fifth stays
    // in the open transaction until EndTransaction, which is why the outside process counts 4
    // first and 5 rows later.
    batch.commitEvery = 2;
    LibraryChange change;
    int count = -1;
    db.BeginTransaction(nullptr, TRUE);
    ASSERT_TRUE(AddToWebLibrary(batch, items, &count, change));
    EXPECT_EQ(count, 5);
    // Committed every two items: another process sees the first four already.
    EXPECT_EQ(WebSql("select count(*) from tbl_media;"), "4\n");
    db.EndTransaction(nullptr, FALSE, TRUE);

    // The prefix of an account key is not stored in the key column but shown by the status:
    // "a/key0" becomes key0 with status 16, while the plain "key1" keeps status 0. The numb column
    // is the item's pieces, i + 1.
    EXPECT_EQ(WebSql("select key, status, numb, metanumb, title from tbl_media order by media_id;"),
              "key0|16|1|3|a1\nkey1|0|2|3|a2\nkey2|16|3|3|b1\nkey3|0|4|3|c1\nkey4|16|5|3|c2\n");
    // The batch left the new row's id in each record, and GetObjectKey puts the prefix back, so
    // key0 with status 16 reads as "a/key0" again.
    for (size_t i = 0; i < 5; ++i) {
        std::string key;
        ASSERT_TRUE(web->GetObjectKey(items[i].record->mediaId, key));
        EXPECT_EQ(key, items[i].key);
    }
    // Folder tags are told apart by case: Trip and trip are two tags, and their 2 and 3 links add
    // up to the five rows.
    EXPECT_EQ(
        WebSql("select e.name, count(*) from tbl_event e, tbl_eventmedia m where e.id=m.id group by e.id "
               "order by e.name;"),
        "Trip|2\ntrip|3\n");
    // Three of the rows have a place but only two places exist, so two media share one.
    EXPECT_EQ(WebSql("select count(*), count(distinct place_id) from tbl_media where place_id>0;"), "3|2\n");
    EXPECT_EQ(WebSql("select zoomlevel from tbl_place group by zoomlevel;"), "13\n");
    EXPECT_EQ(Sql("select count(*) from tbl_media;"), "0\n");  // the local library is untouched
    EXPECT_EQ(change.refresh, unsigned{LibraryChange::kTags | LibraryChange::kAllMedia |
                                       LibraryChange::kPlaces | LibraryChange::kDates});

    // The user-interface thread applies the change to the cloud lists it shows.
    SetCloudLibraryShown(true);
    model.SetCurrentView(kDateCategory);
    model.SetCurrentView(kTagCategory);
    model.GetCategoryList(kTagCategory, true);
    ops.ApplyChange(change);
    FreshLists fresh(db, &measurer);
    EXPECT_EQ(IdLines(model.GetCategoryList(kTagCategory, false)), IdLines(fresh.Tags()));
    EXPECT_EQ(TreeLines(model.GetMediaList(kTagCategory)), TreeLines(fresh.All()));
    EXPECT_EQ(TreeLines(model.GetCategoryList(kDateCategory, false)), TreeLines(fresh.Dates()));
    EXPECT_EQ(TreeLines(fresh.All()).substr(0, 8), "total 5\n");
}

// Uploads media the local library already knows, with no import running and no folder tag cache.
// The tag and place expected in webdb therefore have to come from the local rows.
TEST_F(WebLibrary, UploadedLocalMediaTakeTheirTagsAndPlaceAlong) {
    const auto ids = ImportAll();
    auto* events = dynamic_cast<CEventTable*>(db.GetTable("Tbl_Event", FALSE));
    CTagTree party(FALSE);
    party.SetName("party");
    ASSERT_TRUE(InsertEvent(&party, events, -1));
    for (const std::int64_t id : ids)
        ASSERT_TRUE(AddMediaToEvent(events, party.id, id));
    // Taken before the upload, to be compared with the same query afterwards.
    const std::string importTimes = Sql("select media_id, importtime from tbl_attrib order by media_id;");
    auto* local = dynamic_cast<CMediaTable*>(db.GetTable("Tbl_Media", FALSE));
    // The fixture must hold both a medium with a place and one without: std::stoll throws on the
    // empty output of a query that finds no row.
    const std::int64_t placed = std::stoll(Sql("select media_id from tbl_media where place_id>0 limit 1;"));
    const std::int64_t unplaced = std::stoll(Sql("select media_id from tbl_media where place_id=0 limit 1;"));
    std::vector<std::unique_ptr<CMediaRecord>> records;
    std::vector<UploadItem> items;
    for (const std::int64_t id : {placed, unplaced}) {
        records.push_back(local->NewMediaItem(id));
        ASSERT_TRUE(records.back());
        // A recognisable import time that should reach only the cloud rows. The title is emptied
        // so that the "a1" expected below has to be filled in by the batch.
        records.back()->importTime = 777;
        records.back()->title.clear();
        ASSERT_TRUE(local->GetFilePath(id, records.back()->path));
        UploadItem item;
        item.done = true;
        item.record = records.back().get();
        item.kind = UploadItem::kGigabyteKey;
        item.key = "u/copy" + std::to_string(id);
        item.pieces = 1;
        items.push_back(item);
    }
    WebLibraryBatch batch;
    batch.library = &db;
    LibraryChange change;
    int count = 0;
    db.BeginTransaction(nullptr, TRUE);
    ASSERT_TRUE(AddToWebLibrary(batch, items, &count, change));
    db.EndTransaction(nullptr, FALSE, TRUE);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(WebSql("select key, status, importtime from tbl_media order by media_id;"),
              "copy" + std::to_string(placed) + "|32|777\ncopy" + std::to_string(unplaced) + "|32|777\n");
    // All imported media carry the tag locally, but only the two uploaded ones are linked in
    // webdb.
    EXPECT_EQ(
        WebSql("select e.name, count(*) from tbl_event e, tbl_eventmedia m where e.id=m.id group by e.id;"),
        "party|2\n");
    // The place came along by its coordinates; the local library's import times are as they were.
    EXPECT_EQ(WebSql("select round(p.longitude, 4), round(p.latitude, 4) from tbl_media m, tbl_place p where "
                     "m.place_id=p.id;"),
              Sql("select round(p.longitude, 4), round(p.latitude, 4) from tbl_media m, tbl_place p where "
                  "m.place_id=p.id and m.media_id=" +
                  std::to_string(placed) + ";"));
    EXPECT_EQ(Sql("select media_id, importtime from tbl_attrib order by media_id;"), importTimes);
    EXPECT_EQ(WebSql("select title from tbl_media order by media_id limit 1;"), "a1\n");
    // The local library is shown: the cloud lists learn nothing now.
    EXPECT_TRUE(change.added.empty());
    EXPECT_EQ(change.refresh, 0u);
}

// Replaces the stored object of an existing row. The three items cover a row that exists, an id
// that has no row, and an item not marked as done; only the first may count.
TEST_F(WebLibrary, UploadedMediaGetTheirNewKeysAndHandTheOldOnesBack) {
    WebMediaInfo row;
    row.key = "oldkey";
    row.numb = 2;
    row.title = "x";
    ASSERT_TRUE(web->InsertMedia(&row));
    CMediaRecord record;
    record.mediaId = row.mediaId;
    record.fileType = 1;
    record.fileSize = 4096;
    record.width = 800;
    record.height = 600;
    CMediaRecord missing;
    missing.mediaId = 9999;
    std::vector<UploadItem> items(3);
    items[0] = {true, &record, "a/newkey", 5, UploadItem::kAccountKey, 0};
    items[1] = {true, &missing, "a/other", 1, UploadItem::kAccountKey, 0};
    items[2] = {false, &record, "a/skipped", 1, UploadItem::kAccountKey, 0};
    int count = 0;
    ASSERT_TRUE(UpdateUploadedMedia(db, &count, items));
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(items[0].done);
    // The item now holds what the row held before: key and piece count are swapped, so the caller
    // learns that the old object was "oldkey" in 2 pieces while the row has "newkey" in 5.
    EXPECT_EQ(items[0].key, "oldkey");
    EXPECT_EQ(items[0].pieces, 2);
    // An item whose row is not found loses its done mark, though the call as a whole still
    // succeeds.
    EXPECT_FALSE(items[1].done);
    EXPECT_FALSE(items[2].done);
    EXPECT_EQ(WebSql("select key, status, numb, file_type, size, meta1, meta2 from tbl_media;"),
              "newkey|16|5|1|4096|800|600\n");
    std::string key;
    ASSERT_TRUE(web->GetObjectKey(row.mediaId, key));
    EXPECT_EQ(key, "a/newkey");
    std::vector<UploadItem> none;
    // An empty list makes the call return false, and count, still 1 from the call before, is set
    // back to 0.
    EXPECT_FALSE(UpdateUploadedMedia(db, &count, none));
    EXPECT_EQ(count, 0);
}

// In the cloud library every change of tags or places is announced to the main frame; in the local one none.
TEST_F(WebLibrary, TagAndPlaceChangesOfTheCloudLibraryAreAnnounced) {
    test_support::ScopedFixedPitchScreen screen;
    test_support::RegisterWhiteWindowClass("BrowseFrameStandIn");
    const HWND frame = CreateWindowExA(0, "BrowseFrameStandIn", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                       nullptr, nullptr);
    ASSERT_TRUE(frame);
    ops.SetFrameWindow(frame);
    // Counts the announcements waiting for the frame and removes them, so each call reports only
    // those queued since the last one. The filter leaves other messages in the queue.
    const auto announcements = [&] {
        int count = 0;
        MSG msg;
        while (
            PeekMessageA(&msg, frame, kCloudLibraryChangedMessage, kCloudLibraryChangedMessage, PM_REMOVE)) {
            EXPECT_EQ(msg.wParam, 1u);
            ++count;
        }
        return count;
    };
    auto local = std::make_unique<CTagTree>(FALSE);
    local->SetName("local");
    BOOL inserted = FALSE;
    ASSERT_TRUE(ops.InsertCategoryItem(local, nullptr, kTagCategory, &inserted));
    EXPECT_EQ(announcements(), 0);

    SetCloudLibraryShown(true);
    model.SetCurrentView(kTagCategory);
    ASSERT_TRUE(model.GetCategoryList(kTagCategory, true));
    auto tag = std::make_unique<CTagTree>(FALSE);
    tag->SetName("cloud");
    ASSERT_TRUE(ops.InsertCategoryItem(tag, nullptr, kTagCategory, &inserted));
    ASSERT_TRUE(inserted);
    CTagTree* item =
        model.FindCategoryItem(kTagCategory, model.GetCategoryList(kTagCategory, false)->front()->id);
    item->SetName("cloud renamed");
    ASSERT_TRUE(ops.RenameCategoryItem(item));
    ASSERT_TRUE(ops.DeleteEmptyTags());
    // One each for the insert, the rename and the deletion. The cloud tag has no media, so
    // DeleteEmptyTags removes it, while the equally empty local tag stays because the cloud
    // library is the one shown.
    EXPECT_EQ(announcements(), 3);
    EXPECT_EQ(WebSql("select count(*) from tbl_event;"), "0\n");
    EXPECT_EQ(Sql("select name from tbl_event;"), "local\n");
    DestroyWindow(frame);
}

// A cloud import whose webdb fills up partway (a page limit, as SQLite meets a full disk): the batch stops
// and reports failure, so the upload job rolls it back; what an earlier intermediate commit kept is whole
// (each medium linked to a tag that exists, no tag without media), and no rolled-back tag id stays cached.
TEST_F(WebLibrary, ACloudImportThatFillsTheDiskKeepsOnlyWholeCommittedChunks) {
    struct Case {
        int commitEvery;
        bool chunksBeforeTheLoss;
    };
    // With 600 items, an interval of 100000 is never reached, so the rollback must leave nothing.
    // An interval of 4 commits several chunks before the pages run out.
    for (const Case c : {Case{100000, false}, Case{4, true}}) {
        SCOPED_TRACE("commit every " + std::to_string(c.commitEvery));
        ASSERT_TRUE(db.GetTable("Tbl_Event", TRUE) && db.GetTable("Tbl_Place", TRUE));
        CppSQLite3DB* cloud = db.GetConnection(TRUE);
        cloud->Execute("delete from Tbl_EventMedia; delete from Tbl_Media; delete from Tbl_Event;");
        // Sized once and not grown afterwards, because the items point into it.
        std::vector<CMediaRecord> records(600);
        std::vector<UploadItem> items;
        for (size_t i = 0; i < records.size(); ++i) {
            records[i].path =
                "/pictures/folder" + std::to_string(i / 7) + "/IMG_" + std::to_string(i) + ".jpg";
            records[i].title = std::string(150, 't') + std::to_string(i);
            records[i].mediaType = 0;
            UploadItem item;
            item.done = true;
            item.record = &records[i];
            item.key = "u/object" + std::to_string(i);
            item.kind = UploadItem::kGigabyteKey;
            items.push_back(item);
        }
        FolderTagCache cache;
        WebLibraryBatch batch;
        batch.library = &db;
        batch.importRunning = true;
        batch.folderTag = &cache;
        batch.commitEvery = c.commitEvery;
        ASSERT_TRUE(db.BeginTransaction(nullptr, TRUE));
        const int pages = cloud->QueryInt("PRAGMA main.page_count;");
        // Leaves room for eight more pages, far less than 600 rows with titles of over 150
        // characters need.
        cloud->QueryInt(("PRAGMA main.max_page_count=" + std::to_string(pages + 8) + ";").c_str());
        LibraryChange change;
        int count = -1;
        EXPECT_FALSE(AddToWebLibrary(batch, items, &count, change));
        EXPECT_EQ(cache.id, 0);
        // The second argument asks for a rollback here, which undoes only what followed the last
        // intermediate commit.
        db.EndTransaction(nullptr, TRUE, TRUE);
        // The page limit belongs to this connection, which the next case uses again, so it is
        // raised before going on.
        cloud->QueryInt("PRAGMA main.max_page_count=1073741823;");

        const int kept = std::stoi(WebSql("select count(*) from tbl_media;"));
        EXPECT_LT(kept, static_cast<int>(records.size())) << "the page limit was never reached";
        EXPECT_EQ(kept > 0, c.chunksBeforeTheLoss);
        // Kept rows come in whole chunks. For the interval of 100000 this holds only when kept is
        // 0, as fewer than 600 rows can be there.
        EXPECT_EQ(kept % c.commitEvery, 0);
        // Three checks of the links follow: a medium without exactly one existing tag, a link with
        // either end missing, and a tag that no link uses.
        EXPECT_EQ(WebSql("select count(*) from tbl_media m where (select count(*) from tbl_eventmedia l, "
                         "tbl_event e where l.media_id=m.media_id and e.id=l.id)<>1;"),
                  "0\n");
        EXPECT_EQ(
            WebSql("select count(*) from tbl_eventmedia l where not exists (select 1 from tbl_event e "
                   "where e.id=l.id) or not exists (select 1 from tbl_media m where m.media_id=l.media_id);"),
            "0\n");
        EXPECT_EQ(WebSql("select count(*) from tbl_event e where not exists (select 1 from tbl_eventmedia l "
                         "where l.id=e.id);"),
                  "0\n");
    }
}

}  // namespace
}  // namespace browsetest
