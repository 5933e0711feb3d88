// The navigation list over a library made by the project's own import: choosing tags and tabs, the media
// search, and the context commands, each read back with the sqlite3 tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "browse/lists/NavSearch.h"
#include "browse/tests/navlist_test_util.h"
#include "platform/ui/TextEngine.h"
#include "tests/support/Pump.h"
#include "tests/support/SqliteTrouble.h"

namespace browsetest {
namespace {

TEST_F(NavList, OpeningTheTagsShowsAllMediaUnderTheAllTab) {
    AddTags({{"Beach", {0, 1}}});
    OpenList();
    EXPECT_EQ(list->SelectedTab(), CTagNavList::kAllTab);
    // The count is that of the whole library and not of the two media tagged Beach.
    EXPECT_EQ(navHost.shownCaption, "All Media (6)");
    EXPECT_EQ(model.CurrentView()->shownList, model.GetMediaList(kTagCategory));
}

TEST_F(NavList, ChoosingTheSameTagTwiceLoadsOnceAndRaisesItsPositionOnce) {
    const auto ids = AddTags({{"Beach", {0, 1, 3}}, {"Hike", {2}}});
    OpenList();
    // The tool's answer ends with a newline, which std::stoll below ignores after reading the
    // digits.
    const std::string before = Sql("select position from Tbl_Event where id=" + std::to_string(ids[0]) + ";");
    const int shownBefore = navHost.shown;
    ASSERT_EQ(list->SelectTag(Node(ids[0])), 1);
    // The repeated choice succeeds too, but must neither load the grid again nor raise the
    // position: the counts below allow one step, not two.
    ASSERT_EQ(list->SelectTag(Node(ids[0])), 1);
    EXPECT_EQ(navHost.shown, shownBefore + 1);
    EXPECT_EQ(std::stoll(Sql("select position from Tbl_Event where id=" + std::to_string(ids[0]) + ";")),
              std::stoll(before) + 1);
    EXPECT_EQ(list->SelectedId(), ids[0]);
    EXPECT_EQ(list->SelectedTab(), CTagNavList::kNoTab);
    EXPECT_EQ(navHost.shownCaption, "Beach (3)");
    // The ids are compared as text, line by line, so the order of the media has to agree as well
    // as the set.
    EXPECT_EQ(MediaLines(list->MediaList()),
              Sql("select a.media_id from tbl_media a,tbl_eventmedia b where b.id=" + std::to_string(ids[0]) +
                  " and a.media_id=b.media_id order by position desc;"));
}

TEST_F(NavList, AClickOnATagChoosesItAndAClickOnATabLoadsTheTab) {
    const auto ids = AddTags({{"Beach", {0, 1}}, {"Hike", {2}}});
    OpenList();
    ASSERT_GE(list->Cells().size(), 2u);
    // A reference into the list's cells, used up before any message is dispatched. Handling the
    // click may lay the cells out anew, so it must not be read after the loop.
    const navlist::PlacedBox& hike = list->Cells()[1];
    ASSERT_EQ(list->NodeOfCell(hike)->id, ids[1]);
    headless::Click((hike.rect.left + hike.rect.right) / 2, (hike.rect.top + hike.rect.bottom) / 2);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_EQ(list->SelectedId(), ids[1]);
    EXPECT_EQ(navHost.shownCaption, "Hike (1)");
    const RECT noTag = list->TabRect(CTagNavList::kNoTagTab);
    headless::Click((noTag.left + noTag.right) / 2, (noTag.top + noTag.bottom) / 2);
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_EQ(list->SelectedTab(), CTagNavList::kNoTagTab);
    // A chosen tag and a chosen tab exclude each other: the tab sets the id to 0, just as choosing
    // a tag sets the tab to kNoTab.
    EXPECT_EQ(list->SelectedId(), 0);
    // Media 0, 1 and 2 carry tags, which leaves three of the six.
    EXPECT_EQ(navHost.shownCaption, "No Tag (3)");
}

TEST_F(NavList, TheSearchEditOffersTagsByNameAndEnterChoosesOne) {
    const auto ids = AddTags({{"Beach", {0, 1}}, {"Hike", {2}}, {"50% off", {3}}});
    OpenList();
    CAutoCompleteEdit* edit = list->SearchEdit();
    ASSERT_NE(edit, nullptr);
    // In the strip under the tabs, with its cue while another window has the focus.
    CRect at;
    edit->GetWindowRect(&at);
    // GetWindowRect gives screen coordinates, while TabRect is in the list's own, so the rectangle
    // is converted before the two are compared.
    list->ScreenToClient(&at);
    // The edit begins 25 pixels inside the first tab's left edge and ends 8 pixels before the ALL
    // tab's right edge. It is 17 pixels high, from 33 to 50.
    EXPECT_EQ(at, CRect(list->TabRect(0).left + 25, 33, list->TabRect(CTagNavList::kAllTab).right - 8, 50));
    // The cue is held as the edit's own text, so code reading the edit without the focus gets the
    // cue and not an empty string.
    EXPECT_EQ(edit->GetWindowText(), "Search tag");

    // Types into the emptied edit and waits until the whole text was looked up (after the lookup's delay).
    const auto typeInEdit = [&](const std::string& text) {
        // The focus goes to the owner first, so that the edit really gains it on the next line.
        // Gaining it is what empties the edit; without the detour the second text would be added
        // to what is there.
        owner.SetFocus();
        edit->SetFocus();
        test_support::DispatchQueued();
        for (char ch : text)
            headless::TypeChar(ch);
        // Waits for the lookup of the whole text, since one for "i" alone may come before the one
        // for "ik". A failure here leaves only the lambda, and the assertions after each call then
        // stop the test.
        ASSERT_TRUE(test_support::PumpUntil([&] { return edit->LastLookup() == text; }, 60)) << text;
    };
    SetActiveWindow(owner.m_hWnd);
    typeInEdit("ik");
    ASSERT_TRUE(edit->ListShown());
    // "ik" stands in the middle of "Hike", so names are matched anywhere and not just at their
    // start.
    ASSERT_EQ(edit->List()->Count(), 1);
    // No arrow key is needed first: the list opens with a suggestion already selected, and Enter
    // takes it.
    headless::PressKey(VK_RETURN);
    headless::ReleaseKey(VK_RETURN);
    test_support::DispatchQueued();
    EXPECT_EQ(list->SelectedId(), ids[1]);
    EXPECT_EQ(navHost.shownCaption, "Hike (1)");

    // A wildcard in the text is only itself: "0%" offers the one name holding it. Coming back to the edit
    // empties it.
    typeInEdit("0%");
    ASSERT_TRUE(edit->ListShown());
    ASSERT_NE(edit->GetSelectedSuggestion(), nullptr);
    EXPECT_STREQ(edit->GetSelectedSuggestion()->name, "50% off");
    // Calls directly what choosing a suggestion comes down to, with no key played.
    EXPECT_EQ(list->SelectSearchSuggestion(), 1);
    EXPECT_EQ(list->SelectedId(), ids[2]);
}

// The main skin's left column is 248 pixels wide; in the bold tab face the four names need more than that.
TEST_F(NavList, AtTheLeftViewsDesignWidthTheTabStripStaysInsideTheList) {
    // Real font widths are needed to tell whether the four names fit. The engine is changed just
    // while the list is opened and put back before the first assertion, so a failure can't carry
    // it into other tests.
    const auto previous = platform::ui::SetTextEngine(platform::ui::MakePangoTextEngine());
    AddTags({{"Beach", {0}}});
    OpenList(248, 400);
    platform::ui::SetTextEngine(previous);
    const RECT all = list->TabRect(CTagNavList::kAllTab);
    EXPECT_LE(all.right, 248 - navlist::kRightInset) << "the ALL tab is cut at the list's edge";
    // Fitting the strip must not be reached by squeezing the name away: the tab has to be wider
    // than its padding on both sides.
    EXPECT_GT(all.right - all.left, 2 * navlist::kTabPadding);
    // Each tab starts one gap after the tab before it, so narrowed tabs neither overlap nor drift
    // apart.
    for (int tab = 1; tab < CTagNavList::kTabCount; ++tab)
        EXPECT_EQ(list->TabRect(tab).left, list->TabRect(tab - 1).right + navlist::kTabGap);
    // The search edit follows the strip.
    CRect edit;
    list->SearchEdit()->GetWindowRect(&edit);
    list->ScreenToClient(&edit);
    EXPECT_EQ(edit.right, all.right - 8);
}

TEST_F(NavList, PlacesHaveNoSearchEdit) {
    AddTags({{"Beach", {0}}});
    OpenList();
    ASSERT_NE(list->SearchEdit(), nullptr);
    model.SetCurrentView(kPlaceCategory);
    // SetCategory is given the category being left; the one to show is read from the model.
    // SetCurrentView therefore has to come first, and the way back below passes kPlaceCategory.
    ASSERT_EQ(list->SetCategory(kTagCategory), 1);
    EXPECT_EQ(list->SearchEdit(), nullptr);
    // Clearing the pointer is not enough: a child window left behind would still be found under
    // its id.
    EXPECT_EQ(list->GetDlgItem(CTagNavList::kSearchEditId), nullptr);
    model.SetCurrentView(kTagCategory);
    ASSERT_EQ(list->SetCategory(kPlaceCategory), 1);
    ASSERT_NE(list->SearchEdit(), nullptr);
    // The id and the pointer must name the same window again, which fails if a second edit was
    // made beside a forgotten one.
    EXPECT_EQ(list->GetDlgItem(CTagNavList::kSearchEditId), list->SearchEdit());
}

TEST_F(NavList, PagesOfTheWindowFillItExactlyAndTheWheelTurnsOnePage) {
    std::vector<std::pair<std::string, std::vector<int>>> tags;
    for (int i = 0; i < 60; ++i)
        tags.push_back({"tag" + std::to_string(i), {}});
    AddTags(tags);
    OpenList(200, 220);
    // At least three pages, so that GoToPage(2) further down has a page to go to.
    ASSERT_GT(list->PageCount(), 2);
    // Whole lines only; the pixels left over are added to the bottom margin. If 150 pixels were
    // free at 20 a line, 7 lines would fit and the margin would grow by 10, so top, lines and
    // margin add up to the window's height.
    const int lines = (220 - list->ItemTop() - navlist::kMinBottomMargin) / navlist::kLineHeight;
    EXPECT_EQ(list->ItemTop() + lines * navlist::kLineHeight + list->BottomMargin(), 220);
    EXPECT_EQ(list->CurrentPage(), 0);
    // The wheel's movement is in the high word, and the cast to WORD keeps the bits of a negative
    // one. -360 is three notches of 120, yet one message turns a single page.
    list->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-360)), 0);
    EXPECT_EQ(list->CurrentPage(), 1);
    // Half a notch turns no page.
    list->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(60)), 0);
    EXPECT_EQ(list->CurrentPage(), 1);
    list->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(120)), 0);
    EXPECT_EQ(list->CurrentPage(), 0);
    // Resizing keeps the first item of the current page on the page shown.
    list->GoToPage(2);
    // Remembered by item and not by page number, because a lower window holds fewer lines and the
    // item may then fall on another page.
    const int first = list->Cells().front().item;
    list->MoveWindow(0, 0, 260, 170);
    bool shown = false;
    // The item may stand anywhere on the page, not necessarily first.
    for (const auto& cell : list->Cells())
        shown = shown || cell.item == first;
    EXPECT_TRUE(shown);
}

