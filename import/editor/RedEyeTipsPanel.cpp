/*
 * Adds the wrapped tip text once the base panel has been created; if that fails, creation stops
 * with -1.
 */
#include "import/editor/RedEyeTipsPanel.h"

BEGIN_MESSAGE_MAP(CRedEyeTipsPanel, CToolPanel)
ON_WM_CREATE()
END_MESSAGE_MAP()

int CRedEyeTipsPanel::OnCreate(LPCREATESTRUCT cs) {
    if (CToolPanel::OnCreate(cs) == -1) return -1;
    AddText({24, 38, 308, 98},
            "TIPS:\nTo remove red eye, click on it, hold and drag the mouse over each red eye separately.",
            kFontMedium, DT_WORDBREAK | DT_VCENTER);
    return 0;
}
