#include "playback/ui/VolumeCtrl.h"

#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinClassTables.h"
#include "shell/skin/SkinSlider.h"

BEGIN_MESSAGE_MAP(CVolumeCtrl, CSkinWnd)
ON_WM_CREATE()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_MOUSEMOVE()
ON_WM_KILLFOCUS()
AFX_ENTRY(WM_ACTIVATEAPP, ShowCall, OnActivateApp)
ON_COMMAND(CVolumeCtrl::kMuteId, OnMute)
ON_MESSAGE(CVolumeCtrl::kRecheckFocus, OnRecheckFocus)
END_MESSAGE_MAP()

CVolumeCtrl::CVolumeCtrl(IVolumeOwner* owner, std::string iniPath)
    : CSkinWnd("volumectrl", kVolumeControlClasses),
      m_owner(owner),
      m_iniPath(std::move(iniPath)),
      m_settings(ReadVolumeSettings(m_iniPath)) {}

CVolumeCtrl::~CVolumeCtrl() {
    DestroyWindow();
    WriteVolumeSettings(m_iniPath, m_settings);
}

CSkinSlider* CVolumeCtrl::Slider() const {
    return dynamic_cast<CSkinSlider*>(m_layout->GetControl(kSliderId));
}

CGraphButton* CVolumeCtrl::MuteButton() const {
    return dynamic_cast<CGraphButton*>(m_layout->GetControl(kMuteId));
}

int CVolumeCtrl::OnCreate(LPCREATESTRUCT cs) {
    if (CSkinWnd::OnCreate(cs) == -1) return -1;
    CSkinSlider* slider = Slider();
    if (!slider) return -1;
    // Given larger value first, the slider fills from the far end: the full part is the loud part.
    slider->SetRange(100, 0);
    slider->SetPos(m_settings.position);
    if (CGraphButton* mute = MuteButton()) {
        // A button taking the focus on its press would hide the popup it sits in before the click ends.
        mute->m_selfManaged = TRUE;
        mute->SetCheck(m_settings.muted);
    }
    if (m_settings.muted && m_owner) m_owner->ShowMuted(true);
    SetFocus();
    return 0;
}

void CVolumeCtrl::OnHScroll(UINT code, UINT, CScrollBar* bar) {
    OnSliderScroll(code, bar);
}

void CVolumeCtrl::OnVScroll(UINT code, UINT, CScrollBar* bar) {
    OnSliderScroll(code, bar);
}

void CVolumeCtrl::OnSliderScroll(UINT code, CScrollBar* bar) {
    CSkinSlider* slider = Slider();
    if (!slider || !bar || bar->m_hWnd != slider->m_hWnd) return;
    if (code != SB_THUMBPOSITION && code != SB_THUMBTRACK) return;
    m_settings.position = slider->Position();
    if (!m_settings.muted && m_owner) m_owner->ApplyPlayerVolume(PlayerVolume());
}

void CVolumeCtrl::OnMute() {
    m_settings.muted = !m_settings.muted;
    if (CGraphButton* mute = MuteButton()) mute->SetCheck(m_settings.muted);
    if (!m_owner) return;
    m_owner->ApplyPlayerVolume(PlayerVolume());
    m_owner->ShowMuted(m_settings.muted);
}

void CVolumeCtrl::OnMouseMove(UINT, CPoint) {
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
}

void CVolumeCtrl::OnKillFocus(CWnd* next) {
    // A change of the active window takes the focus before it names the next one: look again once it
    // has settled.
    if (!next) {
        PostMessage(kRecheckFocus);
        return;
    }
    FollowFocus(next->m_hWnd);
}

LRESULT CVolumeCtrl::OnRecheckFocus(WPARAM, LPARAM) {
    if (HWND focus = ::GetFocus()) FollowFocus(focus);
    return 0;
}

void CVolumeCtrl::FollowFocus(HWND focus) {
    if (focus == m_hWnd) return;
    // The popup's own controls hand the focus back; any other window of the program hides the popup.
    // Focus leaving the program keeps it: WM_ACTIVATEAPP hides it then.
    if (::IsChild(m_hWnd, focus)) {
        SetFocus();
        return;
    }
    ShowWindow(SW_HIDE);
}

void CVolumeCtrl::OnActivateApp(BOOL, DWORD) {
    ShowWindow(SW_HIDE);
}
