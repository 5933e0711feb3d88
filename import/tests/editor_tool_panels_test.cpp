// The editor's tool panels inside the title pane, over a recording view, on the English skin: which
// adjustment each slider sends and with what value, the presets, the crop panel's print sizes, and the reset
// after cancel and apply. Sliders are dragged with the headless mouse.
#include <gtest/gtest.h>

#include "import/editor/BlurSharpPanel.h"
#include "import/editor/BrightnessPanel.h"
#include "import/editor/ColorPanel.h"
#include "import/editor/CropPanel.h"
#include "import/editor/TitlePane.h"
#include "import/tests/editor_panel_test_util.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/GraphCombo.h"
#include "shell/skin/SkinSlider.h"

namespace {

using namespace paneltest;
using Calls = std::vector<std::string>;

// Opens one tool at a time, moves its controls and compares three things: the slider's position,
// the adjustment values held by the recording view, and the calls the view received. A panel
// writes its value into the view and then asks for a preview; most sliders also queue the change
// when the mouse lets go. Cancel, apply and reload are sent to the title pane, which has to act on
// the view and reset the panel. Each check takes the recorded calls, so later ones start from an
// empty list.
class ToolPanelTest : public EditorPanelTest {
  protected:
    ToolPanelTest() { EXPECT_TRUE(m_title.CreateFor(m_pane.PaneWindow())); }

    // Discards the calls made by opening, so tests see only their own. The result is null when the
    // tool brought up a panel of another type, which is why callers assert it before use.
    template <typename Panel>
    Panel* Open(int tool) {
        m_title.SelectTool(1000, 800, tool);
        Pump();
        m_view.Take();
        return dynamic_cast<Panel*>(m_title.Panel());
    }

    CEditTitlePane m_title{m_pane};
};

TEST_F(ToolPanelTest, EachColourSliderSendsItsOwnCodeWithTheUpperTwoCrossed) {
    struct Case {
        int sliderId;
        int code;
        int EditAdjustments::*level;  // null: the balance of the slider
    };
    // The slider under "Color Saturation" (700, y 49) sends 64, the one under "Color Intensity" (701) 128:
    // the document runs the intensity filter for 64 and the saturation filter for 128.
    const Case cases[] = {
        {CColorPanel::kLevelASliderId, kEditOpUpperColorSlider, &EditAdjustments::levelA},
        {CColorPanel::kLevelBSliderId, kEditOpMiddleColorSlider, &EditAdjustments::levelB},
        {CColorPanel::kBalanceSliderId, kEditOpColorBalance, nullptr},
        {CColorPanel::kBalanceSliderId + 1, kEditOpColorBalance, nullptr},
        {CColorPanel::kBalanceSliderId + 2, kEditOpColorBalance, nullptr},
    };
    auto* panel = Open<CColorPanel>(kEditToolColor);
    ASSERT_NE(panel, nullptr);
    // Opening the tool has already written the neutral 50 into the view's values, before any
    // slider is touched.
    EXPECT_EQ(m_view.values.levelA, 50);
    EXPECT_EQ(m_view.values.balance, (std::array<int, 3>{50, 50, 50}));
    ASSERT_NE(panel->Slider(CColorPanel::kLevelASliderId), nullptr);
    CRect upper;
    panel->Slider(CColorPanel::kLevelASliderId)->GetWindowRect(&upper);
    CRect panelRect;
    panel->GetWindowRect(&panelRect);
    // Ties the id to a place on screen: the slider that sends the upper code really is the one
    // drawn at y 49.
    EXPECT_EQ(upper.top - panelRect.top, 49);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sliderId);
        CSkinSlider* slider = panel->Slider(c.sliderId);
        ASSERT_NE(slider, nullptr);
        DragThumb(*slider, 40, 0);
        const int position = slider->Position();
        EXPECT_GT(position, 50);
        const Calls calls = m_view.Take();
        // At least one preview and the final queue. The loop below would pass unnoticed on a lone
        // queue call, since it leaves the last entry out.
        ASSERT_GE(calls.size(), 2u);
        // Every step of the drag previews; only the release queues.
        for (size_t i = 0; i + 1 < calls.size(); ++i)
            EXPECT_EQ(calls[i], "preview " + std::to_string(c.code));
        EXPECT_EQ(calls.back(), "queue");
        // Level sliders name their field through the member pointer. For a balance slider the
        // distance from the first id is the index, so kBalanceSliderId + 2 reads balance[2].
        const int value = c.level ? m_view.values.*c.level
                                  : m_view.values.balance[size_t(c.sliderId - CColorPanel::kBalanceSliderId)];
        EXPECT_EQ(value, position);
    }
}

