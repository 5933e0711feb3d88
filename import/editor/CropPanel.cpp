/*
 * Keeps the view's selection rectangle in step with the chosen print size. Creation, a new list
 * choice and the reset message all end in OnSizeChoice, which turns the list index and the image's
 * size into a ratio and starts a selection with it.
 */
#include "import/editor/CropPanel.h"

#include "import/editor/ToolPanelTables.h"
#include "shell/skin/GraphCombo.h"

BEGIN_MESSAGE_MAP(CCropPanel, CToolPanel)
ON_WM_CREATE()
ON_CONTROL(CBN_SELCHANGE, CToolPanel::kListId, OnSizeChoice)
ON_MESSAGE(WM_EDITPANEL_RESET, OnReset)
END_MESSAGE_MAP()

int CCropPanel::OnCreate(LPCREATESTRUCT cs) {
    if (CToolPanel::OnCreate(cs) == -1) return -1;
    AddText({54, 14, 134, 34}, "Print sizes:", kFontBold, DT_WORDBREAK);
    if (CGraphCombo* list = AddList({54, 35, 254, 435})) {
        for (const char* text : PrintSizeTexts())
            list->AddString(text);
        list->SetCurSel(0);
    }
    // Called directly so that the first entry takes effect before the user has chosen anything.
    OnSizeChoice();
    return 0;
}

void CCropPanel::OnSizeChoice() {
    IEditToolView* view = View();
    CGraphCombo* list = List();
    if (!view || !list) return;
    const auto selection = PrintSizeSelection(list->GetCurSel(), view->ImageWidth(), view->ImageHeight());
    if (selection)
        view->BeginSelection(selection->ratioMode, selection->ratioWidth, selection->ratioHeight, false);
}

LRESULT CCropPanel::OnReset(WPARAM, LPARAM) {
    OnSizeChoice();
    return 0;
}
