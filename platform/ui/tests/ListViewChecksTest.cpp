// The list view's check boxes: a click on a row's box or the space key turns it over and tells the parent
// (LVN_ITEMCHANGING, which may refuse, then LVN_ITEMCHANGED with the state images); a click on the row's
// text only selects it; a ticked box is drawn with its tick.
#include "platform/ui/ListView.h"

#include "platform/ui/Headless.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace {

using uitest::Recorder;
using uitest::UiTest;
namespace headless = platform::ui::headless;

constexpr int kListId = 2062;
constexpr int kListLeft = 10;
// TickPixelsInRow counts exact matches, so this must stay equal to the colour the list draws its
// tick in.
constexpr std::uint32_t kTickGreen = 0x21A121;

// The fields are copied out while the notification is being handled, because its lParam is good
// only for that time.
struct BoxNote {
    UINT code;
    int item;
    UINT oldState;
    UINT newState;
};

// A parent that records the list's notifications and, when refuse is set, turns down each
// LVN_ITEMCHANGING, with a three-row list at 10, 10 inside it.
struct CheckListFixture : UiTest {
    void SetUp() override {
        UiTest::SetUp();
        parent = Make(WS_POPUP | WS_VISIBLE, 0, 0, 420, 300);
        Handle(parent, [this](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            if (message != WM_NOTIFY) return std::nullopt;
            const auto& nm = *reinterpret_cast<const NMLISTVIEW*>(lParam);
            notes.push_back(BoxNote{nm.hdr.code, nm.iItem, nm.uOldState, nm.uNewState});
            return nm.hdr.code == LVN_ITEMCHANGING && refuse ? 1 : 0;
        });
        ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, RECT{kListLeft, 10, 410, 290},
                                CWnd::FromHandle(parent), kListId));
        list.InsertColumn(0, "Name", LVCFMT_LEFT, 200);
        list.InsertColumn(1, "Email", LVCFMT_LEFT, 200);
        // One row goes in before the check-box style and two after it, so the tests cover rows of
        // both kinds.
        list.InsertItem(0, "Ann");
        list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        list.InsertItem(1, "Bob");
        list.InsertItem(2, "Cy");
        Pump();
        // Notifications from filling the list are dropped, so each test starts from none.
        notes.clear();
    }
    void TearDown() override {
        list.DestroyWindow();
        UiTest::TearDown();
    }
    // The middle of the row on the screen, found by clicking down its text.
    int RowMiddle(int item) {
        int first = -1;
        int last = -1;
        // Sweeps the list's height at x = 300, in the second column and clear of the boxes. If
        // clicks from 30 to 49 select the row, the result is (30 + 49) / 2 = 39. The sweep changes
        // the selection and empties notes, so call it before the action under test.
        for (int y = 12; y < 288; ++y) {
            headless::Click(300, y);
            Pump();
            if (list.GetNextItem(-1, LVNI_SELECTED) == item) {
                if (first < 0) first = y;
                last = y;
            }
        }
        notes.clear();
        return (first + last) / 2;
    }
    std::vector<BoxNote> BoxNotes() const {
        std::vector<BoxNote> out;
        // XOR leaves the bits that changed. Clear to ticked is 0x1000 to 0x2000, which differs
        // within the state-image mask; a pure selection change doesn't and is left out.
        for (const BoxNote& n : notes)
            if ((n.oldState ^ n.newState) & LVIS_STATEIMAGEMASK) out.push_back(n);
        return out;
    }
    // Takes a screen y, as RowMiddle returns it, and subtracts the list's top of 10. It looks at
    // 11 lines around it and the 30 leftmost pixels, where the box is.
    int TickPixelsInRow(int y) {
        const headless::Image shot = headless::CaptureWindow(list.m_hWnd);
        int n = 0;
        for (int dy = -5; dy <= 5; ++dy)
            for (int x = 0; x < 30; ++x)
                if (shot.At(x, y - 10 + dy) == kTickGreen) ++n;
        return n;
    }
    HWND parent = nullptr;
    CListCtrl list;
    std::vector<BoxNote> notes;
    bool refuse = false;
};