// Names with the LIKE wildcards and the escape character find exactly themselves.
TEST_F(NavList, SearchFindsWildcardsLiterallyAsTheSqliteToolDoes) {
    // Three names come with a neighbour that a careless pattern would find too: "50%" would match
    // "500", "a_b" would match "axb", and "#1" with the # taken as an escape would match "1". Each
    // tag has a medium of its own, so a wrong match changes the result.
    AddTags({{"50%", {0}}, {"500", {1}}, {"a_b", {2}}, {"axb", {3}}, {"#1", {4}}, {"1", {5}}});
    OpenList();
    const struct {
        const char* text;
        const char* tag;
    } cases[] = {{"50%", "50%"}, {"a_b", "a_b"}, {"#1", "#1"}};
    for (const auto& c : cases) {
        ASSERT_EQ(list->SearchMedia(c.text), 1) << c.text;
        // The expected rows are chosen by comparing the name with =, which knows no wildcards.
        EXPECT_EQ(MediaLines(list->MediaList()),
                  Sql(std::string("select a.media_id from tbl_media a,tbl_eventmedia b,tbl_event e where "
                                  "a.media_id=b.media_id and b.id=e.id and e.name='") +
                      c.tag + "' order by a.position desc;"))
            << c.text;
        EXPECT_EQ(navHost.shownCaption, std::string("Search all \"") + c.text + "\", find 1 media");
    }
}

