// The date list: the labels of date nodes in both date orders (names from the English language module), the
// dates-view search compared with the same SQL run by the sqlite3 tool on a fixture library, the literal
// matching of '%', '_' and '#', the caption bound for long search texts, the left view's switch to dates
// with a pending day, and the dates of the library shown after a switch between the local and cloud ones.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "browse/lists/DateLabels.h"
#include "browse/lists/DateListView.h"
#include "browse/lists/DateSearch.h"
#include "browse/lists/LeftViewWnd.h"
#include "browse/tests/browse_test_util.h"
#include "browse/tests/nav_list_host_fake.h"
#include "core/db/DateTable.h"
#include "core/db/WebMediaTable.h"
#include "platform/base/ResourceFormats.h"
#include "platform/base/Resources.h"
#include "platform/ui/Afx.h"
#include "tests/support/HeadlessScreen.h"

namespace {

using browsetest::ModelLibrary;

// The English language module for the names of months and weekdays.
class EnglishModule {
  public:
    EnglishModule() : m_module(LoadLibraryA(VISTRELLE_SOURCE_DIR "/resources/lang/en")) {
        m_previous = AfxGetResourceHandle();
        AfxSetResourceHandle(m_module);
    }
    ~EnglishModule() {
        AfxSetResourceHandle(m_previous);
        FreeLibrary(m_module);
    }
    bool Loaded() const { return m_module != nullptr; }

