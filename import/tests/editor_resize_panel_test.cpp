// The resize panel and its number edits over a recording view, on the English skin: the size list, the
// percentage and list choices, typed numbers following the aspect ratio within 1..10000, and apply.
#include <gtest/gtest.h>

#include <memory>

#include "import/editor/ResizePanel.h"
#include "import/editor/TitlePane.h"
#include "import/tests/editor_panel_test_util.h"
#include "shell/skin/GraphCombo.h"
#include "shell/skin/GraphTextButton.h"

namespace {

using namespace paneltest;
using Calls = std::vector<std::string>;

class ResizePanelTest : public EditorPanelTest {
  protected:
    CResizePanel* Open(int width, int height) {
        m_view.width = width;
        m_view.height = height;
        m_title = std::make_unique<CEditTitlePane>(m_pane);
        EXPECT_TRUE(m_title->CreateFor(m_pane.PaneWindow()));
        m_title->SelectTool(1000, 800, kEditToolResize);
        Pump();
        m_view.Take();
        return dynamic_cast<CResizePanel*>(m_title->Panel());
    }

    static std::string Text(CWnd& edit) { return edit.GetWindowText(); }

    void ClickRadio(CResizePanel& panel, int id) {
        CRect r;
        panel.Radio(id)->GetWindowRect(&r);
        headless::Click(r.left + 8, r.CenterPoint().y);
        Pump();
    }

    // Focus on the edit, its text selected away, then the characters typed.
    void TypeInto(CNumberEdit& edit, const std::string& text) {
        edit.SetFocus();
        edit.SetSel(0, -1);
        edit.Clear();
        headless::TypeText(text);
        Pump();
    }

    void LeaveEdit(CResizePanel& panel) {
        panel.SetFocus();
        Pump();
    }

    void Command(int id) { m_title->SendMessage(WM_COMMAND, id); }

