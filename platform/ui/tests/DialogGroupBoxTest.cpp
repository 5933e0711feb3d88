// A dialog template lists a group box before the controls it frames. The box must not hide them: every
// control inside it shows its own face.
#include "platform/ui/Afx.h"
#include "platform/ui/AfxControls.h"
#include "platform/ui/Headless.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace {

using uitest::UiTest;

std::optional<DialogTemplate> GroupedTemplate(UINT) {
    DialogTemplate t;
    t.cx = 240;
    t.cy = 160;
    t.caption = "Grouped";
    DialogControl box{"Button", -1, "Destination", 10, 10, 200, 100};
    box.style = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
    DialogControl edit{"Edit", 2006, "", 30, 40, 120, 24};
    edit.style = WS_CHILD | WS_VISIBLE | WS_BORDER;
    t.controls = {box, edit};
    return t;
}

TEST_F(UiTest, AGroupBoxListedFirstLeavesTheControlsInsideItVisible) {
    AfxSetDialogTemplateSource(GroupedTemplate);
    CDialog dialog(1, nullptr);
    ASSERT_TRUE(dialog.Create(1, nullptr));
    dialog.ShowWindow(SW_SHOW);
    const HWND edit = ::GetDlgItem(dialog.m_hWnd, 2006);
    ASSERT_TRUE(edit);
    const platform::ui::headless::Image shown = platform::ui::headless::CaptureWindow(edit);
    ASSERT_GT(shown.width, 10);
    EXPECT_EQ(shown.At(shown.width / 2, shown.height / 2), GetSysColor(COLOR_WINDOW) & 0xFFFFFF)
        << "the group box's face covers the edit";
    dialog.DestroyWindow();
    AfxSetDialogTemplateSource(nullptr);
}

}  // namespace
