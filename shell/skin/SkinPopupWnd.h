// Skinned modal popups that may dim their owner with a translucent overlay while they run.
#pragma once

#include <memory>

#include "shell/skin/SkinWnd.h"

// The translucent, input-swallowing window laid over a popup's owner: wait cursor, dark grey background.
class CDimOverlayWnd : public CWnd {
  public:
    // Made exactly over the owner's window rectangle (with a copy of its window region), with the colour
    // and alpha; disabled so it takes no input of its own.
    BOOL CreateOver(HWND owner, COLORREF colour, BYTE alpha);
};

class CSkinPopupWnd : public CSkinWnd {
  public:
    using CSkinWnd::CSkinWnd;
    ~CSkinPopupWnd() override;

    // Runs the popup modally as a layered window at (x, y) with the size (-1: the skin's), optionally over
    // a dimmed owner. The end code, or -1 without an owner or when the window cannot be made. The owner is
    // enabled again (when it was enabled before) on every path.
    int DoModalLayered(CWnd* owner, int x, int y, int width, int height, BOOL withOverlay, BYTE alpha);
    // The same with an opaque window.
    int DoModal(CWnd* owner, int x, int y, int width, int height, BOOL withOverlay);
    void ShowOwnerOverlay();
    void HideOwnerOverlay();
    BOOL PreTranslateMessage(MSG* msg) override;

    COLORREF m_overlayColour = 0x808080;
    BYTE m_overlayAlpha = 128;
    CDimOverlayWnd* Overlay() const { return m_overlay.get(); }

  protected:
    afx_msg void OnActivateApp(BOOL, DWORD) { Default(); }
    DECLARE_MESSAGE_MAP()

  private:
    int RunModal(CWnd* owner, int x, int y, int width, int height, BOOL withOverlay, bool layered,
                 BYTE alpha);

    std::unique_ptr<CDimOverlayWnd> m_overlay;
    CWnd* m_owner = nullptr;
};
