// The library operations on a library made by the project's own import: after each operation the sqlite3
// tool shows the expected rows, and the lists the operations patched equal the lists a fresh model builds
// from the same tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "browse/tests/browse_test_util.h"
#include "cloud/layout/FileDigests.h"
#include "core/db/DateTable.h"
#include "core/db/EventTable.h"
#include "core/db/PlaceTable.h"
#include "core/db/WebMediaTable.h"
#include "media/items/MediaObjectMaker.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SqliteTrouble.h"

namespace browsetest {
namespace {

class LibraryOps : public ModelLibrary {
  protected:
    using Fresh = FreshLists;
    Fresh Rebuilt() { return Fresh(db, &measurer); }

    // Caches every list, with the date view made first.
    void CacheEverything(int currentKind) {
        model.SetCurrentView(kDateCategory);
        model.SetCurrentView(currentKind);
        ASSERT_TRUE(model.GetCategoryList(kTagCategory, true));
        ASSERT_TRUE(model.GetCategoryList(kPlaceCategory, true));
        ASSERT_TRUE(model.GetMediaList(kTagCategory));
    }

    std::int64_t IdOf(const char* fileName) {
        return std::stoll(
            Sql(std::string("select media_id from tbl_attrib where file_name='") + fileName + "';"));
    }

