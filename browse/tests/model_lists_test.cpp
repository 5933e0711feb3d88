// The tag model's cached lists on a library made by the project's own import, each compared with what the
// sqlite3 tool reads from the same file: tags, places, the date tree and all media by month.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include "browse/tests/browse_test_util.h"

#include "core/db/DateTable.h"
#include "core/db/EventTable.h"

namespace browsetest {
namespace {

// Day, month and year counts of the date tree as "YYYY-MM-DD|n" lines, newest first.
std::string DayLines(const CTagTable::NodeList* dates) {
    std::string text;
    for (const auto& node : *dates) {
        // The list holds year and month nodes beside the days. Printing just the days is enough,
        // because each day reaches its month through parent and its year through parent->parent.
        if (node->kind != CDateTable::kDayNode) continue;
        // A line such as "2024-05-17|12" with its line end and terminator takes 15 bytes, so 32
        // leaves room for larger counts; snprintf would cut a longer line rather than overrun the
        // buffer.
        char line[32];
        std::snprintf(line, sizeof line, "%04d-%02d-%02d|%d\n", static_cast<int>(node->parent->parent->id),
                      static_cast<int>(node->parent->id), static_cast<int>(node->id), node->childCount);
        text += line;
    }
    return text;
}

// picturetime counts 100-nanosecond steps from 1601: dividing by 10000000 gives seconds and
// subtracting 11644473600 moves the start to 1970, so 116444736000000000 becomes 0, which is
// 1970-01-01. The output has the same form and order as DayLines, so the two texts compare
// directly.
constexpr const char* kDayQuery =
    "select strftime('%Y-%m-%d', picturetime/10000000-11644473600, 'unixepoch') d, count(*) from tbl_media "
    "group by d order by d desc;";

// Of the five rows, the NULL and the empty name drop out, which leaves Hike (9), Beach (3) and
// beach (1) in falling position. The two spellings of beach stay separate tags.
TEST_F(ModelLibrary, TagsListKeepsNamedTagsInPositionOrder) {
    ImportAll();
    SqlWrite(
        "create table if not exists Tbl_EventMedia(id integer, media_id integer, unique (id,media_id) on "
        "conflict "
        "ignore);"
        "create table if not exists Tbl_Event(id integer primary key,name text,position integer default "
        "0,status integer default 0);"
        "insert into Tbl_Event(name,position,status) values('Beach',3,8),(NULL,5,0),('',4,0),('Hike',9,NULL),"
        "('beach',1,0);");
    // With false the call reads just the cache, so before the first build it gives null; true
    // builds the list and caches it.
    ASSERT_FALSE(model.GetCategoryList(kTagCategory, false));
    const CTagTable::NodeList* tags = model.GetCategoryList(kTagCategory, true);
    ASSERT_TRUE(tags);
    EXPECT_EQ(IdLines(tags), Sql("select id from tbl_event where length(name)>0 order by position desc;"));
    // Index 0 is Hike, whose position 9 is the highest, and index 1 is Beach; the width and status
    // checks below rest on that order.
    EXPECT_EQ((*tags)[0]->nameWidth, 28);
    EXPECT_EQ((*tags)[1]->status, 8);
    EXPECT_EQ((*tags)[0]->status, 0);                             // NULL status
    EXPECT_EQ(model.GetCategoryList(kTagCategory, false), tags);  // cached
}

// A failed build must leave the cache empty. If a half-made list were kept, the same request after
// the measurer is back would return it instead of building a proper one.
TEST_F(ModelLibrary, WithoutAMeasurerNoNameListIsBuiltOrCached) {
    model.SetNameMeasurer(nullptr);
    EXPECT_FALSE(model.GetCategoryList(kTagCategory, true));
    EXPECT_FALSE(model.GetCategoryList(kPlaceCategory, true));
    EXPECT_FALSE(model.IsCached(kTagCategory));
    model.SetNameMeasurer(&measurer);
    EXPECT_TRUE(model.GetCategoryList(kTagCategory, true));
    // 0 and 4 name no category, so they give null even when building is allowed and a measurer is
    // set.
    EXPECT_FALSE(model.GetCategoryList(0, true));
    EXPECT_FALSE(model.GetCategoryList(4, true));
}

TEST_F(ModelLibrary, PlacesCarryTheirMediaAndNullCoordinatesMeanNone) {
    ImportAll();
    model.GetCategoryList(kPlaceCategory, true);  // makes the table's own statements run once
    // The list cached by the line above was read before the two rows below exist. It has to go, or
    // the next request could answer from it without them.
    model.InvalidateCategory(kPlaceCategory, true);
    // Position 100 is meant to put Nowhere at the front, where the checks below look for it. The
    // second row has coordinates but an empty name, so it must not be listed.
    SqlWrite(
        "insert into Tbl_Place(name,position) values('Nowhere',100);"
        "insert into Tbl_Place(name,position,longitude,latitude) values('',50,1.0,2.0);");
    const CTagTable::NodeList* places = model.GetCategoryList(kPlaceCategory, true);
    ASSERT_TRUE(places);
    EXPECT_EQ(IdLines(places), Sql("select id from tbl_place where length(name)>0 order by position desc;"));
    const CTagTree& nowhere = *places->front();
    // 360 lies outside the valid range of both longitude and latitude, so it can stand for "no
    // coordinate" without being mistaken for a real one, as 0 would be.
    EXPECT_EQ(nowhere.longitude, 360.0);
    EXPECT_EQ(nowhere.latitude, 360.0);
    EXPECT_EQ(nowhere.zoomLevel, 13);
    EXPECT_EQ(nowhere.childCount, 0);
    for (size_t i = 0; i < places->size(); ++i) {
        const CTagTree& place = *(*places)[i];
        // The index a place stores must match its slot in the list, counted from 0 after the
        // unnamed places have been left out.
        EXPECT_EQ(place.index, static_cast<int>(i));
        // The sqlite3 tool ends its answer with a line break, so one is added to the number before
        // the texts are compared.
        EXPECT_EQ(std::to_string(place.childCount) + "\n",
                  Sql("select count(*) from tbl_media where place_id=" + std::to_string(place.id) + ";"));
    }
    // On the front node, position is not the row's own value: Nowhere was stored with 100 but
    // reads 3, the total of media over all listed places. Code that needs the stored position
    // can't take it from this node.
    EXPECT_EQ(std::to_string(places->front()->position) + "\n",
              Sql("select count(*) from tbl_media where place_id in (select id from tbl_place where "
                  "length(name)>0);"));
    EXPECT_EQ(places->front()->position, 3);
}

TEST_F(ModelLibrary, DateTreeHoldsEveryDayOfPictureTime) {
    const auto ids = ImportAll();
    // Allowing a build is not enough for dates: the list comes into being with the date view,
    // which is why the request after SetCurrentView succeeds even with false.
    ASSERT_FALSE(model.GetCategoryList(kDateCategory, true));  // no date view yet
    CCategoryView* view = model.SetCurrentView(kDateCategory);
    const CTagTable::NodeList* dates = model.GetCategoryList(kDateCategory, false);
    ASSERT_TRUE(dates);
    EXPECT_EQ(DayLines(dates), Sql(kDayQuery));
    // As with places, the front node's position carries the total number of media, here all that
    // were imported.
    EXPECT_EQ(dates->front()->position, static_cast<std::int64_t>(ids.size()));
    // The years in the side list, with their months; the rows are the whole tree in pre-order.
    ASSERT_EQ(model.DateYears().size(), 2u);
    EXPECT_EQ(model.DateYears()[0]->id, 2024);
    EXPECT_EQ(model.DateYears()[0]->childCount, 3);
    EXPECT_EQ(model.DateYears()[1]->childCount, 3);
    ASSERT_TRUE(view->dateRows);
    // The rows are plain pointers to nodes that the date list owns, one per node and in the same
    // order. Replacing the list without rebuilding the rows would leave them dangling.
    EXPECT_EQ(view->dateRows->size(), dates->size());
    for (size_t i = 0; i < dates->size(); ++i)
        EXPECT_EQ((*view->dateRows)[i], (*dates)[i].get());
    // Every medium's stored time finds the day node that holds it.
    for (const std::int64_t id : ids) {
        const std::string time =
            Sql("select picturetime from tbl_media where media_id=" + std::to_string(id) + ";");
        // The lookup takes the stored picturetime itself, not a node id, and must land on the day
        // whose children include the medium. stoll stops at the line break that ends the tool's
        // answer.
        const CTagTree* day = model.FindDateNode(std::stoll(time));
        ASSERT_TRUE(day) << id;
        EXPECT_TRUE(std::any_of(day->children->begin(), day->children->end(),
                                [&](const CLibraryEntry* e) { return e->EntryId() == id; }));
    }
    // Time 0 falls in 1601, a day on which the library has no media, so no node is found.
    EXPECT_FALSE(model.FindDateNode(0));
}

// With no media the tree still gets one node, so the side list and the rows are not empty. All
// three places must refer to that same node, as the pointer check on DateYears shows.
TEST_F(ModelLibrary, AnEmptyLibraryHasOneNoMediaNode) {
    CCategoryView* view = model.SetCurrentView(kDateCategory);
    const CTagTable::NodeList* dates = model.GetCategoryList(kDateCategory, false);
    ASSERT_TRUE(dates);
    ASSERT_EQ(dates->size(), 1u);
    EXPECT_STREQ(dates->front()->name, "No Media");
    ASSERT_EQ(model.DateYears().size(), 1u);
    EXPECT_EQ(model.DateYears().front(), dates->front().get());
    ASSERT_TRUE(view->dateRows);
    EXPECT_EQ(view->dateRows->size(), 1u);
}

TEST_F(ModelLibrary, AllMediaByMonthWithThePlaceMark) {
    const auto ids = ImportAll();
    const CTagTable::NodeList* all = model.GetMediaList(kTagCategory);
    ASSERT_TRUE(all);
    // GroupLines gives one count per month group, so this compares the sizes and order of the
    // months; the next check compares the media inside them.
    EXPECT_EQ(
        GroupLines(all),
        Sql("select count(*) from tbl_media group by strftime('%Y-%m', picturetime/10000000-11644473600, "
            "'unixepoch') order by strftime('%Y-%m', picturetime/10000000-11644473600, 'unixepoch') desc;"));
    // Media with the same picturetime are ordered by position, highest first; without that second
    // key their order would be open and the comparison could fail by chance.
    EXPECT_EQ(MediaLines(all),
              Sql("select media_id from tbl_media order by picturetime desc, position desc;"));
    EXPECT_EQ(all->front()->position, static_cast<std::int64_t>(ids.size()));
    // Collects the ids of marked media in list order, so the comparison catches a wrong mark as
    // well as a wrong order.
    std::string marked;
    for (const auto& group : *all)
        for (const CLibraryEntry* e : *group->children)
            if (static_cast<const CMedia*>(e)->status & CMedia::kHasPlace)
                marked += std::to_string(e->EntryId()) + "\n";
    EXPECT_EQ(
        marked,
        Sql("select media_id from tbl_media where place_id>0 order by picturetime desc, position desc;"));
    const CTagTable::NodeList* places = model.GetMediaList(kPlaceCategory);
    EXPECT_TRUE(places);
    // For places the two calls return the same list object, because the place nodes already hold
    // their media as children. For tags the media list is separate from the list of names.
    EXPECT_EQ(places, model.GetCategoryList(kPlaceCategory, false));
    // The date category gives null here; the media of a day are reached through the date tree from
    // GetCategoryList.
    EXPECT_FALSE(model.GetMediaList(kDateCategory));
}

TEST_F(ModelLibrary, ReloadKeepsTheShownListAndInvalidateForgetsIt) {
    ImportAll();
    CCategoryView* tags = model.SetCurrentView(kTagCategory);
    model.GetCategoryList(kTagCategory, true);
    CTagTable::NodeList* all = model.GetMediaList(kTagCategory);
    model.SetShownList(true, all);
    // Kept as text because the reload may replace the nodes behind the pointer; after it, the
    // lists are compared by content and not through the old pointer.
    const std::string before = MediaLines(all);

    CTagTable::NodeList* reloaded = model.ReloadCategory(kTagCategory);
    EXPECT_EQ(reloaded, model.GetCategoryList(kTagCategory, false));
    // The view must follow to the list that is current after the reload, since its old pointer may
    // refer to nodes that are gone.
    EXPECT_EQ(tags->shownList, model.GetMediaList(kTagCategory));
    EXPECT_EQ(MediaLines(tags->shownList), before);

    // A places view that shows its own list keeps it through a reload.
    CCategoryView* places = model.SetCurrentView(kPlaceCategory);
    model.SetShownList(true, model.GetCategoryList(kPlaceCategory, true));
    // Stands for a layout worked out from the old list. The reload has to clear both values, or
    // the view would go on using row positions that belong to other nodes.
    places->itemList = {0, 12};
    places->rowCount = 1;
    model.ReloadCategory(kPlaceCategory);
    EXPECT_EQ(places->shownList, model.GetCategoryList(kPlaceCategory, false));
    EXPECT_TRUE(places->itemList.empty());
    EXPECT_EQ(places->rowCount, 0);

    // Dropped without a rebuild, no view keeps pointing at it.
    model.InvalidateCategory(kPlaceCategory, false);
    // Here no new list takes the old one's place, so the view's pointer has to become null rather
    // than stay on freed nodes.
    EXPECT_EQ(places->shownList, nullptr);
    EXPECT_FALSE(model.ReloadCategory(kPlaceCategory));  // nothing cached: nothing to do
    EXPECT_FALSE(model.ReloadCategory(0));
}

TEST_F(ModelLibrary, AViewIsReusedWithItsState) {
    ImportAll();
    // Set before the view is made, since a new view takes over the local thumbnail size at that
    // moment.
    model.SetLocalThumbSize(180);
    CCategoryView* dates = model.SetCurrentView(kDateCategory);
    EXPECT_EQ(dates->thumbSize, 180);
    EXPECT_EQ(dates->placesLayout, 1);
    // 77 is an arbitrary mark: finding it again after a switch to tags and back shows that the
    // view was kept and not made anew.
    dates->pendingItem = 77;
    const auto* rows = dates->dateRows.get();
    model.SetCurrentView(kTagCategory);
    EXPECT_EQ(model.SetCurrentView(kDateCategory), dates);
    EXPECT_EQ(dates->pendingItem, 77);
    EXPECT_EQ(dates->dateRows.get(), rows);
    // Going back to dates added no view, so there are two in order of creation: dates at 0, tags
    // at 1, and null past the end.
    EXPECT_EQ(model.ViewCount(), 2u);
    EXPECT_EQ(model.GetViewAt(1)->kind, kTagCategory);
    EXPECT_FALSE(model.GetViewAt(2));
    // An unknown category does not leave the former view current: afterwards there is no current
    // view at all.
    EXPECT_FALSE(model.SetCurrentView(0));
    EXPECT_FALSE(model.CurrentView());
    SetCloudLibraryShown(true);
    // The places view is first made while the cloud library is shown, so it starts with the cloud
    // size and not the local 180.
    EXPECT_EQ(model.SetCurrentView(kPlaceCategory)->thumbSize, CTagModel::kCloudThumbSize);
}

TEST_F(ModelLibrary, SetMediaMarkReachesEveryCachedList) {
    const auto ids = ImportAll();
    const std::int64_t unplaced = std::stoll(Sql("select media_id from tbl_media where place_id=0 limit 1;"));
    // The date view is set first so that its tree is cached; the tags view comes last because
    // SetShownList works on the current view.
    model.SetCurrentView(kDateCategory);
    model.SetCurrentView(kTagCategory);
    CTagTable::TagList none;
    CTagTable::NodeList tagMedia;
    auto* events = dynamic_cast<CTagTable*>(db.GetTable("Tbl_Event", FALSE));
    // The tags view shows a list of its own: one group holding every medium.
    ASSERT_TRUE(events->LoadTopMedia(&tagMedia, 100));
    model.SetShownList(true, &tagMedia);

    // The second argument removes: false sets the place mark and true takes it away.
    ASSERT_TRUE(model.SetMediaMark(unplaced, false));
    // The lists hold their own entries for the same medium, so the mark is looked up in each one
    // separately. Null is allowed for the position when just the entry is wanted.
    const auto marked = [&](const CTagTable::NodeList* list) {
        const CMedia* entry = CTagModel::FindMediaInGroups(list, unplaced, nullptr);
        return entry && (entry->status & CMedia::kHasPlace);
    };
    EXPECT_TRUE(marked(model.GetMediaList(kTagCategory)));
    EXPECT_TRUE(marked(model.GetCategoryList(kDateCategory, false)));
    EXPECT_TRUE(marked(&tagMedia));
    ASSERT_TRUE(model.SetMediaMark(unplaced, true));
    EXPECT_FALSE(marked(model.GetMediaList(kTagCategory)));
    EXPECT_FALSE(marked(model.GetCategoryList(kDateCategory, false)));
    EXPECT_FALSE(marked(&tagMedia));
    EXPECT_FALSE(model.SetMediaMark(999999, false));
    // tagMedia is a local that is destroyed before the fixture's model, so the view has to let go
    // of it first.
    model.SetShownList(false, nullptr);
}

TEST_F(ModelLibrary, FindMediaInGroupsGivesGroupAndIndex) {
    ImportAll();
    const CTagTable::NodeList* all = model.GetMediaList(kTagCategory);
    const std::int64_t second = (*all)[1]->children->at(1)->EntryId();
    // Starting values that no expected answer uses, so an unwritten result would show.
    GridPosition at{5, 5};
    ASSERT_TRUE(CTagModel::FindMediaInGroups(all, second, &at));
    EXPECT_EQ(at, (GridPosition{1, 1}));
    EXPECT_FALSE(CTagModel::FindMediaInGroups(all, 424242, &at));
    // An id that is searched for and not found resets the position to -1, -1. An id of 0 returns
    // before the position is touched, so callers can't rely on the reset there.
    EXPECT_EQ(at, (GridPosition{-1, -1}));
    at = {3, 3};
    EXPECT_FALSE(CTagModel::FindMediaInGroups(all, 0, &at));
    EXPECT_EQ(at, (GridPosition{3, 3}));  // untouched for an id not above 0
}

TEST_F(ModelLibrary, TagNamesComeWithPositions) {
    SqlWrite(
        "create table if not exists Tbl_EventMedia(id integer, media_id integer);"
        "create table if not exists Tbl_Event(id integer primary key,name text,position integer default "
        "0,status integer default 0);"
        "insert into Tbl_Event(name,position) values('a',1),('b',3),('',2);");
    // Unlike the category list, this one keeps the empty name: the three rows come back as b (3),
    // the empty one (2) and a (1).
    auto names = model.LoadTagNames(kTagCategory);
    ASSERT_TRUE(names);
    ASSERT_EQ(names->size(), 3u);
    EXPECT_STREQ((*names)[0]->name, "b");
    EXPECT_EQ((*names)[0]->position, 3);
    EXPECT_TRUE(model.LoadTagNames(kPlaceCategory));
}

// ---- the map pages ----

class FakeBrowser : public IGeoBrowser {
  public:
    // Holds a pointer to the test's flag, so changing that flag later changes the answer of
    // browsers already made. The flag must outlive any call to IsPageReady.
    explicit FakeBrowser(bool* ready) : m_ready(ready) {}
    bool IsPageReady() const override { return *m_ready; }
    void Reparent(HWND p) override { parent = p; }
    HWND parent = nullptr;