TEST_F(NavList, SearchGivesWhatTheSameStatementGivesInTheSqliteTool) {
    AddTags({{"Paris trip", {0, 1}}, {"Work", {2}}});
    OpenList();
    // Two spellings that differ in case, a single letter, a file name and a text without a match,
    // which still returns 1. The lone quote would end the SQL string early if it were not escaped.
    for (const char* text : {"trip", "TRIP", "c", "work", "d1.jpg", "nothing", "'"}) {
        ASSERT_EQ(list->SearchMedia(text), 1) << text;
        // Both sides use the statement from BuildMediaSearchSql, so this proves how it is run and
        // read, not what it selects. The count of five below doesn't depend on the statement.
        EXPECT_EQ(EntryLines(list->MediaList()), SearchRows(navlist::BuildMediaSearchSql(text, false)))
            << text;
    }
    // The fixture's folders home/trip, work/trip and work/Trip hold five pictures.
    const std::string trip = SearchRows(navlist::BuildMediaSearchSql("trip", false));
    // Each row ends with a newline, so the newlines count the rows. The tag "Paris trip" matches
    // the text as well, and must not make a picture appear twice.
    EXPECT_EQ(std::count(trip.begin(), trip.end(), '\n'), 5);
}

TEST_F(NavList, ASearchCaptionIsCutToItsLimitOnACharacterBoundary) {
    OpenList();
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += "\xc3\xa9";  // 300 bytes of two-byte characters
    ASSERT_EQ(list->SearchMedia(text.c_str()), 1);
    const std::string& caption = list->Caption();
    EXPECT_LE(caption.size(), 255u);
    // rfind with position 0 looks at the start alone, so this asks whether the caption begins with
    // the text.
    EXPECT_EQ(caption.rfind("Search all \"", 0), 0u);
    // Every character is whole: the caption after its fixed start is pairs of bytes.
    EXPECT_EQ((caption.size() - std::string("Search all \"").size()) % 2, 0u);
}

