/*
 * Checks the event and place tables on a real library in a temporary folder, for the local file
 * mmdb and for the cloud file webdb. A test puts rows in, mostly with plain SQL on the library's
 * own connection, calls a table method, then checks its result and often the file itself through
 * the sqlite3 tool. That tool is a separate process, so it sees committed rows and nothing of a
 * transaction still open. The loaders append nodes to a list the caller keeps, which is why some
 * tests run several loaders on one list and look at list[0], list[1] and so on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/db/EventTable.h"
#include "core/db/MediaDb.h"
#include "core/db/PlaceTable.h"
#include "core/db/WebMediaTable.h"
#include "core/tests/db_test_util.h"
#include "platform/base/FileTime.h"

namespace {

using dbtest::Sqlite;

std::int64_t FileTimeOf(int year, int month, int day, int hour = 12) {
    // The 0 after the month is the day of the week, which SystemTimeToFileTime ignores.
    SYSTEMTIME date{static_cast<WORD>(year),
                    static_cast<WORD>(month),
                    0,
                    static_cast<WORD>(day),
                    static_cast<WORD>(hour),
                    0,
                    0,
                    0};
    FILETIME time{};
    SystemTimeToFileTime(&date, &time);
    // The high half is widened to 64 bits before the shift, because shifting a 32-bit value by 32
    // is undefined.
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
}

// Gives the ids in list order, so comparing the result also checks the sorting. The node must have
// a child list, since the pointer is followed without a test.
std::vector<std::int64_t> ChildIds(const CTagTree& node) {
    std::vector<std::int64_t> ids;
    for (const CLibraryEntry* child : *node.children)
        ids.push_back(child->EntryId());
    return ids;
}

// Each test gets a new library in an empty folder, so event ids start at 1 and tests can name them
// outright. A failed ASSERT in SetUp keeps the test body from running, so the bodies use both
// table pointers without checking them again.
class TagTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db.Open(folder.Path().c_str()));
        // FALSE asks for the local library's table, TRUE for the cloud library's. The cast relies
        // on this name and flag giving a CEventTable.
        events = static_cast<CEventTable*>(db.GetTable("Tbl_Event", FALSE));
        places = static_cast<CPlaceTable*>(db.GetTable("Tbl_Place", FALSE));
        ASSERT_NE(events, nullptr);
        ASSERT_NE(places, nullptr);
    }
    std::string Mmdb(const std::string& sql) { return Sqlite(folder.File("mmdb"), sql); }
    void Run(const std::string& sql) { db.GetConnection(FALSE)->Execute(sql.c_str()); }
    // A medium row (and its attribute row, which holds the local import time).
    void AddMedium(std::int64_t id, std::int64_t pictureTime, std::int64_t position, std::int64_t placeId = 0,
                   int status = 0, std::int64_t importTime = 0, int type = 0) {
        // A pictureTime of 0 is written as NULL, the form of a medium without a picture time,
        // whereas an importTime of 0 is stored as the number 0.
        Run("insert into Tbl_Media(media_id,media_type,position,place_id,picturetime,status) values(" +
            std::to_string(id) + "," + std::to_string(type) + "," + std::to_string(position) + "," +
            std::to_string(placeId) + "," + (pictureTime ? std::to_string(pictureTime) : "NULL") + "," +
            std::to_string(status) + ");");
        Run("insert into Tbl_Attrib(media_id,importtime) values(" + std::to_string(id) + "," +
            std::to_string(importTime) + ");");
    }

    // The order matters: members are destroyed from last to first, so db is gone before folder
    // deletes the files it had open.
    dbtest::TempFolder folder;
    MediaDb db;
    CEventTable* events = nullptr;
    CPlaceTable* places = nullptr;
};

// The moved row lands one above the target. Rows in the way go up by one, and the push ends at the
// first gap. In "room above" M takes 9, B goes from 9 to 10, and A stays at 20 because 10 was
// free. In "gap closed" B goes to 10, where A stands, so A goes on to 11.
TEST_F(TagTableTest, MoveToPositionRenumbersOnlyWhatItMust) {
    struct Case {
        const char* name;
        const char* rows;  // name=position, the moved row is M, the target T
        const char* expected;
    };
    const Case cases[] = {
        {"gap closed", "A=10,B=9,T=8,M=3", "A=11,B=10,T=8,M=9"},
        {"room above", "A=20,B=9,T=8,M=1", "A=20,B=10,T=8,M=9"},
        {"shared positions stay shared", "A=5,B=5,T=4,M=1", "A=6,B=6,T=4,M=5"},
        {"missing target puts it at 0", "A=5,M=3,B=2", "A=5,M=0,B=2"},
        {"onto itself", "A=5,T=3", "A=5,T=4"},  // here the moved row is the target (M := T)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run("delete from Tbl_Event;");
        std::string rows = c.rows;
        std::int64_t moved = 0, target = 0;
        // Cuts the text at the commas. For "A=10,B=9" the first item ends at 4 and the next starts
        // at 5; the last item has no comma, so its end is the text's length and the step past it
        // ends the loop.
        for (size_t start = 0; start < rows.size();) {
            size_t end = rows.find(',', start);
            if (end == std::string::npos) end = rows.size();
            const std::string item = rows.substr(start, end - start);
            const std::string name = item.substr(0, item.find('='));
            Run("insert into Tbl_Event(name,position) values('" + name + "'," +
                item.substr(item.find('=') + 1) + ");");
            // Read right after the insert and on the same connection, since a later insert would
            // replace it. The ids can't be assumed, because the table is emptied between cases and
            // numbering need not start again at 1.
            const std::int64_t id = db.GetConnection(FALSE)->LastInsertId();
            if (name == "M") moved = id;
            if (name == "T") target = id;
            start = end + 1;
        }
        // A case without M moves the target onto itself. A case without T aims at 999, an id that
        // the few rows inserted here never reach.
        if (!moved) moved = target;
        if (!target) target = 999;
        EXPECT_TRUE(events->MoveToPosition(moved, target, FALSE));
        // No transaction was open at the call, so none may be left open after it; the outside read
        // below also needs the change committed.
        EXPECT_FALSE(db.GetConnection(FALSE)->m_bInTransaction);
        // The inner query puts the rows in order of insertion, so the text lines up with the
        // case's own list.
        std::string actual =
            Mmdb("select group_concat(name||'='||position) from (select * from Tbl_Event order by id);");
        EXPECT_EQ(actual, c.expected);
    }
    EXPECT_FALSE(events->MoveToPosition(0, 1, FALSE));
}

TEST_F(TagTableTest, MoveToPositionKeepsTheCallersTransactionOpen) {
    Run("insert into Tbl_Event(name,position) values('A',10),('T',8),('M',3);");
    ASSERT_TRUE(db.BeginTransaction(nullptr, FALSE));
    // The caller's transaction is already open here, and the method must not end it. M goes from 3
    // to 9, just above T at 8; A at 10 is not in the way and stays.
    EXPECT_TRUE(events->MoveToPosition(3, 2, FALSE));
    EXPECT_TRUE(db.GetConnection(FALSE)->m_bInTransaction);
    // Must come before the file is read, as the sqlite3 process can't see uncommitted changes.
    ASSERT_TRUE(db.EndTransaction(nullptr, FALSE, FALSE));
    EXPECT_EQ(Mmdb("select group_concat(position) from (select * from Tbl_Event order by id);"), "10,8,9");
}

TEST_F(TagTableTest, MonthGroupsOfPictureTime) {
    AddMedium(1, FileTimeOf(2010, 3, 31), 5);
    AddMedium(2, FileTimeOf(2010, 3, 1), 6, 4);  // has a place
    AddMedium(3, FileTimeOf(2010, 2, 28), 1, 0, 0x8);
    AddMedium(4, 0, 9);  // no picture time: January 1601, last
    AddMedium(5, FileTimeOf(2010, 3, 1), 7);
    AddMedium(6, FileTimeOf(2010, 3, 1), 9);
    AddMedium(7, 0, 12);
    CTagTable::NodeList groups;
    ASSERT_TRUE(events->LoadMediaByPictureTime(&groups));
    // The groups are March 2010, February 2010 and January 1601. A missing picture time counts as
    // 0, the first instant of the FILETIME scale, so such media share one group, older than the
    // others.
    ASSERT_EQ(groups.size(), 3u);
    const CTagTree& march = *groups[0];
    EXPECT_EQ(march.kind, 3);
    EXPECT_EQ(march.index, 0);
    EXPECT_EQ(march.date.wYear, 2010);
    EXPECT_EQ(march.date.wMonth, 3);
    EXPECT_EQ(march.date.wDay, 31);  // the newest medium of the group
    EXPECT_EQ(march.childCount, 4);
    // Medium 1 leads by its later day, although its position 5 is the lowest of the group. The
    // other three share 1 March and follow by position: 9, 7, 6.
    EXPECT_EQ(ChildIds(march), (std::vector<std::int64_t>{1, 6, 5, 2}));  // same time: higher position first
    // Medium 2 was stored with status 0; the bit comes from its place_id of 4 when the row is
    // loaded. The February medium has no place, so its 0x8 comes back unchanged.
    EXPECT_EQ(static_cast<CMedia*>((*march.children)[3])->status, CMedia::kHasPlace);
    EXPECT_EQ(march.position, 7);  // all media loaded
    EXPECT_EQ(groups[1]->date.wMonth, 2);
    EXPECT_EQ(groups[1]->index, 1);
    EXPECT_EQ(static_cast<CMedia*>((*groups[1]->children)[0])->status, 0x8);
    EXPECT_EQ(groups[2]->date.wYear, 1601);
    EXPECT_EQ(groups[2]->date.wMonth, 1);
    EXPECT_EQ(ChildIds(*groups[2]), (std::vector<std::int64_t>{7, 4}));
}

TEST_F(TagTableTest, DayGroupsOfImportTimeStopAtTheMaximum) {
    for (int day = 1; day <= 5; ++day) {
        AddMedium(day * 2, 0, 1, 0, 0, FileTimeOf(2011, 6, day, 9));
        AddMedium(day * 2 + 1, 0, 2, 0, 0, FileTimeOf(2011, 6, day, 9));
    }
    struct Case {
        int maximum;
        size_t groups;
    };
    // The maximum counts days, not media: 3 gives three days with two media in each, and 9 gives
    // the five days there are. A maximum of 0 succeeds and adds nothing.
    for (const Case c : {Case{0, 0}, Case{3, 3}, Case{9, 5}}) {
        CTagTable::NodeList days;
        ASSERT_TRUE(events->LoadMediaByImportTime(&days, FALSE, c.maximum));
        ASSERT_EQ(days.size(), c.groups) << c.maximum;
        // Indexing an empty list would be undefined. The other cases have at least the three
        // groups that days[2] needs.
        if (c.groups == 0) continue;
        EXPECT_EQ(days[0]->kind, 0);
        EXPECT_EQ(days[0]->date.wDay, 5);
        // Day 5 made media 10 and 11 with the same import time, so their positions, 1 and 2,
        // decide the order.
        EXPECT_EQ(ChildIds(*days[0]), (std::vector<std::int64_t>{11, 10}));
        EXPECT_EQ(days[2]->index, 2);
        EXPECT_EQ(days[2]->childCount, 2);
        EXPECT_EQ(days[0]->position, 0);  // no total for days
    }
    // Indexes continue the caller's list.
    CTagTable::NodeList days;
    // The maximum limits the whole list, the caller's nodes included: one node is there already,
    // so a maximum of 3 leaves room for two more days, and the first of them gets index 1.
    days.push_back(std::make_unique<CTagTree>(TRUE));
    ASSERT_TRUE(events->LoadMediaByImportTime(&days, FALSE, 3));
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[1]->index, 1);
}

TEST_F(TagTableTest, EmptyLibraryGivesNoGroupsButOneNodePerSingleQuery) {
    CTagTable::NodeList list;
    EXPECT_TRUE(events->LoadMediaByPictureTime(&list));
    EXPECT_TRUE(events->LoadMediaByImportTime(&list, FALSE, 10));
    EXPECT_TRUE(list.empty());
    // These three add a node even when it has no children. Event 1 does not exist in this library,
    // yet loading its media succeeds with an empty node.
    EXPECT_TRUE(events->LoadTopMedia(&list, 10));
    EXPECT_TRUE(events->LoadUntaggedMedia(&list));
    EXPECT_TRUE(events->LoadTagMedia(1, &list));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->kind, 1);
    EXPECT_EQ(list[1]->kind, 2);
    EXPECT_EQ(list[2]->kind, 4);
    EXPECT_EQ(list[2]->id, 1);
    for (const auto& node : list)
        EXPECT_EQ(node->childCount, 0);
    // A null list and a tag id of 0 are refused, unlike an empty result, which counts as success.
    EXPECT_FALSE(events->LoadMediaByPictureTime(nullptr));
    EXPECT_FALSE(events->LoadTagMedia(0, &list));
}

TEST_F(TagTableTest, TopUntaggedAndTagMedia) {
    AddMedium(1, 0, 3, 7);
    AddMedium(2, 0, 9);
    AddMedium(3, 0, 5, 7, 0x4);
    Run("insert into Tbl_Event(id,name) values(1,'Trip');");
    ASSERT_TRUE(AddMediaToEvent(events, 1, 1));
    ASSERT_TRUE(AddMediaToEvent(events, 1, 3));
    CTagTable::NodeList list;
    // The limit of 2 keeps the media at positions 9 and 5 and drops medium 1 at position 3.
    ASSERT_TRUE(events->LoadTopMedia(&list, 2));
    EXPECT_EQ(ChildIds(*list[0]), (std::vector<std::int64_t>{2, 3}));
    // Medium 2 is the one with neither an event nor a place.
    ASSERT_TRUE(events->LoadUntaggedMedia(&list));
    EXPECT_EQ(ChildIds(*list[1]), (std::vector<std::int64_t>{2}));
    ASSERT_TRUE(events->LoadTagMedia(1, &list));
    EXPECT_EQ(ChildIds(*list[2]), (std::vector<std::int64_t>{3, 1}));
    EXPECT_EQ(static_cast<CMedia*>((*list[2]->children)[0])->status, 0x4 | CMedia::kHasPlace);
    // A place's media carry no place bit: the whole list is of that place.
    ASSERT_TRUE(places->LoadTagMedia(7, &list));
    EXPECT_EQ(ChildIds(*list[3]), (std::vector<std::int64_t>{3, 1}));
    EXPECT_EQ(static_cast<CMedia*>((*list[3]->children)[0])->status, 0x4);
    std::vector<std::int64_t> ids;
    ASSERT_TRUE(GetMediaIds(places, 7, &ids));
    // GetMediaIds appends without clearing or removing duplicates: media 1 and 3 come once from
    // the place and once from the event, which makes 4.
    ASSERT_TRUE(GetMediaIds(events, 1, &ids));
    EXPECT_EQ(ids.size(), 4u);
}

TEST_F(TagTableTest, SearchFindsTheTextLiterally) {
    for (const char* name : {"50%", "500", "5 0", "a_b", "axb", "#1", "x1", "AB_C"})
        Run(std::string("insert into Tbl_Event(name) values('") + name + "');");
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    // In a LIKE pattern % and _ are wildcards, so without escaping "50%" would also find "500",
    // and "a_b" would also find "axb". The text may stand anywhere in the name and case is
    // ignored: "b_c" finds "AB_C".
    const Case cases[] = {{"50%", {"50%"}}, {"a_b", {"a_b"}}, {"#1", {"#1"}}, {"b_c", {"AB_C"}}, {"zz", {}}};
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (const auto& tag : events->SearchByName(c.text, 10))
            names.push_back(tag->name);
        EXPECT_EQ(names, c.names) << c.text;
    }
    EXPECT_TRUE(events->SearchByName(nullptr, 10).empty());
}

TEST_F(TagTableTest, RowOperations) {
    Run("insert into Tbl_Event(id,name,position,status) values(1,'Trip',2,3),(2,'Trip 2',7,0),(3,NULL,5,0);");
    EXPECT_EQ(events->GetIdByName("Trip 2"), 2);
    EXPECT_EQ(events->GetIdByName("trip 2"), 0);  // names compare exactly
    EXPECT_EQ(events->GetIdByName(nullptr), 0);

    CTag tag;
    tag.SetName("Trip");
    // "Trip" and "Trip 2" are both taken, so the search for a free number goes on to 3.
    ASSERT_TRUE(MakeUniqueName(events, &tag));
    EXPECT_STREQ(tag.name, "Trip 3");

    // A name at the length limit keeps its number: the name given is one that is free.
    const std::string longest(200, 'L');
    Run("insert into Tbl_Event(name) values('" + longest + "');");
    CTag longTag;
    longTag.SetName((longest + "tail").c_str());
    // The number " 2" needs two of the 200 bytes, so the text before it shrinks to 198 letters.
    // Adding the number first and cutting afterwards would give back the name already taken.
    ASSERT_TRUE(MakeUniqueName(events, &longTag));
    EXPECT_EQ(std::string(longTag.name), std::string(198, 'L') + " 2");
    // Removed so that the lists below hold just the three rows inserted at the start.
    Run("delete from Tbl_Event where name='" + longest + "';");

    std::vector<std::int64_t> ids;
    ASSERT_TRUE(events->GetIdsByPosition(&ids));
    // Highest position first: 7, 5, 2. LoadAll uses the same order, so index 1 below is event 3,
    // whose NULL name is read as an empty string, and index 2 is event 1.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{2, 3, 1}));

    const auto all = events->LoadAll();
    ASSERT_TRUE(all.has_value());
    ASSERT_EQ(all->size(), 3u);
    EXPECT_STREQ((*all)[1]->name, "");
    EXPECT_EQ((*all)[2]->status, 3);
    EXPECT_NE((*all)[0]->children, nullptr);

    // TRUE sets the bit 0x8 and FALSE clears it, leaving the other bits alone: 3 becomes 11, then
    // 3 again.
    ASSERT_TRUE(events->SetStatusBits(1, TRUE));
    EXPECT_EQ(Mmdb("select status from Tbl_Event where id=1;"), "11");
    ASSERT_TRUE(events->SetStatusBits(1, FALSE));
    EXPECT_EQ(Mmdb("select status from Tbl_Event where id=1;"), "3");

    EXPECT_TRUE(events->ShiftPosition(1, 4));
    EXPECT_FALSE(events->ShiftPosition(99, 4));  // no row changed
    EXPECT_EQ(Mmdb("select position from Tbl_Event where id=1;"), "6");

    CTag loaded;
    loaded.id = 3;
    ASSERT_TRUE(events->LoadTagName(&loaded));
    EXPECT_STREQ(loaded.name, "");
    EXPECT_EQ(events->Reserved(), FALSE);

    // Event 2 now has a link and survives, while events 1 and 3 have none and go. The link alone
    // counts; no row for medium 10 exists.
    Run("insert into Tbl_EventMedia values(2,10);");
    ASSERT_TRUE(events->DeleteEmptyTags());
    EXPECT_EQ(Mmdb("select id from Tbl_Event;"), "2");
    ASSERT_TRUE(events->Delete(2));
    EXPECT_TRUE(events->Delete(2));                                // an absent row still counts as deleted
    EXPECT_EQ(Mmdb("select count(*) from Tbl_EventMedia;"), "0");  // the trigger took the links
    EXPECT_FALSE(events->Delete(0));
}

TEST_F(TagTableTest, RenameStoresAtMost200BytesAndLeavesTheCallersText) {
    Run("insert into Tbl_Event(id,name) values(1,'Old');");
    const std::string longName(250, 'n');
    ASSERT_TRUE(events->Rename(1, longName.c_str()));
    EXPECT_EQ(longName.size(), 250u);
    EXPECT_EQ(Mmdb("select length(name) from Tbl_Event;"), "200");
    // Never cut inside a UTF-8 sequence: 199 ASCII bytes and a two-byte letter give 199 bytes.
    const std::string accented = std::string(199, 'a') + "\xC3\xA9" + "tail";
    // The letter would fill bytes 200 and 201, so a plain cut at 200 would leave half of it.
    ASSERT_TRUE(events->Rename(1, accented.c_str()));
    // The cast to blob makes length count bytes; on text it counts characters.
    EXPECT_EQ(Mmdb("select length(cast(name as blob)) from Tbl_Event;"), "199");
    EXPECT_FALSE(events->Rename(1, ""));
    EXPECT_FALSE(events->Rename(0, "x"));
}

TEST_F(TagTableTest, GetNameByIdIsBoundedByTheCallersCapacity) {
    // A cloud copy may hold names of any length.
    Run("insert into Tbl_Event(id,name) values(1,'" + std::string(5000, 'q') + "'),(2,'Party');");
    std::string name = "stale";
    ASSERT_TRUE(events->GetNameById(1, name));
    // The capacity includes the closing zero, so the default leaves MAX_PATH - 1 bytes of name and
    // a capacity of 10 leaves 9.
    EXPECT_EQ(name.size(), static_cast<size_t>(MAX_PATH - 1));
    ASSERT_TRUE(events->GetNameById(1, name, 10));
    EXPECT_EQ(name, std::string(9, 'q'));
    ASSERT_TRUE(events->GetNameById(2, name));
    EXPECT_EQ(name, "Party");
    // A failed lookup empties the string, so the "Party" from the call before can't be taken for
    // this event's name.
    EXPECT_FALSE(events->GetNameById(3, name));
    EXPECT_EQ(name, "");
    EXPECT_FALSE(events->GetNameById(0, name));
}

TEST_F(TagTableTest, InsertEventsAndLinks) {
    CTag first;
    first.SetName("First");
    // Position -1 asks for a place above all others: 1 in an empty table, or 6 when the highest is
    // 5. Other values, such as 0 below, are stored as given.
    ASSERT_TRUE(InsertEvent(&first, events, -1));
    EXPECT_EQ(first.id, 1);
    EXPECT_EQ(Mmdb("select position from Tbl_Event where id=1;"), "1");
    Run("update Tbl_Event set position=5;");
    EventInfo folder;
    folder.name = "Holiday";
    folder.status = 2;
    ASSERT_TRUE(InsertEventByName(&folder, events));
    EXPECT_EQ(folder.position, 6);
    EXPECT_EQ(Mmdb("select name,position,status from Tbl_Event where id=" + std::to_string(folder.id) + ";"),
              "Holiday|6|2");
    CTag atZero;
    atZero.SetName("Zero");
    ASSERT_TRUE(InsertEvent(&atZero, events, 0));
    EXPECT_EQ(Mmdb("select position from Tbl_Event where name='Zero';"), "0");
    Run("update Tbl_Event set position=-4;");
    CTag negative;
    negative.SetName("AfterNegative");
    // With a highest position of -4 the new event gets 0, not -3.
    ASSERT_TRUE(InsertEvent(&negative, events, -1));
    EXPECT_EQ(Mmdb("select position from Tbl_Event where name='AfterNegative';"), "0");

    // Linking the same medium twice succeeds both times but leaves one row. Event id 0 is refused,
    // while a negative id is accepted.
    EXPECT_TRUE(AddMediaToEvent(events, 1, 8));
    EXPECT_TRUE(AddMediaToEvent(events, 1, 8));
    EXPECT_FALSE(AddMediaToEvent(events, 0, 8));
    EXPECT_TRUE(AddMediaToEvent(events, -2, 8));
    EXPECT_EQ(Mmdb("select group_concat(id||':'||media_id) from Tbl_EventMedia;"), "1:8,-2:8");
    EXPECT_FALSE(InsertEvent(nullptr, events, -1));
}

TEST_F(TagTableTest, DeleteWithMediaNeedsTheCloudLibraryForMedia) {
    Run("insert into Tbl_Event(id,name) values(1,'Empty'),(2,'Full');");
    Run("insert into Tbl_EventMedia values(2,5);");
    // An event without media needs nothing from the cloud library, so this succeeds with webdb
    // closed. Event 2 has a medium, and the refusal must leave its row in place.
    EXPECT_TRUE(events->DeleteWithMedia(1, nullptr));
    EXPECT_FALSE(events->DeleteWithMedia(2, nullptr));  // the cloud library is not open
    EXPECT_EQ(Mmdb("select group_concat(id) from Tbl_Event;"), "2");
}

class CloudTagTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db.Open(folder.Path().c_str()));
        // The local library has to be open first; the cloud library is opened on the same object.
        ASSERT_TRUE(db.OpenWebDatabase());
        local = static_cast<CEventTable*>(db.GetTable("Tbl_Event", FALSE));
        web = static_cast<CWebEventTable*>(db.GetTable("Tbl_Event", TRUE));
        ASSERT_NE(local, nullptr);
        ASSERT_NE(web, nullptr);
    }
    std::string Webdb(const std::string& sql) { return Sqlite(folder.File("webdb"), sql); }

    dbtest::TempFolder folder;
    MediaDb db;
    CEventTable* local = nullptr;
    CWebEventTable* web = nullptr;
};

TEST_F(CloudTagTest, InsertBringsLocalEventsByName) {
    db.GetConnection(FALSE)->Execute(
        "insert into Tbl_Event(id,name) values(1,'Beach'),(2,'Party'),(3,'Zoo');");
    db.GetConnection(TRUE)->Execute("insert into main.Tbl_Event(id,name,position) values(40,'Party',4);");
    std::vector<std::int64_t> ids{1, 2, 99, 3};
    // The list is rewritten from local ids to cloud ids. Party exists in the cloud by name and
    // becomes 40, Beach and Zoo are inserted, and 99, which has no local event, drops out.
    ASSERT_TRUE(web->Insert(&ids));
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[1], 40);
    // Both new events get position 5, one above Party's 4: the position is the same for the whole
    // call, not raised for each insert.
    EXPECT_EQ(
        Webdb("select group_concat(id||':'||name||':'||position||':'||status) from (select * from Tbl_Event "
              "order by id);"),
        "40:Party:4:0," + std::to_string(ids[0]) + ":Beach:5:0," + std::to_string(ids[2]) + ":Zoo:5:0");
    std::vector<std::int64_t> empty;
    EXPECT_TRUE(web->Insert(&empty));
    EXPECT_FALSE(web->Insert(nullptr));
}

TEST_F(CloudTagTest, DeleteWithMediaDeletesTheCloudMedia) {
    auto* media = static_cast<CWebMediaTable*>(db.GetTable("Tbl_Media", TRUE));
    WebMediaInfo info;
    info.key = "u/k1";
    ASSERT_TRUE(media->InsertMedia(&info));
    CppSQLite3DB* webdb = db.GetConnection(TRUE);
    webdb->Execute("insert into main.Tbl_Event(id,name) values(1,'Trip');");
    // InsertMedia has filled in info.mediaId, so the link can be made only after it.
    ASSERT_TRUE(AddMediaToEvent(web, 1, info.mediaId));
    ASSERT_TRUE(web->DeleteWithMedia(1, nullptr));
    EXPECT_EQ(
        Webdb("select (select count(*) from Tbl_Event)||','||(select count(*) from Tbl_Media)||','||(select "
              "count(*) from Tbl_EventMedia);"),
        "0,0,0");
}

}  // namespace
