// The report list view: rows under group headers in group order, texts kept per column and cut to the
// caller's buffer, single selection by click, and what the headless screen shows of it.
#include "platform/ui/ListView.h"

#include "platform/ui/Headless.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace {

using uitest::UiTest;
namespace headless = platform::ui::headless;

// Drives a report-style list control through its calls, through injected clicks and through
// captured pixels. The fixture puts a visible list with two columns into a popup before a test
// runs, and its helpers add groups and rows. Row numbers are indexes in the order of insertion, so
// a test can tell the order shown from the order stored by noting which rows a sweep of clicks
// selects. Tests that click call Pump() first, so that the clicks meet a list that has handled its
// pending messages.
struct ListFixture : UiTest {
    void SetUp() override {
        UiTest::SetUp();
        parent = Make(WS_POPUP | WS_VISIBLE, 0, 0, 420, 300);
        ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, RECT{10, 10, 410, 290},
                                CWnd::FromHandle(parent), 2031));
        // The two widths add up to 400, the width of the list's rectangle (10 to 410), so the
        // value column runs to the right edge.
        list.InsertColumn(0, "Property", LVCFMT_LEFT, 110);
        list.InsertColumn(1, "Value", LVCFMT_LEFT, 290);
    }
    void TearDown() override {
        list.DestroyWindow();
        UiTest::TearDown();
    }
    void AddGroup(int id, const char* header) {
        LVGROUP g;
        g.mask = LVGF_HEADER | LVGF_GROUPID;
        g.pszHeader = header;
        g.iGroupId = id;
        // Index -1 appends, so the groups stand in the order of the AddGroup calls.
        EXPECT_GE(list.InsertGroup(-1, &g), 0);
    }
    int AddRow(int group, const char* name, const char* value) {
        LVITEMA item;
        item.mask = LVIF_TEXT | LVIF_GROUPID;
        // The count is the index one past the last row, so rows are appended: the first gets 0,
        // the next 1.
        item.iItem = list.GetItemCount();
        item.pszText = const_cast<char*>(name);
        item.iGroupId = group;
        const int at = list.InsertItem(&item);
        // Inserting a row sets only its first column; the value goes in by a second call, with the
        // index that InsertItem returned.
        list.SetItemText(at, 1, value);
        return at;
    }
    // Clicks down the list's first column; the selected rows in the order they were met.
    std::vector<int> RowsMetClickingDown() {
        std::vector<int> met;
        // The parent sits at 0,0, so the list spans y 10 to 290 on the screen and the sweep stays
        // inside it. Steps of 2 pixels can meet a row many times.
        for (int y = 12; y < 280; y += 2) {
            headless::Click(40, y);
            Pump();
            const int selected = list.GetNextItem(-1, LVNI_SELECTED);
            // Only a change of row is recorded: selections 1, 1, 2, 2, 0 give {1, 2, 0}. A row met
            // again after another one would be listed twice and fail the caller's comparison.
            if (selected >= 0 && (met.empty() || met.back() != selected)) met.push_back(selected);
            // With nothing selected this searches from the top again, and -1 is still the right
            // answer.
            EXPECT_EQ(list.GetNextItem(selected, LVNI_SELECTED), -1) << "single selection keeps one row";
        }
        return met;
    }
    HWND parent = nullptr;
    CListCtrl list;
};

TEST_F(ListFixture, KeepsTextsPerColumnAndCutsThemToTheBuffer) {
    AddRow(I_GROUPIDNONE, "Camera", "Maker Model 7");
    AddRow(I_GROUPIDNONE, "Flash", "");
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(0, 0), "Camera");
    EXPECT_EQ(list.GetItemText(0, 1), "Maker Model 7");
    EXPECT_EQ(list.GetItemText(1, 1), "");
    EXPECT_EQ(list.GetItemText(5, 0), "") << "a row that does not exist";
    char small[5];
    LVITEMA item;
    item.iSubItem = 1;
    item.pszText = small;
    item.cchTextMax = sizeof(small);
    // The row travels in wParam, the column in iSubItem. The result counts the characters copied
    // without the terminator: 5 bytes hold the 4 letters "Make" and the closing zero.
    EXPECT_EQ(list.SendMessage(LVM_GETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&item)), 4);
    EXPECT_STREQ(small, "Make");
    EXPECT_EQ(list.GetColumnWidth(0), 110);
    EXPECT_EQ(list.GetColumnWidth(1), 290);
}

