// The volume popup of the play pane (skin container "volumectrl"): a slider and a mute button. It tells its
// owner the player volume to set and the mute state to show on the pane's sound button, and keeps both in
// Option.ini: read when made, written when destroyed.
#pragma once

#include <string>

#include "playback/ui/VolumeSettings.h"
#include "shell/skin/SkinWnd.h"

class CGraphButton;
class CSkinSlider;

// What the volume popup changes in the play pane.
class IVolumeOwner {
  public:
    virtual ~IVolumeOwner() = default;
    // The player's new volume, 0..100.
    virtual void ApplyPlayerVolume(int volume) = 0;
    // The sound button's check state follows the mute state.
    virtual void ShowMuted(bool muted) = 0;
};

class CVolumeCtrl : public CSkinWnd {
  public:
    static constexpr UINT kSliderId = 101;
    static constexpr UINT kMuteId = 102;

    // Reads the settings from the file (by default Option.ini of the common settings folder).
    explicit CVolumeCtrl(IVolumeOwner* owner, std::string iniPath = DefaultVolumeIniPath());
    // Writes the settings back.
    ~CVolumeCtrl() override;
    CVolumeCtrl(const CVolumeCtrl&) = delete;
    CVolumeCtrl& operator=(const CVolumeCtrl&) = delete;

    const VolumeSettings& Settings() const { return m_settings; }
    // What the pane gives a player it starts.
    int PlayerVolume() const { return ::PlayerVolume(m_settings); }

    CSkinSlider* Slider() const;
    CGraphButton* MuteButton() const;

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg void OnActivateApp(BOOL active, DWORD threadId);
    afx_msg void OnMute();
    afx_msg LRESULT OnRecheckFocus(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

  private:
    static constexpr UINT kRecheckFocus = WM_APP + 0x122;

    void FollowFocus(HWND focus);
    void OnSliderScroll(UINT code, CScrollBar* bar);

    IVolumeOwner* m_owner;
    std::string m_iniPath;
    VolumeSettings m_settings;
};
