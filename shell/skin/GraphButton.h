// The skinned image button: an owner-drawn button whose face is one of eight images (four states, each also
// checked), with an optional caption, a tooltip, a hover fade, auto-repeat and check-box behaviour; and the
// link button that mirrors its hover and pressed look onto a partner.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "media/image/ImgBlock.h"
#include "platform/ui/AfxControls.h"
#include "shell/skin/SkinElement.h"

// Image button to its parent: posted after every left-button release (wParam the button's window, lParam the
// window that had the focus before the button), and sent when the mouse leaves the button.
inline constexpr UINT WM_SKINBUTTON_UP = WM_USER + 51;
inline constexpr UINT WM_SKINBUTTON_LEAVE = WM_USER + 52;

// Image slots and button states: 0 normal, 1 highlight (hover), 2 down, 3 disabled; 4 to 7 the same checked.
inline constexpr int kButtonImageSlots = 8;

// Eight images in slot order, kept by whoever loaded them; buttons given a set only borrow its images.
struct ButtonImageSet {
    std::array<std::unique_ptr<CImgBlock>, kButtonImageSlots> images;
};
// Loads "<name>_normal.bi", "_highlight.bi", "_down.bi", "_disable.bi", "_check_normal.bi",
// "_check_highlight.bi" and "_check_down.bi" from the folder into slots 0 to 6 (missing files stay empty).
void LoadButtonImageSet(ButtonImageSet* set, const char* folder, const char* name);

class CGraphButton : public CButton, public SkinControlElement {
  public:
    explicit CGraphButton(int controlId = 0);
    ~CGraphButton() override;

    // ---- ISkinElement ----
    int Load(const SkinBytes& record) override;
    // Makes the window (WS_CHILD | WS_VISIBLE | BS_OWNERDRAW) at the design rectangle under the parent.
    int Create(HWND parent) override;
    using CButton::Create;
    void Enable(BOOL on, BOOL redraw) override;
    void Show(BOOL on) override;

    // Sets the checked flag and resets the look as when the mouse leaves.
    void SetCheck(BOOL on);
    BOOL IsChecked() const { return m_checked; }
    void SetTooltip(int stringId);
    void SetText(const char* text);
    // A new image of a's size and depth blending the colour bytes of a and b by percent (of b); null
    // without a or b.
    virtual std::unique_ptr<CDIB> Blend(CImgBlock* a, CImgBlock* b, int percent);
    // Loads "<name>_normal.bi", "_down.bi", "_highlight.bi" and "_disable.bi" from the folder into slots
    // 0 to 3; the element takes the name and the normal image's size.
    virtual void LoadImages(const char* folder, const char* name);
    // Borrows the set's images (null: no images).
    void SetImageSet(const ButtonImageSet* set);
    void SetGroup(SkinGroup* group) { m_group = group; }
    // The table data a layout hands over: tooltip and caption string ids (> 0) and the caption position.
    void SetTableData(int tooltipStringId, int captionStringId, int x, int y);

    // Draws the face (and the caption); with null draw data the button repaints itself in place.
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;

    int State() const { return m_state; }
    // Shows the state's look at once (link buttons drive their partner with it).
    void SetLookState(int state) {
        m_state = state;
        RepaintNow();
    }
    // The image drawn for the current state (after the fall-backs), or null.
    CImgBlock* FaceImage() const;
    const std::string& TooltipText() const { return m_tooltipText; }
    const std::string& Caption() const { return m_caption; }
    UINT_PTR ActiveTimer() const { return m_timer; }

    // Behaviour flags the owner sets after construction.
    BOOL m_selfManaged = FALSE;  // tracks the press itself and posts its own click
    BOOL m_autoRepeat = FALSE;
    int m_fadeHover = 0;  // bit 0: fade into the hover look
    BOOL m_captionWordWrap = FALSE;

    LOGFONTA m_captionFont{};
    COLORREF m_captionColour = 0xFFFFFF;
    COLORREF m_disabledCaptionColour = 0xC0C0C0;

  protected:
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnKeyDown(UINT, UINT, UINT) {}
    afx_msg void OnKeyUp(UINT, UINT, UINT) {}
    afx_msg BOOL OnEraseBkgnd(CDC*) { return FALSE; }
    afx_msg void OnDestroy();
    afx_msg void OnSetFocus(CWnd* previous);
    afx_msg void OnNcDestroy();
    DECLARE_MESSAGE_MAP()

    void ShowHover();
    // The look after the mouse left: state 0 (4 when checked), no tracking, no fade.
    void ResetLook();
    void StopTimer();
    void StartTimer(UINT_PTR id, UINT ms);
    void DrawCaption(HDC dc);
    void CopyFaceIntoGroup();
    // Slot images in use (owned by `images`, or borrowed from a set).
    CImgBlock* Slot(int index) const { return m_slots[size_t(index)]; }
    void RepaintNow() { DrawItem(nullptr); }

    std::array<CImgBlock*, kButtonImageSlots> m_slots{};
    int m_state = 0;
    BOOL m_checked = FALSE;
    UINT_PTR m_timer = 0;
    int m_fadeStep = 0;
    bool m_tracking = false;
    bool m_clickSuppressed = false;
    int m_tooltipId = -1;
    std::string m_tooltipText;
    int m_captionId = -1;
    std::string m_caption;
    int m_captionX = -1;
    int m_captionY = -1;
    HWND m_previousFocus = nullptr;
    SkinGroup* m_group = nullptr;
};

// A button that shows its hover and pressed look on a partner button too.
class CGraphLinkButton : public CGraphButton {
  public:
    using CGraphButton::CGraphButton;

    BOOL m_mirrorPress = FALSE;
    CGraphButton* m_partner = nullptr;

  protected:
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseLeave();
    DECLARE_MESSAGE_MAP()

  private:
    // The partner in state `from` takes state `to`.
    void SetPartnerState(int from, int to);
};