TEST_F(ListFixture, GroupsTakeTheirIdsOnceAndGroupViewTogglesOnce) {
    AddGroup(0, "Picture");
    LVGROUP again;
    again.mask = LVGF_HEADER | LVGF_GROUPID;
    again.pszHeader = "Again";
    again.iGroupId = 0;
    EXPECT_EQ(list.InsertGroup(-1, &again), -1) << "a second group of the same id";
    EXPECT_EQ(list.GetGroupCount(), 1);
    // The result tells whether the call changed anything: 1 when the view is switched on, 0 when
    // it already was.
    EXPECT_EQ(list.EnableGroupView(TRUE), 1);
    EXPECT_EQ(list.EnableGroupView(TRUE), 0);
    EXPECT_TRUE(list.IsGroupViewEnabled());
    const DWORD ex = LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT;
    list.SetExtendedStyle(ex);
    EXPECT_EQ(list.GetExtendedStyle(), ex);
}

// Rows are shown group by group in the groups' order, whatever order they were added in; a click picks the
// row under the pointer, and with single selection only that one.
TEST_F(ListFixture, ShowsRowsUnderTheirGroupsAndSelectsTheClickedRow) {
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    list.EnableGroupView(TRUE);
    AddGroup(0, "Picture");
    AddGroup(1, "Date");
    // The rows are added out of their shown order: date is 0, format 1 and size 2, so the sweep
    // must give {1, 2, 0}.
    const int date = AddRow(1, "Import Date", "2026-01-01");
    const int format = AddRow(0, "Format", "JPEG");
    const int size = AddRow(0, "Size", "1 KB");
    Pump();
    EXPECT_EQ(RowsMetClickingDown(), (std::vector<int>{format, size, date}));
    // The selected row is painted in the selection colour across the whole row.
    const headless::Image shot = headless::CaptureWindow(list.m_hWnd);
    const COLORREF mark = GetSysColor(COLOR_HIGHLIGHT);  // the capture is 0xRRGGBB, COLORREF 0xBBGGRR
    const std::uint32_t markPixel = (GetRValue(mark) << 16) | (GetGValue(mark) << 8) | GetBValue(mark);
    int highlighted = 0;
    // Reads one pixel column 20 in from the right edge, well inside the value column. More than 5
    // matching pixels mean a filled band and not a single line.
    for (int y = 0; y < shot.height; ++y)
        if (shot.At(shot.width - 20, y) == markPixel) ++highlighted;
    EXPECT_GT(highlighted, 5) << "full-row selection reaches the value column";
}

TEST_F(ListFixture, RowsOfNoGroupAreLeftOutOfTheGroupView) {
    AddGroup(0, "Exif information");
    AddRow(0, "Camera", "A");
    // No group has id 7. The row is still stored as index 1, which is why it appears once the
    // group view is off.
    AddRow(7, "Lost", "B");
    list.EnableGroupView(TRUE);
    Pump();
    EXPECT_EQ(RowsMetClickingDown(), (std::vector<int>{0}));
    list.EnableGroupView(FALSE);
    Pump();
    EXPECT_EQ(RowsMetClickingDown(), (std::vector<int>{0, 1})) << "without group view every row shows";
}

TEST_F(ListFixture, ADialogTemplateMakesAListView) {
    DialogTemplate t;
    t.cx = 300;
    t.cy = 200;
    DialogControl c{"SysListView32", 2028, "", 10, 10, 280, 180};
    c.style = WS_CHILD | WS_VISIBLE | LVS_REPORT;
    t.controls = {c};
    // The source ignores the id it is asked for and hands out its own copy of the template.
    AfxSetDialogTemplateSource([t](UINT) { return std::optional<DialogTemplate>(t); });
    CDialog dialog(1, nullptr);
    ASSERT_TRUE(dialog.Create(1, nullptr));
    HWND made = ::GetDlgItem(dialog.m_hWnd, 2028);
    ASSERT_TRUE(made);
    CListCtrl wrapper;
    wrapper.Attach(made);
    EXPECT_EQ(wrapper.InsertColumn(0, "Property", LVCFMT_LEFT, 130), 0);
    EXPECT_EQ(wrapper.InsertItem(0, "Camera"), 0);
    EXPECT_EQ(wrapper.GetItemText(0, 0), "Camera") << "the template's class is the list view, not a stand-in";
    // The control belongs to the dialog, so the wrapper lets go of it before the dialog is
    // destroyed.
    wrapper.Detach();
    dialog.DestroyWindow();
    AfxSetDialogTemplateSource(nullptr);
}

}  // namespace