  private:
    HINSTANCE m_module;
    HINSTANCE m_previous = nullptr;
};

std::unique_ptr<CTagTree> DateNode(int kind, int year, int month, int day, int count) {
    auto node = std::make_unique<CTagTree>(TRUE);
    node->kind = kind;
    node->date.wYear = static_cast<WORD>(year);
    node->date.wMonth = static_cast<WORD>(month);
    node->date.wDay = static_cast<WORD>(day);
    node->childCount = count;
    return node;
}

TEST(DateLabels, SeventhOfMarch2010InBothOrders) {
    EnglishModule english;
    ASSERT_TRUE(english.Loaded());
    EXPECT_EQ(DayOfWeek(2010, 3, 7), 0);  // a Sunday
    const auto year = DateNode(CDateTable::kYearNode, 2010, 3, 7, 5);
    const auto month = DateNode(CDateTable::kMonthNode, 2010, 3, 7, 4);
    const auto day = DateNode(CDateTable::kDayNode, 2010, 3, 7, 3);
    struct Case {
        const CTagTree* node;
        bool monthFirst;
        const char* label;
        const char* row;
    };
    const Case cases[] = {
        {year.get(), true, "2010", "2010 (5)"},
        {month.get(), true, "March 2010", "March 2010 (4)"},
        {day.get(), true, "March 07, 2010 (3)", "Sunday 07 (3)"},
        {year.get(), false, "2010", "2010 (5)"},
        {month.get(), false, "March 2010", "March 2010 (4)"},
        {day.get(), false, "07 March 2010 (3)", "Sunday 07 (3)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatDateNodeLabel(*c.node, c.monthFirst), c.label);
        EXPECT_EQ(DateRowCaption(*c.node, c.monthFirst), c.row);
    }
    EXPECT_EQ(DayOfWeek(2024, 2, 29), 4);  // a Thursday of a leap year
    EXPECT_EQ(DayOfWeek(2000, 1, 1), 6);
}

// The grid's media groups: a month group (kind 3) and an import-day group (kind 0) are headed by their date
// and count; a named group (a tag, kind 1) gets no date caption.
TEST(DateLabels, MediaGroupCaptionsOfTheGrid) {
    EnglishModule english;
    ASSERT_TRUE(english.Loaded());
    const auto month = DateNode(3, 2010, 3, 7, 4);
    const auto day = DateNode(0, 2010, 3, 7, 3);
    const auto tag = DateNode(1, 2010, 3, 7, 2);
    EXPECT_EQ(FormatDateGroupCaption(*month, true), "March 2010 (4)");
    EXPECT_EQ(FormatDateGroupCaption(*month, false), "March 2010 (4)");
    EXPECT_EQ(FormatDateGroupCaption(*day, true), "March 07, 2010 (3)");
    EXPECT_EQ(FormatDateGroupCaption(*day, false), "07 March 2010 (3)");
    EXPECT_EQ(FormatDateGroupCaption(*tag, true), "");
}

TEST(DateSearchCaption, LongTextIsCutOnACharacterBoundaryAndTheCountsStay) {
    CTagTable::NodeList groups;
    groups.push_back(DateNode(CDateTable::kDayNode, 2024, 5, 3, 2));
    groups.front()->position = 12;
    groups.push_back(DateNode(CDateTable::kDayNode, 2024, 4, 3, 10));
    // 500 bytes of two-byte characters: a 200-byte buffer would cut one in half.
    std::string text;
    while (text.size() < 500)
        text += "\xC3\xA9";
    for (const bool withGroups : {true, false}) {
        CTagTable::NodeList none;
        const std::string caption = datesearch::ResultCaption(text, withGroups ? groups : none);
        EXPECT_LE(caption.size(), datesearch::kCaptionBytes - 1);
        EXPECT_TRUE(platform::resources::IsValidUtf8(caption)) << caption;
        const std::string tail = withGroups ? "...\", find 12 media in 2 dates" : "...\", no media found";
        ASSERT_GE(caption.size(), tail.size());
        EXPECT_EQ(caption.substr(caption.size() - tail.size()), tail);
    }
    EXPECT_EQ(datesearch::ResultCaption("sea", groups), "Search all \"sea\", find 12 media in 2 dates");
    EXPECT_EQ(datesearch::ResultCaption("sea", {}), "Search all \"sea\", no media found");
}

TEST(DateSearchSql, OnlyPictureAndImportOrdersMakeAQuery) {
    EXPECT_EQ(datesearch::BuildSql(false, 2, "x"), "");
    EXPECT_EQ(datesearch::BuildSql(false, 0, ""), "");
    EXPECT_EQ(datesearch::BuildSql(false, 0, nullptr), "");
    const std::string sql = datesearch::BuildSql(false, 1, "it's");
    EXPECT_NE(sql.find("order by importtime desc"), std::string::npos);
    EXPECT_NE(sql.find("like '%it''s%' escape '#'"), std::string::npos) << sql;
    EXPECT_NE(datesearch::BuildSql(true, 0, "x").find("title like '%x%'"), std::string::npos);
}

class DateList : public ModelLibrary {
  protected:
    void SetUp() override {
        ModelLibrary::SetUp();
        ids = ImportAll();
        ASSERT_EQ(ids.size(), 6u);
        // Tags whose names hold the LIKE wildcards and the escape character.
        SqlWrite(
            "create table if not exists Tbl_EventMedia(id integer, media_id integer, unique (id,media_id) on "
            "conflict ignore);"
            "create table if not exists Tbl_Event(id integer primary key,name text,position integer default "
            "0,status integer default 0);"
            "insert into Tbl_Event(id,name,position) values(1,'50%',1),(2,'500 club',2),(3,'a_b',3),"
            "(4,'axb',4),(5,'#1',5),(6,'x1',6);"
            "insert into Tbl_EventMedia values(1," +
            std::to_string(ids[0]) + "),(2," + std::to_string(ids[1]) + "),(3," + std::to_string(ids[2]) +
            "),(4," + std::to_string(ids[3]) + "),(5," + std::to_string(ids[4]) + "),(6," +
            std::to_string(ids[5]) + ");");
        parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 400), nullptr,
                        0);
    }
    void TearDown() override {
        parent.DestroyWindow();
        ModelLibrary::TearDown();
    }

    browsetest::RecordingNavHost host;

    // Media ids the sqlite3 tool finds with the same SQL, one a line.
    std::string CliIds(const std::string& sql) { return Sql(sql); }

    static std::string ResultIds(const CTagTable::NodeList& groups) {
        std::string lines;
        for (const auto& group : groups)
            for (const CLibraryEntry* entry : *group->children)
                lines += std::to_string(entry->EntryId()) + "\n";
        return lines;
    }

    test_support::ScopedFixedPitchScreen screen{800, 600};
    std::vector<std::int64_t> ids;
    CWnd parent;
};