    // Tags made through the event table, with links to the given media.
    std::int64_t MakeTag(const char* name, const std::vector<std::int64_t>& media = {}) {
        auto* events = dynamic_cast<CEventTable*>(db.GetTable("Tbl_Event", FALSE));
        CTagTree tag(FALSE);
        tag.SetName(name);
        EXPECT_TRUE(InsertEvent(&tag, events, -1));
        for (const std::int64_t id : media)
            EXPECT_TRUE(AddMediaToEvent(events, tag.id, id));
        return tag.id;
    }
};

// The date tree's month, year and list totals follow a deleted medium, so the tree equals the one the
// library gives afresh.
TEST_F(LibraryOps, DeleteMediaKeepsTheDateTreeTotals) {
    ImportAll();
    CacheEverything(kTagCategory);
    const std::int64_t london = IdOf("c1.jpg");
    ASSERT_TRUE(ops.DeleteMedia(london));
    EXPECT_EQ(Sql("select count(*) from tbl_media where media_id=" + std::to_string(london) + ";"), "0\n");
    Fresh fresh = Rebuilt();
    EXPECT_EQ(TreeLines(model.GetCategoryList(kDateCategory, false)), TreeLines(fresh.Dates()));
    EXPECT_EQ(TreeLines(model.GetMediaList(kTagCategory)), TreeLines(fresh.All()));
    EXPECT_EQ(MediaLines(model.GetMediaList(kTagCategory)), MediaLines(fresh.All()));
    EXPECT_EQ(TreeLines(model.GetCategoryList(kPlaceCategory, false)), TreeLines(fresh.Places()));
    // A medium without a place leaves the places' total alone.
    ASSERT_TRUE(ops.DeleteMedia(IdOf("d1.jpg")));
    Fresh after = Rebuilt();
    EXPECT_EQ(TreeLines(model.GetCategoryList(kPlaceCategory, false)), TreeLines(after.Places()));
    EXPECT_EQ(TreeLines(model.GetCategoryList(kDateCategory, false)), TreeLines(after.Dates()));
    EXPECT_FALSE(ops.DeleteMedia(0));
}

TEST_F(LibraryOps, DeleteMediaListPatchesTheShownCategoryAndRebuildsTheRest) {
    ImportAll();
    const std::vector<std::int64_t> ids = {IdOf("a1.jpg"), IdOf("c2.jpg")};
    for (const int kind : {kTagCategory, kPlaceCategory, kDateCategory}) {
        SCOPED_TRACE(kind);
        model.FreeLists();
        CacheEverything(kind);
        const CTagTable::NodeList* all = model.GetMediaList(kTagCategory);
        const CTagTable::NodeList* places = model.GetCategoryList(kPlaceCategory, false);
        db.BeginTransaction(nullptr, FALSE);  // deleted, then put back below
        ASSERT_TRUE(ops.DeleteMediaList(ids, kind));
        Fresh fresh = Rebuilt();
        EXPECT_EQ(MediaLines(model.GetMediaList(kTagCategory)), MediaLines(fresh.All()));
        EXPECT_EQ(TreeLines(model.GetMediaList(kTagCategory)), TreeLines(fresh.All()));
        EXPECT_EQ(TreeLines(model.GetCategoryList(kPlaceCategory, false)), TreeLines(fresh.Places()));
        EXPECT_EQ(TreeLines(model.GetCategoryList(kDateCategory, false)), TreeLines(fresh.Dates()));
        // Patched in place for the category shown; other lists rebuilt.
        EXPECT_EQ(model.GetMediaList(kTagCategory) == all, kind == kTagCategory);
        EXPECT_EQ(model.GetCategoryList(kPlaceCategory, false) == places, kind == kPlaceCategory);
        db.EndTransaction(nullptr, TRUE, FALSE);
    }
    EXPECT_TRUE(ops.DeleteMediaList({}, kTagCategory));
    EXPECT_EQ(Sql("select count(*) from tbl_media;"), "6\n");
}

TEST_F(LibraryOps, InsertedTagsStandWhereTheyAreAskedFor) {
    ImportAll();
    for (const char* name : {"one", "two", "three"})
        MakeTag(name);
    model.SetCurrentView(kTagCategory);
    CTagTable::NodeList* tags = model.GetCategoryList(kTagCategory, true);
    const auto inDatabase = [&] { return Sql("select id from tbl_event order by position desc;"); };

    auto top = std::make_unique<CTagTree>(FALSE);
    top->SetName("top");
    CTagTree* topItem = top.get();
    BOOL inserted = FALSE;
    ASSERT_TRUE(ops.InsertCategoryItem(top, nullptr, kTagCategory, &inserted));
    EXPECT_TRUE(inserted);
    EXPECT_FALSE(top);  // the list owns it
    EXPECT_EQ(tags->front().get(), topItem);
    EXPECT_EQ(topItem->nameWidth, 21);
    EXPECT_EQ(IdLines(tags), inDatabase());

    const CTagTree* anchor = (*tags)[2].get();
    auto middle = std::make_unique<CTagTree>(FALSE);
    middle->SetName("middle");
    ASSERT_TRUE(ops.InsertCategoryItem(middle, anchor, kTagCategory, &inserted));
    EXPECT_TRUE(inserted);
    EXPECT_EQ((*tags)[3].get(), anchor);
    EXPECT_STREQ(Sql("select name from tbl_event where id=" + std::to_string((*tags)[2]->id) + ";").c_str(),
                 "middle\n");
    EXPECT_EQ(IdLines(tags), inDatabase());

    // An anchor no longer in the list: the row is stored, the item stays with the caller.
    CTagTree gone(FALSE);
    gone.id = MakeTag("gone");
    auto orphan = std::make_unique<CTagTree>(FALSE);
    orphan->SetName("orphan");
    ASSERT_TRUE(ops.InsertCategoryItem(orphan, &gone, kTagCategory, &inserted));
    EXPECT_FALSE(inserted);
    ASSERT_TRUE(orphan);
    EXPECT_GT(orphan->id, 0);
    EXPECT_EQ(Sql("select count(*) from tbl_event where name='orphan';"), "1\n");

    EXPECT_FALSE(ops.InsertCategoryItem(orphan, nullptr, kDateCategory, &inserted));
    std::unique_ptr<CTagTree> none;
    EXPECT_FALSE(ops.InsertCategoryItem(none, nullptr, kTagCategory, &inserted));
}

TEST_F(LibraryOps, InsertedPlacesAreRenumberedAndTheGridIsTold) {
    ImportAll();
    model.SetCurrentView(kPlaceCategory);
    CTagTable::NodeList* places = model.GetCategoryList(kPlaceCategory, true);
    ASSERT_EQ(places->size(), 2u);
    std::vector<int> told;
    ops.SetGroupInsertedHandler([&](int index) { told.push_back(index); });
    auto place = std::make_unique<CTagTree>(TRUE);
    place->SetName("Harbour");
    place->longitude = 10.5;
    place->latitude = 53.5;
    place->zoomLevel = 15;
    BOOL inserted = FALSE;
    ASSERT_TRUE(ops.InsertCategoryItem(place, places->back().get(), kPlaceCategory, &inserted));
    ASSERT_TRUE(inserted);
    EXPECT_EQ(told, std::vector<int>{1});
    for (size_t i = 0; i < places->size(); ++i)
        EXPECT_EQ((*places)[i]->index, static_cast<int>(i));
    EXPECT_EQ(IdLines(places), Sql("select id from tbl_place order by position desc;"));
    EXPECT_EQ(Sql("select name, longitude, latitude, zoomlevel from tbl_place where id=" +
                  std::to_string((*places)[1]->id) + ";"),
              "Harbour|10.5|53.5|15\n");
    EXPECT_EQ(places->front()->position, 3);  // the placed media's total stays with the first place
}

TEST_F(LibraryOps, DeletingAPlaceClearsItsMarksEverywhere) {
    ImportAll();
    CacheEverything(kPlaceCategory);
    CTagTable::NodeList* places = model.GetCategoryList(kPlaceCategory, false);
    const auto london =
        std::find_if(places->begin(), places->end(), [](const auto& p) { return p->childCount == 2; });
    ASSERT_NE(london, places->end());
    const std::int64_t placeId = (*london)->id;
    ASSERT_TRUE(ops.DeleteCategoryItem(london->get(), kPlaceCategory));
    EXPECT_EQ(Sql("select count(*) from tbl_media where place_id=" + std::to_string(placeId) + ";"), "0\n");
    EXPECT_EQ(Sql("select count(*) from tbl_place where id=" + std::to_string(placeId) + ";"), "0\n");
    Fresh fresh = Rebuilt();
    EXPECT_EQ(IdLines(places), IdLines(fresh.Places()));
    EXPECT_EQ(TreeLines(places), TreeLines(fresh.Places()));
    for (size_t i = 0; i < places->size(); ++i)
        EXPECT_EQ((*places)[i]->index, static_cast<int>(i));
    const auto marks = [](const CTagTable::NodeList* list) {
        std::string text;
        for (const auto& group : *list)
            for (const CLibraryEntry* e : *group->children)
                if (static_cast<const CMedia*>(e)->status & CMedia::kHasPlace)
                    text += std::to_string(e->EntryId()) + " ";
        return text;
    };
    EXPECT_EQ(marks(model.GetMediaList(kTagCategory)), marks(fresh.All()));
    EXPECT_EQ(marks(model.GetCategoryList(kDateCategory, false)), marks(fresh.Dates()));
    EXPECT_EQ(marks(fresh.All()), std::to_string(IdOf("a1.jpg")) + " ");
}

TEST_F(LibraryOps, DeletingATagRemovesItsLinks) {
    const auto ids = ImportAll();
    const std::int64_t tag = MakeTag("party", ids);
    MakeTag("quiet");
    model.SetCurrentView(kTagCategory);
    CTagTable::NodeList* tags = model.GetCategoryList(kTagCategory, true);
    ASSERT_TRUE(ops.DeleteCategoryItem(model.FindCategoryItem(kTagCategory, tag), kTagCategory));
    EXPECT_EQ(Sql("select count(*) from tbl_eventmedia;"), "0\n");
    EXPECT_EQ(IdLines(tags), Sql("select id from tbl_event order by position desc;"));
    EXPECT_EQ(tags->front()->index, 0);
    EXPECT_FALSE(ops.DeleteCategoryItem(nullptr, kTagCategory));
}

TEST_F(LibraryOps, RenameChangesTheRowOnly) {
    const std::int64_t tag = MakeTag("old");
    model.SetCurrentView(kTagCategory);
    CTagTree* item = model.FindCategoryItem(kTagCategory, tag);
    ASSERT_TRUE(item);
    CTagTree renamed(FALSE);
    renamed.id = tag;
    renamed.SetName("a much longer name");
    ASSERT_TRUE(ops.RenameCategoryItem(&renamed));
    EXPECT_EQ(Sql("select name from tbl_event;"), "a much longer name\n");
    EXPECT_EQ(item->nameWidth, 21);  // measured when the list was built
    model.SetCurrentView(kDateCategory);
    EXPECT_FALSE(ops.RenameCategoryItem(&renamed));
}

TEST_F(LibraryOps, DeleteEmptyTagsOnlyFromTheTagsView) {
    const auto ids = ImportAll();
    MakeTag("full", {ids[0]});
    MakeTag("empty");
    model.SetCurrentView(kPlaceCategory);
    EXPECT_FALSE(ops.DeleteEmptyTags());
    EXPECT_EQ(Sql("select count(*) from tbl_event;"), "2\n");
    model.SetCurrentView(kTagCategory);
    CTagTable::NodeList* all = model.GetMediaList(kTagCategory);
    model.SetShownList(true, all);
    model.GetCategoryList(kTagCategory, true);
    ASSERT_TRUE(ops.DeleteEmptyTags());
    EXPECT_EQ(Sql("select name from tbl_event;"), "full\n");
    EXPECT_EQ(IdLines(model.GetCategoryList(kTagCategory, false)), Sql("select id from tbl_event;"));
    EXPECT_EQ(model.CurrentView()->shownList, model.GetMediaList(kTagCategory));
}

// Folders of the same name make one tag wherever they are; names that differ in case make two.
TEST_F(LibraryOps, FolderImportTagsByFolderNameByteForByte) {
    ops.BeginImport();
    db.BeginTransaction(nullptr, FALSE);
    for (const FixturePicture& p : FixturePictures()) {
        auto object = PreparedPicture(FixturePath(p.path));
        ASSERT_TRUE(object) << p.path;
        EXPECT_TRUE(ops.ImportIntoFolderTag(object.get())) << p.path;
        EXPECT_GT(object->mediaId, 0);
    }
    model.SetCurrentView(kTagCategory);
    model.GetCategoryList(kTagCategory, true);
    ops.RefreshAfterImport();
    EXPECT_EQ(ops.ImportCount(), 6);
    EXPECT_FALSE(db.GetConnection(FALSE)->m_bInTransaction);
    EXPECT_EQ(Sql("select e.name, count(*) from tbl_event e, tbl_eventmedia m where e.id=m.id group by e.id "
                  "order by e.name;"),
              "Trip|2\nmisc|1\ntrip|3\n");
    EXPECT_EQ(IdLines(model.GetCategoryList(kTagCategory, false)),
              Sql("select id from tbl_event order by position desc;"));
    // The same files again are in the library already: skipped.
    ops.BeginImport();
    for (const FixturePicture& p : FixturePictures()) {
        auto object = PreparedPicture(FixturePath(p.path));
        EXPECT_FALSE(ops.ImportIntoFolderTag(object.get())) << p.path;
    }
    EXPECT_EQ(Sql("select count(*) from tbl_media;"), "6\n");
    EXPECT_FALSE(ops.ImportIntoFolderTag(nullptr));
}

// A folder name longer than a tag name may be is stored cut; the folder's files find that tag again after
// files of another folder came between.
TEST_F(LibraryOps, ALongFolderNameKeepsOneTag) {
    const std::string longFolder = dir.File(std::string(210, 'x'));
    const std::vector<std::string> files = {longFolder + "/one.jpg", dir.File("short/two.jpg"),
                                            longFolder + "/three.jpg"};
    int size = 120;
    for (const std::string& file : files)
        ASSERT_TRUE(MakeFixture(file, size += 4, "2022:03:04 05:06:07"));
    ops.BeginImport();
    db.BeginTransaction(nullptr, FALSE);
    for (const std::string& file : files) {
        auto object = PreparedPicture(file);
        ASSERT_TRUE(object);
        EXPECT_TRUE(ops.ImportIntoFolderTag(object.get())) << file;
    }
    ops.RefreshAfterImport();
    EXPECT_EQ(
        Sql("select length(e.name), count(*) from tbl_event e, tbl_eventmedia m where e.id=m.id group by "
            "e.id order by 1;"),
        "5|1\n200|2\n");
}

// A folder named under an 8-bit locale gives a tag whose name can be shown (its stray byte read as Latin-1);
// the file keeps its real path.
TEST_F(LibraryOps, AFolderNameThatIsNotUtf8GivesATagThatCanBeShown) {
    const std::string file = dir.File("caf\xE9/photo.jpg");
    ASSERT_TRUE(MakeFixture(file, 124, "2022:03:04 05:06:07"));
    ops.BeginImport();
    db.BeginTransaction(nullptr, FALSE);
    auto object = PreparedPicture(file);
    ASSERT_TRUE(object);
    EXPECT_TRUE(ops.ImportIntoFolderTag(object.get()));
    ops.RefreshAfterImport();
    EXPECT_EQ(Sql("select hex(name) from tbl_event;"), "636166C3A9\n");  // "café" in UTF-8
    EXPECT_EQ(object->path, file);
}

TEST_F(LibraryOps, FolderImportCommitsAsItGoes) {
    ops.SetImportCommitInterval(2);
    ops.BeginImport();
    db.BeginTransaction(nullptr, FALSE);
    for (size_t i = 0; i < 3; ++i) {
        auto object = PreparedPicture(FixturePath(FixturePictures()[i].path));
        ASSERT_TRUE(ops.ImportIntoFolderTag(object.get()));
    }
    EXPECT_TRUE(db.GetConnection(FALSE)->m_bInTransaction);
    // Another process sees what was committed: the first two files with their links.
    EXPECT_EQ(Sql("select count(*) from tbl_media; select count(*) from tbl_eventmedia;"), "2\n2\n");
    ops.RefreshAfterImport();
    EXPECT_EQ(Sql("select count(*) from tbl_media; select count(*) from tbl_eventmedia;"), "3\n3\n");
}

// A full disk in the middle of a folder import: the files whose writes failed, and the files of a
// transaction SQLite gave up, count as not stored with the reason; the count is what the library holds,
// and the import goes on once there is room again.
TEST_F(LibraryOps, AFullDiskDuringAFolderImportCountsOnlyWhatIsStored) {
    ops.SetImportCommitInterval(2);
    ops.BeginImport();
    db.BeginTransaction(nullptr, FALSE);
    const auto pictures = FixturePictures();
    const auto import = [&](size_t i) {
        auto object = PreparedPicture(FixturePath(pictures[i].path));
        return object && ops.ImportIntoFolderTag(object.get());
    };
    ASSERT_TRUE(import(0));
    ASSERT_TRUE(import(1));  // committed
    ASSERT_TRUE(import(2));  // in the open transaction
    CppSQLite3DB* connection = db.GetConnection(FALSE);
    const int pages = connection->QueryInt("PRAGMA thumbdb.page_count;");
    connection->QueryInt(("PRAGMA thumbdb.max_page_count=" + std::to_string(pages) + ";").c_str());
    // A medium with a large thumbnail needs pages the database may not have.
    auto large = PreparedPicture(FixturePath(pictures[3].path));
    ASSERT_TRUE(large);
    large->thumbnail.reset(static_cast<BYTE*>(AlignedAlloc(200000)));
    std::fill_n(large->thumbnail.get(), 200000, BYTE{0x5A});
    large->thumbnailSize = 200000;
    EXPECT_FALSE(ops.ImportIntoFolderTag(large.get()));
    EXPECT_EQ(ops.LastImportRefusal(), CLibraryOps::ImportRefusal::kNotStored);
    EXPECT_EQ(ops.ImportFailure(), "disk full");
    connection->QueryInt("PRAGMA thumbdb.max_page_count=1073741823;");
    EXPECT_TRUE(import(4)) << "the import goes on when there is room again";
    EXPECT_TRUE(ops.RefreshAfterImport());
    const int stored = std::stoi(Sql("select count(*) from tbl_media;"));
    EXPECT_EQ(ops.ImportCount(), stored);
    EXPECT_EQ(ops.ImportNotStored(), 5 - stored);
    EXPECT_GE(ops.ImportNotStored(), 1);
    EXPECT_EQ(Sql("select count(*) from tbl_eventmedia m where m.id in (select id from tbl_event);"),
              std::to_string(stored) + "\n")
        << "every stored medium is linked to a folder tag that exists";
}

// The disk fills up when the import's last transaction is committed: the commit's failure is told and the
// media of that transaction are not counted.
TEST_F(LibraryOps, AFailedLastCommitOfAnImportIsTold) {
    ops.BeginImport();
    db.BeginTransaction(nullptr, FALSE);
    for (size_t i = 0; i < 2; ++i) {
        auto object = PreparedPicture(FixturePath(FixturePictures()[i].path));
        ASSERT_TRUE(object && ops.ImportIntoFolderTag(object.get()));
    }
    EXPECT_EQ(ops.ImportCount(), 2);
    {
        // The files may not grow any more: the commit cannot write the new pages.
        const auto size = [&](const char* name) { return std::filesystem::file_size(library + "/" + name); };
        test_support::FileSizeLimit fullDisk(std::max(size("mmdb"), size("thumbdb")));
        EXPECT_FALSE(ops.RefreshAfterImport());
    }
    EXPECT_EQ(ops.ImportCount(), 0);
    EXPECT_EQ(ops.ImportNotStored(), 2);
    EXPECT_EQ(ops.ImportFailure(), "disk full or not writable");
    EXPECT_FALSE(db.GetConnection(FALSE)->m_bInTransaction);
    EXPECT_EQ(Sql("select count(*) from tbl_media;"), "0\n");
}

// Another program holds the library's lock, or a page of its file is damaged: the import says which, where
// it gave SQLite's own words before.
TEST_F(LibraryOps, AnImportThatMeetsALockOrADamagedFileSaysWhich) {
    db.GetConnection(FALSE)->SetBusyTimeout(20);
    const auto import = [&](size_t i) {
        ops.BeginImport();
        auto object = PreparedPicture(FixturePath(FixturePictures()[i].path));
        EXPECT_TRUE(object);
        EXPECT_FALSE(object && ops.ImportIntoFolderTag(object.get()));
        EXPECT_EQ(ops.LastImportRefusal(), CLibraryOps::ImportRefusal::kNotStored);
        return ops.ImportFailure();
    };
    {
        test_support::HeldWriteLock other(library + "/mmdb");
        EXPECT_EQ(import(0), "the library is in use by another program");
    }
    EXPECT_EQ(Sql("select count(*) from tbl_media;"), "0\n");
    test_support::DamagePage(library + "/mmdb",
                             std::stoi(Sql("select rootpage from sqlite_master where name='Tbl_Attrib';")),
                             std::stoi(Sql("pragma page_size;")));
    EXPECT_EQ(import(1), "the library file is damaged");
}

TEST_F(LibraryOps, NewMediaAreThoseNotInTheShownLibrary) {
    ImportAll();
    CMediaRecord known(FixturePath("home/trip/a1.jpg"));
    known.mediaType = 0;
    CMediaRecord unknown(dir.File("elsewhere.jpg"));
    unknown.mediaType = 0;
    EXPECT_FALSE(ops.IsNewMedia(&known));
    EXPECT_TRUE(ops.IsNewMedia(&unknown));
    EXPECT_TRUE(ops.IsNewMedia(nullptr));

    // The cloud library knows its media by object key.
    ASSERT_TRUE(db.OpenWebDatabase());
    std::string key;
    ASSERT_GT(cloud::layout::ComputeMediaKey(known.path, key), 0);
    auto* web = dynamic_cast<CWebMediaTable*>(db.GetTable("Tbl_Media", TRUE));
    WebMediaInfo row;
    row.key = key;
    row.title = "a1";
    ASSERT_TRUE(web->InsertMedia(&row));
    SetCloudLibraryShown(true);
    EXPECT_FALSE(ops.IsNewMedia(&known));
    CMediaRecord other(FixturePath("misc/d1.jpg"));
    EXPECT_TRUE(ops.IsNewMedia(&other));
    EXPECT_TRUE(ops.IsNewMedia(&unknown));  // no file, no key
    auto object = PreparedPicture(other.path);
    EXPECT_FALSE(ops.ImportIntoFolderTag(object.get()));  // local library only
    SetCloudLibraryShown(false);
    db.CloseWebDatabase();
}

// The editor's saved copy joins its month group, or the list is rebuilt when its month has none.
TEST_F(LibraryOps, AddMediaFilePatchesItsMonthGroup) {
    ImportAll();
    const std::int64_t tag = MakeTag("edits");
    CacheEverything(kTagCategory);
    CTagTable::NodeList* all = model.GetMediaList(kTagCategory);
    const std::string may = dir.File("saved/may.jpg");
    ASSERT_TRUE(MakeFixture(may, 150, "2024:05:09 12:00:00"));
    GridPosition at;
    const std::vector<std::int64_t> tags = {tag};
    auto added = ops.AddMediaFile(may.c_str(), MediaObjectMaker::WithoutVideo(), &tags, 0, &at);
    ASSERT_TRUE(added);
    EXPECT_EQ(model.GetMediaList(kTagCategory), all);  // patched, not rebuilt
    EXPECT_EQ(at, (GridPosition{1, 2}));
    EXPECT_EQ((*all)[1]->children->at(2)->EntryId(), added->mediaId);
    Fresh fresh = Rebuilt();
    EXPECT_EQ(TreeLines(all), TreeLines(fresh.All()));
    EXPECT_EQ(TreeLines(model.GetCategoryList(kDateCategory, false)), TreeLines(fresh.Dates()));
    EXPECT_EQ(Sql("select count(*) from tbl_eventmedia where id=" + std::to_string(tag) +
                  " and media_id=" + std::to_string(added->mediaId) + ";"),
              "1\n");

    // A month no group holds: the list is built again and the position found in it.
    const std::string old = dir.File("saved/old.jpg");
    ASSERT_TRUE(MakeFixture(old, 154, "2021:02:02 12:00:00"));
    auto older = ops.AddMediaFile(old.c_str(), MediaObjectMaker::WithoutVideo(), nullptr, 0, &at);
    ASSERT_TRUE(older);
    Fresh again = Rebuilt();
    EXPECT_EQ(MediaLines(model.GetMediaList(kTagCategory)), MediaLines(again.All()));
    EXPECT_EQ(at, (GridPosition{static_cast<int>(model.GetMediaList(kTagCategory)->size()) - 1, 0}));
    EXPECT_FALSE(ops.AddMediaFile(nullptr, MediaObjectMaker::WithoutVideo(), nullptr, 0, &at));
    EXPECT_FALSE(
        ops.AddMediaFile(dir.File("missing.jpg").c_str(), MediaObjectMaker::WithoutVideo(), nullptr, 0, &at));
    EXPECT_FALSE(db.GetConnection(FALSE)->m_bInTransaction);
}

TEST_F(LibraryOps, AddMediaFileJoinsItsPlaceAndIsListedOnce) {
    ImportAll();
    model.SetCurrentView(kPlaceCategory);
    CTagTable::NodeList* places = model.GetCategoryList(kPlaceCategory, true);
    const CTagTree* target = places->back().get();
    const int before = target->childCount;
    const std::string file = dir.File("saved/placed.jpg");
    ASSERT_TRUE(MakeFixture(file, 158, "2024:05:10 12:00:00"));
    GridPosition at;
    ASSERT_FALSE(model.IsAllMediaCached());
    auto added = ops.AddMediaFile(file.c_str(), MediaObjectMaker::WithoutVideo(), nullptr, target->id, &at);
    ASSERT_TRUE(added);
    EXPECT_EQ(target->childCount, before + 1);
    EXPECT_EQ(at, (GridPosition{static_cast<int>(places->size()) - 1, before}));
    EXPECT_EQ(places->front()->position, 4);
    // The all-media list was built after the file was stored: it lists the file once, with its place mark.
    const CTagTable::NodeList* all = model.GetMediaList(kTagCategory);
    const std::string lines = MediaLines(all);
    const std::string id = std::to_string(added->mediaId) + "\n";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 7);
    EXPECT_NE(lines.find(id), std::string::npos);
    const CMedia* entry = CTagModel::FindMediaInGroups(all, added->mediaId, nullptr);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->status & CMedia::kHasPlace);
    EXPECT_EQ(Sql("select place_id from tbl_media where media_id=" + std::to_string(added->mediaId) + ";"),
              std::to_string(target->id) + "\n");
}

}  // namespace
}  // namespace browsetest