    std::unique_ptr<CEditTitlePane> m_title;
};

TEST_F(ResizePanelTest, TheListRunsFromTheSmallestSizeAndSelectsTheNearest) {
    struct Case {
        int width, height;
        const char* first;
        const char* last;
        int selected;
    };
    const Case cases[] = {
        {4000, 3000, "200 x 150 Pixels", "1600 x 1200 Pixels", 7},
        {3000, 4000, "150 x 200 Pixels", "1200 x 1600 Pixels", 7},
        {1000, 700, "200 x 140 Pixels", "1600 x 1120 Pixels", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        CResizePanel* panel = Open(c.width, c.height);
        ASSERT_NE(panel, nullptr);
        CGraphCombo* list = panel->List();
        ASSERT_NE(list, nullptr);
        EXPECT_FALSE(list->IsWindowEnabled());
        ASSERT_EQ(list->GetCount(), 8);
        EXPECT_EQ(list->GetLBText(0), c.first);
        EXPECT_EQ(list->GetLBText(7), c.last);
        EXPECT_EQ(list->GetCurSel(), c.selected);
        EXPECT_EQ(Text(panel->WidthEdit()), std::to_string(c.width));
        EXPECT_EQ(Text(panel->HeightEdit()), std::to_string(c.height));
        EXPECT_TRUE(panel->Radio(CResizePanel::kManualId)->IsChecked());
    }
}

TEST_F(ResizePanelTest, PercentagesScaleTheLongerSideAndTheRadiosAreExclusive) {
    CResizePanel* panel = Open(3001, 2001);
    ASSERT_NE(panel, nullptr);
    struct Case {
        int radio;
        const char* width;
        const char* height;
    };
    const Case cases[] = {{257, "2250", "1500"},
                          {258, "1500", "1000"},
                          {259, "750", "500"},
                          {260, "1600", "1066"},
                          {256, "3001", "2001"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio);
        ClickRadio(*panel, c.radio);
        EXPECT_EQ(Text(panel->WidthEdit()), c.width);
        EXPECT_EQ(Text(panel->HeightEdit()), c.height);
        for (int id = 256; id <= 260; ++id)
            EXPECT_EQ(bool(panel->Radio(id)->IsChecked()), id == c.radio) << id;
        const bool manual = c.radio == 256;
        EXPECT_EQ(bool(panel->WidthEdit().IsWindowEnabled()), manual);
        EXPECT_EQ(bool(panel->List()->IsWindowEnabled()), !manual);
    }
}

TEST_F(ResizePanelTest, AListChoiceShowsItsSize) {
    CResizePanel* panel = Open(4000, 3000);
    ASSERT_NE(panel, nullptr);
    ClickRadio(*panel, CResizePanel::kResizeToId);
    CGraphCombo* list = panel->List();
    list->SetCurSel(2);
    panel->SendMessage(WM_COMMAND, MAKEWPARAM(CToolPanel::kListId, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(list->m_hWnd));
    EXPECT_EQ(Text(panel->WidthEdit()), "480");
    EXPECT_EQ(Text(panel->HeightEdit()), "360");
}

TEST_F(ResizePanelTest, TypedNumbersFollowTheAspectRatioAndStayWithinTheLimits) {
    CResizePanel* panel = Open(4000, 3000);
    ASSERT_NE(panel, nullptr);
    struct Case {
        bool width;  // typed into the width edit, else the height edit
        const char* typed;
        const char* shownWhileTyping;
        const char* otherWhileTyping;
        const char* shownAfter;
    };
    const Case cases[] = {
        {true, "1000", "1000", "750", "1000"},
        {false, "600", "600", "800", "600"},
        {true, "0", "0", "1", "1"},
        {true, "20000", "20000", "10000", "10000"},
        {true, "8a0b", "80", "60", "80"},  // letters are dropped
        {false, "x", "", "80", "1"},       // nothing typed, nothing follows; empty is held to 1 on leaving
        {false, "99999999999", "99999999999", "10000", "10000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CNumberEdit& typedInto = c.width ? panel->WidthEdit() : panel->HeightEdit();
        CNumberEdit& other = c.width ? panel->HeightEdit() : panel->WidthEdit();
        TypeInto(typedInto, c.typed);
        EXPECT_EQ(Text(typedInto), c.shownWhileTyping);
        EXPECT_EQ(Text(other), c.otherWhileTyping);
        LeaveEdit(*panel);
        EXPECT_EQ(Text(typedInto), c.shownAfter);
    }
}

TEST_F(ResizePanelTest, ApplyResizesOnlyToANewSize) {
    CResizePanel* panel = Open(4000, 3000);
    ASSERT_NE(panel, nullptr);
    Command(CEditTitlePane::kApply);
    EXPECT_TRUE(m_view.Take().empty());
    ClickRadio(*panel, 259);
    m_view.Take();
    Command(CEditTitlePane::kApply);
    EXPECT_EQ(m_view.Take(), (Calls{"resize 1000x750"}));
    EXPECT_EQ(panel->ReferenceWidth(), 1000);
    EXPECT_EQ(panel->ReferenceHeight(), 750);
    // The list now offers sizes of the resized photo; applying the same size again does nothing.
    EXPECT_EQ(panel->List()->GetCurSel(), 5);
    Command(CEditTitlePane::kApply);
    EXPECT_TRUE(m_view.Take().empty());
    // Cancel puts the panel back to "Manual" with the view's size.
    m_view.width = 4000;
    m_view.height = 3000;
    Command(CEditTitlePane::kCancel);
    EXPECT_EQ(m_view.Take(), (Calls{"cancel-edits"}));
    EXPECT_TRUE(panel->Radio(256)->IsChecked());
    EXPECT_FALSE(panel->Radio(259)->IsChecked());
    EXPECT_EQ(Text(panel->WidthEdit()), "4000");
    EXPECT_EQ(panel->List()->GetCurSel(), 7);
}

TEST_F(ResizePanelTest, AFailedResizeKeepsThePanelOnTheImagesRealSize) {
    CResizePanel* panel = Open(4000, 3000);
    ASSERT_NE(panel, nullptr);
    ClickRadio(*panel, 258);
    m_view.Take();
    m_view.resizeFails = true;
    Command(CEditTitlePane::kApply);
    EXPECT_EQ(m_view.Take(), (Calls{"resize 2000x1500"}));
    // The photo is still 4000 x 3000: the percentages and the list go on from that size ...
    EXPECT_EQ(panel->ReferenceWidth(), 4000);
    EXPECT_EQ(panel->ReferenceHeight(), 3000);
    ClickRadio(*panel, 259);
    EXPECT_EQ(panel->WidthEdit().GetWindowText(), "1000");
    // ... and the same size asked again is tried again, not taken as already done.
    ClickRadio(*panel, 258);
    m_view.resizeFails = false;
    Command(CEditTitlePane::kApply);
    EXPECT_EQ(m_view.Take(), (Calls{"resize 2000x1500"}));
    EXPECT_EQ(panel->ReferenceWidth(), 2000);
}

TEST_F(ResizePanelTest, ApplyWithAnEmptiedEditResizesToTheLimitNotToNothing) {
    CResizePanel* panel = Open(4000, 3000);
    ASSERT_NE(panel, nullptr);
    // Backspace over the whole width: the height follows to its limit of 1 while the width edit is empty.
    TypeInto(panel->WidthEdit(), "");
    panel->WidthEdit().SetFocus();
    headless::TypeText("\b");
    Pump();
    EXPECT_EQ(Text(panel->WidthEdit()), "");
    // Apply while the edit still has the focus: the size asked for is within 1..10000.
    Command(CEditTitlePane::kApply);
    EXPECT_EQ(m_view.Take(), (Calls{"resize 1x1"}));
    EXPECT_EQ(Text(panel->WidthEdit()), "1");
}

TEST_F(ResizePanelTest, WithoutAPhotoTheEditsAreEmptyAndTypingChangesNothingElse) {
    m_view.mediaId = -1;
    CResizePanel* panel = Open(4000, 3000);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Text(panel->WidthEdit()), "");
    EXPECT_EQ(Text(panel->HeightEdit()), "");
    EXPECT_EQ(panel->ReferenceWidth(), 1);
    TypeInto(panel->WidthEdit(), "300");
    EXPECT_EQ(Text(panel->HeightEdit()), "");
}

}  // namespace