TEST_F(CheckListFixture, RowsBeforeAndAfterTheStyleHaveClearBoxes) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.GetItemState(i, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1)) << i;
        EXPECT_FALSE(list.GetCheck(i));
    }
    // The result is 0, not the clear-box image 1, so a missing row can be told from an unticked
    // one.
    EXPECT_EQ(list.GetItemState(7, LVIS_STATEIMAGEMASK), 0u) << "a row that does not exist";
}

TEST_F(CheckListFixture, TellsWhereARowIs) {
    RECT row{};
    ASSERT_TRUE(list.GetItemRect(1, &row));
    const int middle = RowMiddle(1) - 10;  // the list's client area starts at 10, 10 on the screen
    EXPECT_GE(middle, row.top);
    EXPECT_LT(middle, row.bottom);
    EXPECT_FALSE(list.GetItemRect(9, &row));
}

TEST_F(CheckListFixture, AClickOnTheBoxTicksItAndTellsTheParent) {
    const int y = RowMiddle(1);
    // 8 pixels into the list hits the box.
    headless::Click(kListLeft + 8, y);
    Pump();
    EXPECT_TRUE(list.GetCheck(1));
    EXPECT_FALSE(list.GetCheck(0));
    const std::vector<BoxNote> told = BoxNotes();
    // Exactly two: the question to the parent, then the change itself.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].code, LVN_ITEMCHANGING);
    EXPECT_EQ(told[1].code, LVN_ITEMCHANGED);
    EXPECT_EQ(told[1].item, 1);
    // State image 1 is the clear box and 2 the ticked one.
    EXPECT_EQ(told[1].oldState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(1));
    EXPECT_EQ(told[1].newState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(2));
    Pump();
    EXPECT_GT(TickPixelsInRow(y), 4) << "the ticked box shows its tick";
    // The sweep inside RowMiddle moves the selection but ticks nothing, so row 2 is still clear.
    EXPECT_EQ(TickPixelsInRow(RowMiddle(2)), 0) << "a clear box shows none";

    headless::Click(kListLeft + 8, y);
    Pump();
    EXPECT_FALSE(list.GetCheck(1)) << "a second click clears it";
}

TEST_F(CheckListFixture, AClickOnTheTextSelectsAndSpaceTurnsTheSelectedBox) {
    const int y = RowMiddle(2);
    // The sweep may have left another row selected, so row 2 is clicked again; the space key acts
    // on the selected row.
    headless::Click(300, y);
    Pump();
    EXPECT_FALSE(list.GetCheck(2)) << "the row's text is not its box";
    EXPECT_TRUE(BoxNotes().empty());
    ::SetFocus(list.m_hWnd);
    headless::PressKey(VK_SPACE);
    headless::ReleaseKey(VK_SPACE);
    Pump();
    EXPECT_TRUE(list.GetCheck(2));
    headless::PressKey(VK_SPACE);
    headless::ReleaseKey(VK_SPACE);
    Pump();
    EXPECT_FALSE(list.GetCheck(2));
}

TEST_F(CheckListFixture, TheParentMayRefuseATick) {
    refuse = true;
    // A change made by code asks the parent just as a click does, so it can be refused too.
    list.SetCheck(0, TRUE);
    EXPECT_FALSE(list.GetCheck(0));
    const std::vector<BoxNote> told = BoxNotes();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].code, LVN_ITEMCHANGING) << "no change is told after a refusal";
    // Selection changes are not offered: only a box change is.
    notes.clear();
    // Refusal is still switched on, so this passes only if a selection change never asks.
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    ASSERT_FALSE(notes.empty());
    for (const BoxNote& n : notes)
        EXPECT_EQ(n.code, LVN_ITEMCHANGED);
    EXPECT_TRUE(list.GetItemState(0, LVIS_SELECTED));
    refuse = false;
    list.SetCheck(0, TRUE);
    EXPECT_TRUE(list.GetCheck(0));
}

}  // namespace
