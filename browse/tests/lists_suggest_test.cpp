// The suggestion list: paging, Home and End (End on 12 rows with 10 visible shows rows 4 to 12 and an empty
// line), the edit variant's one-row moves with notices to the owner, its size for the names, and clicks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/SuggestionList.h"
#include "platform/ui/Afx.h"
#include "platform/ui/Headless.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/Pump.h"

namespace {

namespace headless = platform::ui::headless;

CTagTable::TagList Names(int count) {
    CTagTable::TagList list;
    for (int i = 1; i <= count; ++i) {
        auto tag = std::make_unique<CTag>();
        tag->id = i;
        tag->SetName(("tag " + std::to_string(i)).c_str());
        list.push_back(std::move(tag));
    }
    return list;
}

// The owner: records the list's notices.
class Owner : public CWnd {
  public:
    std::vector<std::pair<UINT, int>> notices;

  protected:
    afx_msg LRESULT OnMoved(WPARAM row, LPARAM) {
        notices.emplace_back(kSuggestionMoved, static_cast<int>(row));
        return 0;
    }
    afx_msg LRESULT OnClicked(WPARAM, LPARAM) {
        notices.emplace_back(kSuggestionClicked, 0);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Owner, CWnd)
ON_MESSAGE(kSuggestionMoved, OnMoved)
ON_MESSAGE(kSuggestionClicked, OnClicked)
END_MESSAGE_MAP()

class SuggestionList : public ::testing::Test {
  protected:
    SuggestionList() {
        owner.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, CRect(10, 10, 400, 400), nullptr,
                       0);
    }
    ~SuggestionList() override {
        list.DestroyWindow();
        owner.DestroyWindow();
    }
    // A list of `rows` rows of height 15 with `count` names.
    void Make(int rows, int count) {
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, 0, CRect(0, 0, 150, rows * 15), &owner, owner.m_hWnd));
        list.SetItems(Names(count), 1);
        ASSERT_EQ(list.VisibleRows(), rows);
    }

    test_support::ScopedFixedPitchScreen screen{800, 600};
    Owner owner;
    CTagSuggestList list{false, 15};
};

TEST_F(SuggestionList, EndOnTwelveRowsWithTenVisibleShowsRowFourToTheEnd) {
    Make(10, 12);
    list.HomeEnd(true);
    EXPECT_EQ(list.FirstShown(), 3);
    EXPECT_EQ(list.Selection(), 3);
    list.HomeEnd(true);  // already there
    EXPECT_EQ(list.FirstShown(), 3);
    list.HomeEnd(false);
    EXPECT_EQ(list.FirstShown(), 0);
    EXPECT_EQ(list.Selection(), 0);
}

TEST_F(SuggestionList, PagesMoveByTheVisibleRows) {
    Make(10, 25);
    list.PageUpDown(true);
    EXPECT_EQ(list.FirstShown(), 10);
    list.PageUpDown(true);
    EXPECT_EQ(list.FirstShown(), 20);
    list.PageUpDown(true);  // 20 + 10 is not below 25
    EXPECT_EQ(list.FirstShown(), 20);
    EXPECT_EQ(list.Selection(), 20);
    list.PageUpDown(false);
    list.PageUpDown(false);
    list.PageUpDown(false);
    EXPECT_EQ(list.FirstShown(), 0);
    EXPECT_EQ(list.Selection(), 0);
}

TEST_F(SuggestionList, FewNamesDoNotPageOrJump) {
    Make(10, 3);
    list.PageUpDown(true);
    list.HomeEnd(true);
    EXPECT_EQ(list.FirstShown(), 0);
    EXPECT_EQ(list.Selection(), -1);
}

TEST_F(SuggestionList, SizeFitsTheLongestNameAndTheRows) {
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, 0, CRect(0, 0, 150, 150), &owner, owner.m_hWnd));
    CTagTable::TagList names = Names(3);
    names[1]->SetName("a much longer name");
    SIZE size{};
    list.SetItems(std::move(names), 1, 0, &size);
    // The fixed-pitch engine: 18 characters of half the 11-pixel em, 5 pixels each.
    EXPECT_EQ(size.cx, 18 * 5 + 10);
    EXPECT_EQ(size.cy, 3 * 15 + 2);
    SIZE given{};
    list.SetItems(Names(2), 1, 100, &given);
    EXPECT_EQ(given.cx, 110);
    SIZE untouched{7, 7};
    list.SetItems({}, 1, 0, &untouched);
    EXPECT_EQ(untouched.cx, 7);
}

TEST(SuggestionListEdit, UpAndDownMoveOneRowAndTellTheOwner) {
    test_support::ScopedFixedPitchScreen screen{800, 600};
    Owner owner;
    owner.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, CRect(10, 10, 400, 400), nullptr, 0);
    CTagSuggestList list(true);
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, 0, CRect(0, 0, 150, 32), &owner, owner.m_hWnd));
    list.SetItems(Names(3), 1);
    list.MoveSelection(true);
    list.MoveSelection(true);
    list.MoveSelection(true);
    list.MoveSelection(true);  // stays on the last row
    EXPECT_EQ(list.Selection(), 2);
    EXPECT_EQ(list.FirstShown(), 1);  // two rows show: the selection stays on them
    list.MoveSelection(false);
    list.MoveSelection(false);
    list.MoveSelection(false);  // from row 0 to none: the typed text again
    EXPECT_EQ(list.Selection(), -1);
    test_support::DispatchQueued();
    const std::vector<std::pair<UINT, int>> expected{{kSuggestionMoved, 0}, {kSuggestionMoved, 1},
                                                     {kSuggestionMoved, 2}, {kSuggestionMoved, 1},
                                                     {kSuggestionMoved, 0}, {kSuggestionMoved, -1}};
    EXPECT_EQ(owner.notices, expected);
    // A click on the second row selects it and tells the owner, without activating the list.
    owner.notices.clear();
    list.MoveSelection(false);
    CRect r;
    list.GetWindowRect(&r);
    headless::Click(r.left + 20, r.top + 1 + 16 + 5);
    test_support::DispatchQueued();
    EXPECT_EQ(list.Selection(), 1);
    EXPECT_EQ(list.SendMessage(WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
    ASSERT_FALSE(owner.notices.empty());
    EXPECT_EQ(owner.notices.back().first, kSuggestionClicked);
    list.DestroyWindow();
    owner.DestroyWindow();
}

}  // namespace