TEST_F(ToolPanelTest, CancelInTheColourPanelPutsAllFiveSlidersBackToFifty) {
    auto* panel = Open<CColorPanel>(kEditToolColor);
    // One slider goes left and the rest right, so the reset is tested from both sides of 50.
    ASSERT_NE(panel, nullptr);
    for (int id : {700, 701, 600, 601, 602})
        DragThumb(*panel->Slider(id), id == 601 ? -30 : 30, 0);
    m_view.Take();
    m_title.SendMessage(WM_COMMAND, CEditTitlePane::kCancel);
    // The cancel is the only call: putting five sliders back must not send previews or queue
    // anything.
    EXPECT_EQ(m_view.Take(), (Calls{"cancel-edits"}));
    for (int id : {700, 701, 600, 601, 602})
        EXPECT_EQ(panel->Slider(id)->Position(), 50) << id;
    EXPECT_EQ(m_view.values.levelA, 50);
    EXPECT_EQ(m_view.values.levelB, 50);
    EXPECT_EQ(m_view.values.balance, (std::array<int, 3>{50, 50, 50}));
}

TEST_F(ToolPanelTest, CurveSlidersSetTheNegatedTenthOfTheirColumn) {
    auto* panel = Open<CBrightnessPanel>(kEditToolBrightness);
    ASSERT_NE(panel, nullptr);
    struct Case {
        int sliderId;
        int dy;
        bool whiteness;
    };
    // A sample of both curves with drags in both directions. Ids from 600 belong to brightness,
    // ids from 700 to whiteness.
    const Case cases[] = {
        {600, -30, false}, {604, 25, false}, {608, -45, false}, {700, 20, true}, {706, -35, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sliderId);
        CSkinSlider* slider = panel->Slider(c.sliderId);
        ASSERT_NE(slider, nullptr);
        EXPECT_FALSE(slider->IsHorizontal());
        DragThumb(*slider, 0, c.dy);
        // The last two digits are the curve point: 604 is brightness[4] and 706 is whiteness[6].
        const int column = c.sliderId % 100;
        const double point =
            c.whiteness ? m_view.values.whiteness[size_t(column)] : m_view.values.brightness[size_t(column)];
        EXPECT_NE(slider->Position(), 0);
        // Sliders hold whole steps and the curve holds tenths with the sign turned: position -15
        // stands for a point of 1.5. The turn is needed because a vertical slider's minimum is at
        // the top, while up has to brighten.
        EXPECT_DOUBLE_EQ(point, -slider->Position() / 10.0);
        // Up (towards the minimum) brightens.
        EXPECT_EQ(point > 0, c.dy < 0);
        const Calls calls = m_view.Take();
        ASSERT_FALSE(calls.empty());
        // Brightness and whiteness share code 1, so the call does not tell which curve moved; only
        // the values do.
        EXPECT_EQ(calls.front(), "preview 1");
        EXPECT_EQ(calls.back(), "queue");
    }
    // Flatten differs from the curve sliders: it lies horizontally, sends its own code 2, and its
    // strength is the position itself, neither divided nor negated.
    CSkinSlider* flatten = panel->Slider(CBrightnessPanel::kFlattenSliderId);
    ASSERT_NE(flatten, nullptr);
    DragThumb(*flatten, 60, 0);
    EXPECT_GT(flatten->Position(), 0);
    EXPECT_DOUBLE_EQ(m_view.values.flattenStrength, flatten->Position());
    const Calls calls = m_view.Take();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "preview 2");
    EXPECT_EQ(calls.back(), "queue");
}

TEST_F(ToolPanelTest, PresetButtonsBendTheirCurveAndApplyResetsEverything) {
    auto* panel = Open<CBrightnessPanel>(kEditToolBrightness);
    ASSERT_NE(panel, nullptr);
    CGraphButton* plus = panel->PresetButton(800);
    CGraphButton* whiteDown = panel->PresetButton(807);
    ASSERT_NE(plus, nullptr);
    ASSERT_NE(whiteDown, nullptr);
    EXPECT_EQ(plus->Caption(), "+ + +");
    CRect buttonRect, panelRect;
    whiteDown->GetWindowRect(&buttonRect);
    panel->GetWindowRect(&panelRect);
    EXPECT_EQ(buttonRect.left - panelRect.left, 66);
    EXPECT_EQ(buttonRect.top - panelRect.top, 168);
    CRect plusRect;
    plus->GetWindowRect(&plusRect);
    EXPECT_EQ(plusRect.left - panelRect.left, 11);
    EXPECT_EQ(plusRect.top - panelRect.top, 51);
    for (int press = 0; press < 3; ++press) {
        // Three pixels apart each time, so no two presses make a double click.
        headless::Click(plusRect.left + 10 + 3 * press, plusRect.CenterPoint().y);
        Pump();
    }
    // Each press lifts every point by 0.5, so three add up to 1.5 and the sliders follow to -15.
    // The presses accumulate instead of setting a fixed curve.
    for (int i = 0; i < kCurvePoints; ++i) {
        EXPECT_DOUBLE_EQ(m_view.values.brightness[size_t(i)], 1.5) << i;
        EXPECT_EQ(panel->Slider(600 + i)->Position(), -15) << i;
    }
    // One preview and one queue per press, although a press moves all the points of the curve; the
    // sliders that follow send nothing of their own.
    EXPECT_EQ(m_view.Take(), (Calls{"preview 1", "queue", "preview 1", "queue", "preview 1", "queue"}));
    // Sends the button's command directly, without the mouse. One press of the lowering preset
    // gives -0.5, which its slider shows as 5.
    panel->SendMessage(WM_COMMAND, 807);
    EXPECT_DOUBLE_EQ(m_view.values.whiteness[0], -0.5);
    EXPECT_EQ(panel->Slider(700)->Position(), 5);
    m_view.Take();
    // Apply keeps the shown adjustment (the view commits it when the tool closes) and zeroes the panel.
    m_title.SendMessage(WM_COMMAND, CEditTitlePane::kApply);
    EXPECT_TRUE(m_view.Take().empty());
    // A value-initialised array is nine zeros, so this compares the whole curve with the flat one.
    EXPECT_EQ(m_view.values.brightness, (std::array<double, 9>{}));
    EXPECT_EQ(m_view.values.whiteness, (std::array<double, 9>{}));
    for (int i = 0; i < kCurvePoints; ++i) {
        EXPECT_EQ(panel->Slider(600 + i)->Position(), 0);
        EXPECT_EQ(panel->Slider(700 + i)->Position(), 0);
    }
}

