/*
 * Checks how CDateTable turns media times into a tree of years, months and days, and how the scene
 * functions read and delete the scenes of a video. LoadMediaByTime fills a flat list that owns the
 * nodes and a list of years that points into it; parents, neighbours and sub-nodes are reached
 * through pointers, so the flat list has to stay alive while the tree is used. The date tests
 * insert rows by SQL into a library in a temporary folder. The scene tests build their two tables
 * in a bare database without a MediaDb.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/db/DateTable.h"
#include "core/db/MediaDb.h"
#include "core/db/SceneTable.h"
#include "core/db/ThumbTable.h"
#include "core/db/WebMediaTable.h"
#include "core/tests/db_test_util.h"
#include "platform/base/FileTime.h"

namespace {

std::int64_t FileTimeOf(int year, int month, int day) {
    // The third field is the day of the week, left at 0 because the conversion ignores it. The
    // time is fixed at ten o'clock.
    SYSTEMTIME date{
        static_cast<WORD>(year), static_cast<WORD>(month), 0, static_cast<WORD>(day), 10, 0, 0, 0};
    FILETIME time{};
    SystemTimeToFileTime(&date, &time);
    // The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
}

struct DateTree {
    CTagTable::NodeList flat;
    CTagTree::NodeList years;  // points into flat
    // "kind:id:count" of each node in flat order.
    std::string Shape() const {
        std::string text;
        for (const auto& node : flat)
            text += (text.empty() ? "" : " ") + std::to_string(node->kind) + ":" + std::to_string(node->id) +
                    ":" + std::to_string(node->childCount);
        return text;
    }
};

class DateTableTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(db.Open(folder.Path().c_str())); }
    void Run(const std::string& sql) { db.GetConnection(FALSE)->Execute(sql.c_str()); }
    // A picture time of 0 is stored as NULL, while an import time of 0 is stored as it is. The
    // import time lives in Tbl_Attrib, so a medium needs both rows.
    void AddMedium(int id, std::int64_t pictureTime, std::int64_t importTime, int placeId = 0,
                   int position = 0) {
        Run("insert into Tbl_Media(media_id,media_type,picturetime,place_id,position,status) values(" +
            std::to_string(id) + ",0," + (pictureTime ? std::to_string(pictureTime) : "NULL") + "," +
            std::to_string(placeId) + "," + std::to_string(position) + ",2);");
        Run("insert into Tbl_Attrib(media_id,importtime) values(" + std::to_string(id) + "," +
            std::to_string(importTime) + ");");
    }

    dbtest::TempFolder folder;
    MediaDb db;
};

TEST_F(DateTableTest, YearsMonthsAndDays) {
    AddMedium(1, FileTimeOf(2010, 3, 31), FileTimeOf(2012, 1, 1));
    AddMedium(2, FileTimeOf(2010, 3, 1), FileTimeOf(2012, 1, 2), 5);
    AddMedium(3, FileTimeOf(2009, 12, 31), FileTimeOf(2012, 1, 3));
    DateTree tree;
    EXPECT_EQ(
        db.GetDateTable(FALSE)->LoadMediaByTime(&tree.flat, &tree.years, CDateTable::kByPictureTime, FALSE),
        3);
    // Kinds 0, 1 and 2 are year, month and day, newest first. The count is of media and not of
    // sub-nodes: 2010 shows 2 although it has a single month.
    EXPECT_EQ(tree.Shape(), "0:2010:2 1:3:2 2:31:1 2:1:1 0:2009:1 1:12:1 2:31:1");
    ASSERT_EQ(tree.years.size(), 2u);
    CTagTree* y2010 = tree.years[0];
    CTagTree* y2009 = tree.years[1];
    EXPECT_EQ(y2010, tree.flat[0].get());
    // The flat list goes depth first: 2010, its March and two days take 0 to 3, so 2009 follows at
    // 4.
    EXPECT_EQ(y2009, tree.flat[4].get());
    EXPECT_EQ(y2010->position, 3);  // the total
    EXPECT_EQ(y2010->next, y2009);
    EXPECT_EQ(y2009->previous, y2010);
    EXPECT_TRUE(y2010->expanded);
    ASSERT_EQ(y2010->subNodes->size(), 1u);
    CTagTree* march = (*y2010->subNodes)[0];
    EXPECT_EQ(march->parent, y2010);
    ASSERT_EQ(march->subNodes->size(), 2u);
    CTagTree* day31 = (*march->subNodes)[0];
    CTagTree* day1 = (*march->subNodes)[1];
    EXPECT_EQ(day31->next, day1);
    EXPECT_EQ(day1->previous, day31);
    // The node's own place in the flat list.
    EXPECT_EQ(day1->index, 3);
    EXPECT_EQ(day1->date.wDay, 1);
    // Days are the lowest level: they have no sub-nodes, and their media hang in `children`.
    EXPECT_EQ(day1->subNodes, nullptr);
    // Medium 2 was added with place 5, so loading sets kHasPlace on top of the stored status 2.
    // Medium 1 has place 0 and keeps the plain 2.
    EXPECT_EQ(static_cast<CMedia*>((*day1->children)[0])->status, 2 | CMedia::kHasPlace);
    EXPECT_EQ(static_cast<CMedia*>((*day31->children)[0])->status, 2);
    // Months of another year do not link to those of the year before.
    EXPECT_EQ((*y2009->subNodes)[0]->previous, nullptr);

    DateTree byImport;
    EXPECT_EQ(db.GetDateTable(FALSE)->LoadMediaByTime(&byImport.flat, &byImport.years,
                                                      CDateTable::kByImportTime, FALSE),
              3);
    // The same three media in another tree: their import times fall on three days of one January.
    EXPECT_EQ(byImport.Shape(), "0:2012:3 1:1:3 2:3:1 2:2:1 2:1:1");
}

TEST_F(DateTableTest, EmptyLibraryAndMissingTimes) {
    DateTree empty;
    CDateTable* dates = db.GetDateTable(FALSE);
    EXPECT_EQ(dates->LoadMediaByTime(&empty.flat, &empty.years, CDateTable::kByPictureTime, FALSE), 0);
    // An empty library returns 0 but still yields one placeholder node, so the return value and
    // not the list size tells whether there are media.
    ASSERT_EQ(empty.flat.size(), 1u);
    EXPECT_STREQ(empty.flat[0]->name, "No Media");
    ASSERT_EQ(empty.years.size(), 1u);
    EXPECT_EQ(empty.years[0], empty.flat[0].get());
    EXPECT_EQ(dates->LoadMediaByTime(nullptr, &empty.years, 0, FALSE), 0);

    AddMedium(1, 0, 0);
    DateTree undated;
    EXPECT_EQ(dates->LoadMediaByTime(&undated.flat, &undated.years, CDateTable::kByPictureTime, FALSE), 1);
    // The missing time is read as FILETIME zero, which is 1 January 1601. The medium stays in the
    // tree under that date and is counted.
    EXPECT_EQ(undated.Shape(), "0:1601:1 1:1:1 2:1:1");
}

TEST_F(DateTableTest, CloudLibraryByImportTime) {
    ASSERT_TRUE(db.OpenWebDatabase());
    auto* media = static_cast<CWebMediaTable*>(db.GetTable("Tbl_Media", TRUE));
    WebMediaInfo info;
    info.key = "u/x";
    ASSERT_TRUE(media->InsertMedia(&info));  // imported now
    DateTree tree;
    EXPECT_EQ(
        db.GetDateTable(TRUE)->LoadMediaByTime(&tree.flat, &tree.years, CDateTable::kByImportTime, TRUE), 1);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    ASSERT_FALSE(tree.years.empty());
    EXPECT_GE(tree.years[0]->id, now.wYear - 1);  // around midnight of new year the day may have turned
}

TEST(SceneTableTest, NoTableObjectMeansNoScenes) {
    // Filled beforehand, to show that the failing call leaves the caller's list as it was.
    std::vector<SceneRecord> scenes{{1, 2, 3, 4}};
    CMediaRecord record;
    EXPECT_FALSE(GetScenes(nullptr, 1, &scenes));
    EXPECT_EQ(scenes.size(), 1u);
    EXPECT_FALSE(LoadSceneIntoItem(nullptr, 1, &record));
    EXPECT_FALSE(DeleteScenes(nullptr, 1));
}

TEST(SceneTableTest, ScenesOfAVideo) {
    dbtest::TempFolder folder;
    CppSQLite3DB db;
    db.Open(folder.File("scenes").c_str());
    db.Execute(
        "create table Tbl_Scene(scene_id integer primary key,media_id integer,thumb_id integer,start_time "
        "integer,keyframe_time integer,duration integer,status integer);");
    db.Execute(
        "create table Tbl_SceneThumb(Thumb_id integer primary key,Thumbnail blob,big_thumbnail blob,Avgl "
        "blob,status integer);");
    // Video 7 has scene 1 starting at 500 and scene 2 starting at 0, so the order of ids and the
    // order of start times differ. Scene 3 belongs to video 8 and must survive the deletion.
    db.Execute("insert into Tbl_Scene values(1,7,11,500,510,100,0),(2,7,12,0,5,500,3),(3,8,13,0,0,9,0);");
    db.Execute("insert into Tbl_SceneThumb(Thumb_id) values(11),(12),(13);");
    // Declared before `scenes`, which is given its address.
    CThumbTable sceneThumbs(&db, nullptr, CThumbTable::kSceneThumbs);
    CSceneTable scenes(&db, nullptr, &sceneThumbs);

    std::vector<SceneRecord> list{{9, 9, 9, 9}};
    ASSERT_TRUE(GetScenes(&scenes, 7, &list));
    ASSERT_EQ(list.size(), 2u);
    // Scene 2 comes first because it starts at 0. The old {9, 9, 9, 9} entry is gone, since a
    // successful call replaces the contents.
    EXPECT_EQ(list[0].sceneId, 2);
    EXPECT_EQ(list[1].startTime, 500);
    EXPECT_FALSE(GetScenes(&scenes, 9, &list));
    // Video 9 has no scenes: the call returns false and the two entries of the previous result
    // remain.
    EXPECT_EQ(list.size(), 2u);

    CMediaRecord record;
    ASSERT_TRUE(LoadSceneIntoItem(&scenes, 2, &record));
    EXPECT_EQ(record.sceneId, 2);
    // The duration and key frame time of the scene land in the record's `av` part.
    EXPECT_EQ(record.av.duration, 500);
    EXPECT_EQ(record.av.keyframeTime, 5);
    EXPECT_EQ(record.sceneStatus, 3);

    ASSERT_TRUE(DeleteScenes(&scenes, 7));
    EXPECT_EQ(db.QueryInt("select count(*) from Tbl_Scene;"), 1);
    // group_concat lists the thumbnail ids left: just 13, because 11 and 12 were deleted along
    // with their scenes.
    EXPECT_EQ(db.QueryInt("select group_concat(Thumb_id) from Tbl_SceneThumb;"), 13);
}

}  // namespace