TEST_F(NavList, DeletingATagAsksFirstAndARefusalKeepsIt) {
    const auto ids = AddTags({{"Beach", {0, 1}}, {"Hike", {2}}});
    OpenList();
    std::vector<std::string> asked;
    bool answer = false;
    // Both variables are captured by reference, so the test changes the answer between commands
    // and reads the questions as they come.
    list->SetConfirm([&](CWnd*, const std::string& message) {
        asked.push_back(message);
        return answer;
    });
    ASSERT_EQ(list->SelectTag(Node(ids[0])), 1);
    EXPECT_EQ(list->RunCommand(CTagNavList::kDeleteCommand, Node(ids[0])), 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("Beach"), std::string::npos);
    EXPECT_EQ(Sql("select count(*) from Tbl_Event where id=" + std::to_string(ids[0]) + ";"), "1\n");
    // A refusal has to keep the links to the two media too, not just the tag's own row.
    EXPECT_EQ(Sql("select count(*) from Tbl_EventMedia where id=" + std::to_string(ids[0]) + ";"), "2\n");
    answer = true;
    EXPECT_EQ(list->RunCommand(CTagNavList::kDeleteCommand, Node(ids[0])), 1);
    EXPECT_EQ(Sql("select count(*) from Tbl_Event where id=" + std::to_string(ids[0]) + ";"), "0\n");
    EXPECT_EQ(list->SelectedTab(), CTagNavList::kAllTab);  // the deleted tag was the chosen one
    // Deleting the empty tags asks too.
    answer = false;
    AddTags({{"Empty", {}}});
    // This command returns 1 even when the question is answered with no, unlike the deletion of a
    // single tag. The outcome is seen in the number of questions and in the row that stays.
    EXPECT_EQ(list->RunCommand(CTagNavList::kDeleteEmptyCommand, nullptr), 1);
    // One question for the refused deletion, one for the accepted one and one for the empty tags.
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(Sql("select count(*) from Tbl_Event where name='Empty';"), "1\n");
}