TEST_F(ToolPanelTest, TheBlurSharpSliderPreviewsEveryPositionAndIgnoresTheRelease) {
    // A leftover value in the field that the colour tool also uses. Opening this tool must clear
    // it to 0, the middle of the range -128 to 128, and not to the colour panel's 50.
    m_view.values.levelA = 33;
    auto* panel = Open<CBlurSharpPanel>(kEditToolBlurSharp);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(m_view.values.levelA, 0);
    CSkinSlider* slider = panel->Slider(CBlurSharpPanel::kSliderId);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->Minimum(), -128);
    EXPECT_EQ(slider->Maximum(), 128);
    DragThumb(*slider, -50, 0);
    EXPECT_LT(slider->Position(), 0);
    EXPECT_EQ(m_view.values.levelA, slider->Position());
    const Calls calls = m_view.Take();
    // The loop below proves nothing on an empty list, so this makes sure that the drag was
    // recorded.
    ASSERT_FALSE(calls.empty());
    for (const std::string& call : calls)
        EXPECT_EQ(call, "preview 512");
    m_title.SendMessage(WM_COMMAND, CEditTitlePane::kReload);
    EXPECT_EQ(m_view.Take(), (Calls{"reload"}));
    // The slider returns to 0 with no preview: the reload was the only call taken above.
    EXPECT_EQ(slider->Position(), 0);
    EXPECT_EQ(m_view.values.levelA, 0);
}

TEST_F(ToolPanelTest, ThePrintSizeListHoldsTheSelectionToTheChosenRatio) {
    struct Case {
        int width, height, entry;
        const char* selection;
    };
    // Entry 4 is a 4 x 6 print and turns with the photo: 6:4 for landscape, 4:6 for portrait.
    // Entry 1 takes the photo's own sides, entry 15 is square, and entry 0 leaves the selection
    // free, with mode 0 and no ratio.
    const Case cases[] = {
        {3000, 2000, 4, "select 1 6:4"},       {2000, 3000, 4, "select 1 4:6"},
        {3000, 2000, 1, "select 1 3000:2000"}, {2000, 3000, 15, "select 1 1:1"},
        {3000, 2000, 0, "select 0 0:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        // The size is set before the tool opens, and each row gets a title pane of its own, so no
        // choice carries over from the row before.
        m_view.width = c.width;
        m_view.height = c.height;
        CEditTitlePane title(m_pane);
        ASSERT_TRUE(title.CreateFor(m_pane.PaneWindow()));
        title.SelectTool(1000, 800, kEditToolCrop);
        auto* panel = dynamic_cast<CCropPanel*>(title.Panel());
        ASSERT_NE(panel, nullptr);
        // Opening runs the choice once with "Manual".
        EXPECT_EQ(m_view.Take(), (Calls{"select 0 0:0"}));
        CGraphCombo* list = panel->List();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetCount(), 16);
        EXPECT_EQ(list->GetLBText(4), "4 X 6\" (4R)");
        // In Windows, setting a combo box's selection from code raises no CBN_SELCHANGE. The test
        // therefore sends the notification itself, with the id and code in one parameter and the
        // list's handle in the other.
        list->SetCurSel(c.entry);
        panel->SendMessage(WM_COMMAND, MAKEWPARAM(CToolPanel::kListId, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(list->m_hWnd));
        EXPECT_EQ(m_view.Take(), (Calls{c.selection}));
        // Apply crops and then holds the next selection to the same entry.
        title.SendMessage(WM_COMMAND, CEditTitlePane::kApply);
        // The crop comes first, then the selection is set up again. The list keeps its entry
        // through apply, unlike the sliders of the other panels, which go back to neutral.
        EXPECT_EQ(m_view.Take(), (Calls{"crop", c.selection}));
    }
}

}  // namespace