TEST_F(DateList, SearchFindsWhatTheSqliteToolFindsWithTheSameQuery) {
    struct Case {
        const char* text;
        int order;
        const char* onlyTag;  // the one tag whose media must be found, or null
    };
    const Case cases[] = {{"50%", 0, "50%"},    {"a_b", 0, "a_b"},    {"#1", 1, "#1"},
                          {"trip", 0, nullptr}, {"Trip", 1, nullptr}, {"zzz", 0, nullptr}};
    for (const Case& c : cases) {
        const std::string sql = datesearch::BuildSql(false, c.order, c.text);
        ASSERT_FALSE(sql.empty());
        CTagTable::NodeList groups;
        ASSERT_TRUE(datesearch::Run(*db.GetConnection(FALSE), sql, groups)) << c.text;
        // The tool's columns: the id is the first.
        std::string expected;
        std::istringstream rows(CliIds(sql));
        for (std::string line; std::getline(rows, line);)
            expected += line.substr(0, line.find('|')) + "\n";
        EXPECT_EQ(ResultIds(groups), expected) << c.text;
        if (c.onlyTag) {
            EXPECT_EQ(
                ResultIds(groups),
                Sql(std::string("select media_id from tbl_eventmedia where id=(select id from tbl_event "
                                "where name='") +
                    c.onlyTag + "');"))
                << c.text;
        }
        // Groups are calendar months of the order's time, newest first; the first holds the total.
        int total = 0;
        for (size_t i = 0; i < groups.size(); ++i) {
            total += groups[i]->childCount;
            if (i > 0) {
                EXPECT_TRUE(groups[i]->date.wYear != groups[i - 1]->date.wYear ||
                            groups[i]->date.wMonth != groups[i - 1]->date.wMonth);
            }
        }
        if (!groups.empty()) {
            EXPECT_EQ(groups.front()->position, total);
        }
    }
}

TEST_F(DateList, SearchShowsResultsInTheGridAndAnEmptyOneSaysSo) {
    model.SetCurrentView(kDateCategory);
    model.GetCategoryList(kDateCategory, true);
    CLeftViewWnd left(host, &model);
    ASSERT_TRUE(left.Create(&parent, CRect(0, 0, 250, 300), 5));
    ASSERT_TRUE(left.SetLayoutMode(kTagCategory, CLeftViewWnd::kDates));
    EXPECT_EQ(host.gridCaption, "All Media (6)");
    EXPECT_TRUE(left.DateList()->IsWindowVisible());

    // The newest medium's day, month and year rows show it first: a thumbnail arriving for it redraws them.
    const std::int64_t newest =
        std::stoll(Sql("select media_id from tbl_media order by pictureTime desc limit 1;"));
    const int type =
        std::stoi(Sql("select media_type from tbl_media where media_id=" + std::to_string(newest)));
    EXPECT_TRUE(left.DateList()->RedrawRowOfMedia(CMedia(newest, type, 0)));
    EXPECT_FALSE(left.DateList()->RedrawRowOfMedia(CMedia(newest, type + 1, 0)));
    EXPECT_FALSE(left.DateList()->RedrawRowOfMedia(CMedia(newest + 1000, type, 0)));

    ASSERT_TRUE(left.DateList()->Search("trip"));
    EXPECT_TRUE(model.CurrentView()->showsList);
    EXPECT_EQ(model.CurrentView()->shownList, &left.DateList()->Results());
    // a1, a2 (May 2024), b1 (June 2024), c1, c2 (December 2023) lie under a folder named trip.
    EXPECT_EQ(host.gridCaption, "Search all \"trip\", find 5 media in 3 dates");
    EXPECT_EQ(host.resets, 1);

    ASSERT_TRUE(left.DateList()->Search("nothing here"));
    EXPECT_EQ(host.gridCaption, "Search all \"nothing here\", no media found");
    EXPECT_TRUE(left.DateList()->Results().empty());
}