TEST_F(NavList, AddingTwiceGivesUniqueNamesAndRenamingStoresTheName) {
    const auto ids = AddTags({{"Beach", {0}}, {"Hike", {2}}});
    OpenList();
    ASSERT_EQ(list->RunCommand(CTagNavList::kAddTagCommand, nullptr), 1);
    // The new tag opens for renaming; leave the edit as it is.
    if (CWnd* edit = list->GetDlgItem(8)) edit->DestroyWindow();
    ASSERT_EQ(list->RunCommand(CTagNavList::kAddTagCommand, nullptr), 1);
    if (CWnd* edit = list->GetDlgItem(8)) edit->DestroyWindow();
    // The second tag gets a number because the name is taken, and the newest stands on top. That
    // is also why the list has to be on its first page.
    EXPECT_EQ(Sql("select name from Tbl_Event order by position desc limit 2;"), "New Tag 2\nNew Tag\n");
    EXPECT_EQ(list->CurrentPage(), 0);

    // Spaces at the end are cut off before the name is stored. The name of three spaces below is
    // refused with 0, as is one already in use.
    EXPECT_EQ(list->ApplyRename(Node(ids[0]), "Sea  "), 1);
    EXPECT_EQ(Sql("select name from Tbl_Event where id=" + std::to_string(ids[0]) + ";"), "Sea\n");
    EXPECT_EQ(list->ApplyRename(Node(ids[0]), "Hike"), 0);  // another tag's name
    EXPECT_EQ(list->ApplyRename(Node(ids[0]), "   "), 0);
    EXPECT_EQ(Sql("select name from Tbl_Event where id=" + std::to_string(ids[0]) + ";"), "Sea\n");
}

// Another program holds the library's write lock: adding, renaming and deleting tags say so and change
// nothing, where before they failed without a word.
TEST_F(NavList, ChangesTheLibraryCannotTakeAreToldWithTheReason) {
    const auto ids = AddTags({{"Beach", {0}}, {"Empty", {}}});
    OpenList();
    std::vector<std::string> told;
    // Agrees to every question, so that the deletions get as far as the locked database.
    list->SetConfirm([](CWnd*, const std::string&) { return true; });
    list->SetInform([&](CWnd*, const std::string& message) { told.push_back(message); });
    // Makes SQLite give up on the lock after 20 milliseconds, so the four attempts fail quickly.
    db.GetConnection(FALSE)->SetBusyTimeout(20);
    {
        // The lock lasts as long as this object and is released at the closing brace, before the
        // table is read back.
        test_support::HeldWriteLock other(library + "/mmdb");
        EXPECT_EQ(list->RunCommand(CTagNavList::kAddTagCommand, nullptr), 0);
        EXPECT_EQ(list->ApplyRename(Node(ids[0]), "Sea"), 0);
        EXPECT_EQ(list->RunCommand(CTagNavList::kDeleteCommand, Node(ids[0])), 0);
        EXPECT_EQ(list->RunCommand(CTagNavList::kDeleteEmptyCommand, nullptr), 0);
    }
    const std::string busy = ": the library is in use by another program.";
    // Comparing the whole vector fixes the number and order of the messages: one for each failed
    // command, with none told twice.
    EXPECT_EQ(told,
              (std::vector<std::string>{
                  "The tag could not be added" + busy, "The tag could not be renamed" + busy,
                  "The tag could not be deleted" + busy, "The empty tags could not be deleted" + busy}));
    EXPECT_EQ(Sql("select name from Tbl_Event order by position desc;"), "Beach\nEmpty\n");
    // The node in memory must keep its old name too; changing it ahead of the database would show
    // a name that was never stored.
    EXPECT_EQ(Node(ids[0])->name, std::string("Beach"));
}

TEST_F(NavList, InsertingPutsTheNewTagBeforeTheAnchor) {
    const auto ids = AddTags({{"Beach", {0}}, {"Hike", {2}}, {"Zoo", {3}}});
    OpenList();
    // Hike is the anchor, so the new tag comes between Beach and Hike instead of on top, where
    // kAddTagCommand puts it.
    ASSERT_EQ(list->RunCommand(CTagNavList::kInsertCommand, Node(ids[1])), 1);
    if (CWnd* edit = list->GetDlgItem(8)) edit->DestroyWindow();
    EXPECT_EQ(Sql("select name from Tbl_Event order by position desc;"), "Beach\nNew Tag\nHike\nZoo\n");
    const CTagTable::NodeList* tags = model.GetCategoryList(kTagCategory, false);
    ASSERT_TRUE(tags);
    // Index 1 in the model's list is the same place the query shows, so memory and database agree
    // without a reload by the test.
    EXPECT_STREQ((*tags)[1]->name, "New Tag");
}

}  // namespace
}  // namespace browsetest