  private:
    bool* m_ready;
};

TEST_F(ModelLibrary, AMapPageIsMadeOnceAndRemadeWhenNotReady) {
    // Without hooks there is nothing to make a page with, so the model answers null.
    EXPECT_FALSE(model.GetGeoBrowser(IGeoBrowser::kTaggingPage, nullptr));  // nothing registered
    bool ready = false;
    int made = 0, announced = 0;
    model.SetGeoBrowserHooks({[&](int page) {
                                  ++made;
                                  // The maker must be called for the two known pages alone; the
                                  // requests for 3 and 0 at the end must be turned away before
                                  // reaching it.
                                  EXPECT_TRUE(page == 1 || page == 2);
                                  return std::make_unique<FakeBrowser>(&ready);
                              },
                              [&] { ++announced; }, nullptr});
    // Not a real window: the fake just stores the handle, so any value that is not null will do.
    const HWND parent = reinterpret_cast<HWND>(0x1234);
    auto* first = static_cast<FakeBrowser*>(model.GetGeoBrowser(IGeoBrowser::kTaggingPage, parent));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parent, parent);
    EXPECT_EQ(made, 1);
    // Not ready yet: made again, no ready notice.
    model.GetGeoBrowser(IGeoBrowser::kTaggingPage, nullptr);
    // The page that was not ready has been replaced, so the pointer in first must not be used from
    // here on.
    EXPECT_EQ(made, 2);
    EXPECT_EQ(announced, 0);
    ready = true;
    auto* kept = static_cast<FakeBrowser*>(model.GetGeoBrowser(IGeoBrowser::kTaggingPage, parent));
    // A ready page is kept, moved to the parent asked for, and announced once; the count of made
    // pages stays at 2.
    EXPECT_EQ(made, 2);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(kept->parent, parent);
    EXPECT_TRUE(model.GetGeoBrowser(IGeoBrowser::kViewPage, nullptr));
    // The view page has a browser of its own, so asking for it makes a third one even though the
    // tagging page is ready.
    EXPECT_EQ(made, 3);
    EXPECT_FALSE(model.GetGeoBrowser(3, parent));
    EXPECT_FALSE(model.GetGeoBrowser(0, parent));
}

}  // namespace
}  // namespace browsetest