TEST_F(DateList, SwitchingToDatesSelectsThePendingDayAndClearsIt) {
    CCategoryView* view = model.SetCurrentView(kDateCategory);
    model.GetCategoryList(kDateCategory, true);
    // Close every year so that the day has to be opened to be shown.
    CLeftViewWnd left(host, &model);
    ASSERT_TRUE(left.Create(&parent, CRect(0, 0, 250, 300), 5));
    ASSERT_TRUE(left.SetLayoutMode(kTagCategory, CLeftViewWnd::kDates));
    CDateListView& dates = *left.DateList();
    for (int row = dates.RowCount() - 1; row >= 0; --row) {
        CTagTree* node = (*dates.Rows())[static_cast<size_t>(row)];
        if (node->kind == CDateTable::kYearNode) dates.ExpandNode(node, row, false, true);
    }
    const int years = dates.RowCount();
    // The day of 2023-12-25 (c1, c2).
    const std::string time =
        Sql("select pictureTime from tbl_media where media_id=" + std::to_string(ids[3]) + ";");
    view->pendingItem = std::stoll(time);
    ASSERT_TRUE(left.SetLayoutMode(kDateCategory, CLeftViewWnd::kDates));
    EXPECT_EQ(view->pendingItem, 0);
    ASSERT_GE(dates.SelectedRow(), 0);
    const CTagTree* selected = (*dates.Rows())[static_cast<size_t>(dates.SelectedRow())];
    EXPECT_EQ(selected->kind, CDateTable::kDayNode);
    EXPECT_EQ(selected->date.wYear, 2023);
    EXPECT_EQ(selected->date.wMonth, 12);
    EXPECT_EQ(selected->date.wDay, 25);
    EXPECT_GT(dates.RowCount(), years);  // its year (and month) opened
}

// The year rows of the list, as (year, media count).
std::vector<std::pair<int, int>> YearRows(const CDateListView& dates) {
    std::vector<std::pair<int, int>> years;
    for (int row = 0; row < dates.RowCount(); ++row) {
        const CTagTree* node = (*dates.Rows())[static_cast<size_t>(row)];
        if (node->kind == CDateTable::kYearNode) years.emplace_back(node->date.wYear, node->childCount);
    }
    return years;
}

// Switches between the local and the cloud library as the frame does: the date list lets go of its rows,
// the model's lists are freed, the other library shows and the dates view is laid out again. The list shows
// the new library's dates, and none when that library gives none.
TEST_F(DateList, ALibrarySwitchShowsTheNewLibrarysDates) {
    model.SetCurrentView(kDateCategory);
    model.GetCategoryList(kDateCategory, true);
    CLeftViewWnd left(host, &model);
    ASSERT_TRUE(left.Create(&parent, CRect(0, 0, 250, 300), 5));
    ASSERT_TRUE(left.SetLayoutMode(kTagCategory, CLeftViewWnd::kDates));
    CDateListView& dates = *left.DateList();
    const auto local = YearRows(dates);
    ASSERT_FALSE(local.empty());
    const auto switchTo = [&](bool cloud, bool frameResets) {
        if (frameResets) dates.Reset();
        model.FreeLists();
        SetCloudLibraryShown(cloud);
        model.SetCurrentView(kDateCategory);
        model.GetCategoryList(kDateCategory, true);
        return left.SetLayoutMode(kNoCategory, CLeftViewWnd::kDates);
    };
    // A cloud library that is not open has no dates to show: the list shows none, with or without the
    // frame's reset first, never the rows of the freed local lists.
    for (const bool frameResets : {false, true}) {
        EXPECT_FALSE(switchTo(true, frameResets));
        EXPECT_EQ(dates.RowCount(), 0);
        EXPECT_TRUE(switchTo(false, frameResets));
        EXPECT_EQ(YearRows(dates), local);
    }
    // An empty cloud library shows its one row without media.
    ASSERT_TRUE(db.OpenWebDatabase());
    EXPECT_TRUE(switchTo(true, true));
    ASSERT_EQ(dates.RowCount(), 1);
    EXPECT_EQ(YearRows(dates), (std::vector<std::pair<int, int>>{{0, 0}}));  // no year, no media

    // A cloud library with two media of 2019.
    auto* web = dynamic_cast<CWebMediaTable*>(db.GetTable("Tbl_Media", TRUE));
    ASSERT_NE(web, nullptr);
    for (const char* key : {"a", "b"}) {
        WebMediaInfo info;
        info.key = std::string(40, key[0]);
        info.title = key;
        info.pictureTime = 132000000000000000LL;  // April 2019
        ASSERT_TRUE(web->InsertMedia(&info));
    }
    EXPECT_TRUE(switchTo(true, true));
    EXPECT_EQ(YearRows(dates), (std::vector<std::pair<int, int>>{{2019, 2}}));
    EXPECT_TRUE(switchTo(false, true));
    EXPECT_EQ(YearRows(dates), local);
    model.FreeLists();
    SetCloudLibraryShown(false);
    db.CloseWebDatabase();
}

}  // namespace
