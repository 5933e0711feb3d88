// The small animated popup of the whole program: modal over a window while that window does slow work (it
// holds the mouse, tells its notify window when it runs so that the work can start, and returns the code the
// notify window ends it with), or modeless as a clickable notice docked to the main frame. The picture is a
// GIF animation of the skin folder, optionally inside a border made of two skin pieces.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Afx.h"
#include "shell/popups/GifAnimation.h"

class CDIB;
class CDimOverlayWnd;

// Sent to the notify window when the animation starts (the receiver starts its work inside the call).
inline constexpr UINT WM_TIPPOPUP_START = WM_USER + 1780;
// Posted when Escape goes down in the popup.
inline constexpr UINT WM_TIPPOPUP_CANCEL = WM_USER + 1781;
// Posted at a click of a clickable popup; lParam is the popup.
inline constexpr UINT WM_TIPPOPUP_CLICKED = WM_USER + 1782;

class CTipPopupWnd : public CWnd {
  public:
    CTipPopupWnd();
    ~CTipPopupWnd() override;

    // "<skin folder>/<name>.gi" with all its frames. False when it is missing or has no frames.
    BOOL LoadImage(const char* name);
    // 1, or 0 without frames, without the border pieces in framed mode, or when the window cannot be made.
    // x or y of -1 centres the popup on the owner.
    BOOL Create(int x, int y, CWnd* owner, HWND notify, DWORD exStyle, DWORD style, BOOL overlay);
    // The modal busy popup: the code the notify window ends it with (EndModalLoop), -1 without an owner or
    // when it cannot be made.
    int DoModal(CWnd* owner, HWND notify, BOOL overlay);
    // Moves it to (x, y), or centres it on the owner when x or y is negative.
    void Reposition(int x, int y);
    void SetTipText(const char* text);
    // Shows the tip text, if any, as a balloon pointing at the popup, hosted by the owner it was made over.
    void ShowBalloon();
    // Ends the modal popup with the code; taken also when it comes before the modal loop runs (from the
    // notify window's handler of WM_TIPPOPUP_START).
    void EndModalLoop(int result) override;

    int FrameCount() const { return static_cast<int>(m_animation.Frames().size()); }
    int CurrentFrame() const { return m_currentFrame; }
    const CDIB* ShownBorder() const { return m_shownBorder; }

    // Where a popup of that size centred on the owner's rectangle lies within the screen.
    static CPoint CentredOn(const CRect& owner, CSize size, CSize screen);
    // The border picture around an image of that size made of a horizontal and a vertical piece; null when a
    // piece is missing.
    static std::unique_ptr<CDIB> BuildBorder(const CDIB* horizontal, const CDIB* vertical, int imageWidth,
                                             int imageHeight);

    BOOL m_clickable = FALSE;
    BOOL m_framed = TRUE;
    static constexpr BYTE kAlpha = 200;
    static constexpr BYTE kOverlayAlpha = 80;
    static constexpr COLORREF kOverlayColour = 0x808080;

  protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnSize(UINT type, int cx, int cy);
    BOOL PreTranslateMessage(MSG* msg) override;
    DECLARE_MESSAGE_MAP()

  private:
    std::unique_ptr<CDIB> LoadBorder(bool hover) const;
    CPoint CentredOnOwner() const;
    void ShowOverlay();
    void StartAnimation();

    GifAnimation m_animation;
    int m_currentFrame = 0;
    int m_nextFrame = 0;
    std::unique_ptr<CDIB> m_normalBorder;
    std::unique_ptr<CDIB> m_hoverBorder;
    const CDIB* m_shownBorder = nullptr;
    int m_width = 0;
    int m_height = 0;
    CWnd* m_owner = nullptr;
    HWND m_notify = nullptr;
    bool m_modal = false;
    bool m_endedEarly = false;
    int m_earlyResult = 0;
    bool m_trackingLeave = false;
    std::string m_tipText;
    std::unique_ptr<CDimOverlayWnd> m_overlay;
};
