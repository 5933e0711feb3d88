// The play pane's volume popup on the English skin: the mapping from slider and mute to the player volume,
// what Option.ini [View] holds before and after (read and written back by Python's configparser), the
// slider and mute button driven with the mouse, and when the popup hides. Headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/ui/Headless.h"
#include "playback/ui/VolumeCtrl.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinContainer.h"
#include "shell/skin/SkinSlider.h"
#include "tests/support/Commands.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/TempDir.h"

namespace {

namespace headless = platform::ui::headless;
const std::string kSkin = std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/";

// Keeps every call in order, so a test can check the latest value and also that no call was made.
struct RecordingOwner : IVolumeOwner {
    std::vector<int> volumes;
    std::vector<bool> muteStates;
    void ApplyPlayerVolume(int volume) override { volumes.push_back(volume); }
    void ShowMuted(bool muted) override { muteStates.push_back(muted); }
};

// configparser's value of [View] key, or "<missing>".
std::string ReadBack(const std::string& file, const std::string& key) {
    // The script stands in single quotes for the shell and gets the file and key as arguments.
    // configparser skips a file it cannot find, so a missing file, section or key all end in the
    // fallback.
    const auto result = test_support::RunCommand(
        "python3 -c 'import configparser,sys; c=configparser.ConfigParser(); c.read(sys.argv[1]); "
        "print(c.get(\"View\", sys.argv[2], fallback=\"<missing>\"))' " +
        test_support::Quote(file) + " " + key);
    EXPECT_TRUE(result.Ok()) << result.errors;
    std::string value = result.output;
    // print ends its output with a line break, which is no part of the value.
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.pop_back();
    return value;
}

// Empties the queue before painting, since handling a message can invalidate a window; tests call
// it after input and before looking at the result.
void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    headless::PaintPending();
}

// The point is in screen coordinates, as headless::Click expects.
CPoint CentreOf(CWnd& window) {
    CRect r;
    window.GetWindowRect(&r);
    return {r.left + r.Width() / 2, r.top + r.Height() / 2};
}

class VolumeCtrlTest : public ::testing::Test {
  protected:
    VolumeCtrlTest() {
        // The skin folder is set for the whole process, so it has to be in place before a test
        // creates its popup.
        SetSkinFolder(kSkin);
        m_pane.CreateEx(0, AfxRegisterWndClass(0), "pane", WS_POPUP | WS_VISIBLE, CRect(100, 100, 500, 400),
                        nullptr, 0);
    }
    ~VolumeCtrlTest() override {
        // The pointer leaves the 800 x 600 screen so that the next test does not begin with it
        // over a control. The pump handles that move while the pane still exists.
        headless::MoveMouse(-100, -100);
        Pump();
        m_pane.DestroyWindow();
        SetSkinFolder("");
    }

    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // popup reads it.
    void WriteIni(const std::string& text) { std::ofstream(m_ini) << text; }

    // The popup shown at (120, 120) over the pane, as the pane's volume button shows it.
    void Show(CVolumeCtrl& popup) {
        // ASSERT_TRUE leaves this helper only: after a failed creation the calling test still runs
        // on.
        ASSERT_TRUE(popup.CreateLayeredPopup(&m_pane));
        popup.SetWindowPos(nullptr, 120, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
        // The popup hides when the focus goes elsewhere, so it must hold the focus before a test
        // starts acting on it.
        popup.SetFocus();
        Pump();
    }

    test_support::ScopedFixedPitchScreen m_screen{800, 600};
    test_support::TempDir m_dir{"volume"};
    // Built from m_dir, which therefore has to be declared before it.
    std::string m_ini = m_dir.Path() + "/Option.ini";
    CWnd m_pane;
    RecordingOwner m_owner;
};

TEST_F(VolumeCtrlTest, SettingsReadFromTheFileGiveThePlayerVolumeAndAreWrittenBack) {
    struct Case {
        const char* file;  // Option.ini before; null: no file
        int position;
        bool muted;
        int playerVolume;
        const char* writtenPosition;
        const char* writtenMute;
    };
    // The position runs against the loudness: the volume is 100 - position, so 80 gives 20, and
    // muted it is 0 at any position. Without a value in [View] the position is 30 and unmuted.
    // Positions are held to 0 to 100, so 250 becomes 100 and -7 becomes 0, and a Mute of 5 counts
    // as muted and is written back as 1.
    const Case cases[] = {
        {nullptr, 30, false, 70, "30", "0"},
        {"[View]\nVolumePos=80\nMute=0\n", 80, false, 20, "80", "0"},
        {"[View]\nVolumePos=0\n", 0, false, 100, "0", "0"},
        {"[View]\nVolumePos=45\nMute=5\n", 45, true, 0, "45", "1"},
        {"[View]\nMute=1\n", 30, true, 0, "30", "1"},
        {"[View]\nVolumePos=250\n", 100, false, 0, "100", "0"},
        {"[View]\nVolumePos=-7\n", 0, false, 100, "0", "0"},
        {"[Import]\nVolumePos=10\n", 30, false, 70, "30", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(no file)");
        // An earlier case leaves a written file behind, so removing it keeps the case without a
        // file independent of its place in the list.
        std::filesystem::remove(m_ini);
        if (c.file) WriteIni(c.file);
        {
            // The popup has its own block so that it is gone before the file is read back. It
            // never gets a window here, so reading and writing the settings must work without one.
            CVolumeCtrl popup(&m_owner, m_ini);
            EXPECT_EQ(popup.Settings().position, c.position);
            EXPECT_EQ(popup.Settings().muted, c.muted);
            EXPECT_EQ(popup.PlayerVolume(), c.playerVolume);
        }
        EXPECT_EQ(ReadBack(m_ini, "VolumePos"), c.writtenPosition);
        EXPECT_EQ(ReadBack(m_ini, "Mute"), c.writtenMute);
    }
}

TEST_F(VolumeCtrlTest, ThePopupShowsTheSettingsAndAMutedStateReachesTheSoundButton) {
    WriteIni("[View]\nVolumePos=60\nMute=1\n");
    CVolumeCtrl popup(&m_owner, m_ini);
    Show(popup);
    ASSERT_NE(popup.Slider(), nullptr);
    ASSERT_NE(popup.MuteButton(), nullptr);
    EXPECT_EQ(popup.Slider()->Position(), 60);
    EXPECT_TRUE(popup.Slider()->IsInverted());
    EXPECT_TRUE(popup.MuteButton()->IsChecked());
    // Showing the popup reports the mute state once but sends no volume, so opening it does not
    // disturb the player.
    EXPECT_EQ(m_owner.muteStates, std::vector<bool>{true});
    EXPECT_TRUE(m_owner.volumes.empty());
}

TEST_F(VolumeCtrlTest, MovingTheSliderWhileMutedKeepsThePlayerSilentUntilUnmuted) {
    CVolumeCtrl popup(&m_owner, m_ini);
    Show(popup);
    CSkinSlider& slider = *popup.Slider();
    CGraphButton& mute = *popup.MuteButton();
    CRect track;
    // Taken once for both slider clicks, as the popup does not move in between.
    slider.GetWindowRect(&track);

    // Unmuted: a click near the top of the track (the loud end) sets the player.
    headless::Click(track.left + track.Width() / 2, track.top + 2);
    Pump();
    // back() on an empty vector is undefined, so the test stops here if no volume arrived.
    ASSERT_FALSE(m_owner.volumes.empty());
    // The exact position depends on the pixels of the track, so the volume is checked against the
    // position reached: position 5 would have to give 95.
    EXPECT_EQ(m_owner.volumes.back(), 100 - popup.Settings().position);
    EXPECT_LT(popup.Settings().position, 20);

    const CPoint muteAt = CentreOf(mute);
    headless::Click(muteAt.x, muteAt.y);
    Pump();
    EXPECT_TRUE(popup.Settings().muted);
    EXPECT_TRUE(mute.IsChecked());
    ASSERT_FALSE(m_owner.muteStates.empty());
    EXPECT_EQ(m_owner.volumes.back(), 0);
    EXPECT_EQ(m_owner.muteStates.back(), true);
    EXPECT_TRUE(popup.IsWindowVisible()) << "the mute button closed its own popup";

    // Muted: the slider moves the remembered position only.
    const std::size_t volumesBefore = m_owner.volumes.size();
    headless::Click(track.left + track.Width() / 2, track.bottom - 2);
    Pump();
    EXPECT_GT(popup.Settings().position, 80);
    // The count is compared, not the last value, because a repeated 0 would otherwise go
    // unnoticed.
    EXPECT_EQ(m_owner.volumes.size(), volumesBefore);

    headless::Click(muteAt.x, muteAt.y);
    Pump();
    EXPECT_FALSE(popup.Settings().muted);
    EXPECT_FALSE(mute.IsChecked());
    // Unmuting applies the position chosen while muted, now above 80, so the player comes back
    // below 20 and not at its earlier loudness.
    EXPECT_EQ(m_owner.volumes.back(), 100 - popup.Settings().position);
    EXPECT_EQ(m_owner.muteStates.back(), false);
}

TEST_F(VolumeCtrlTest, ThePopupHidesWhenTheFocusGoesElsewhereInTheProgramOrTheProgramIsLeft) {
    CVolumeCtrl popup(&m_owner, m_ini);
    Show(popup);
    ASSERT_TRUE(popup.IsWindowVisible());

    // Focus on a child of the popup must not count as leaving it.
    popup.Slider()->SetFocus();
    Pump();
    EXPECT_TRUE(popup.IsWindowVisible());
    EXPECT_EQ(::GetFocus(), popup.m_hWnd) << "the slider hands the focus back to its popup";

    m_pane.SetFocus();
    Pump();
    EXPECT_FALSE(popup.IsWindowVisible());

    // Losing the focus only hid the window, so it can be shown again to try the second way of
    // hiding. WM_ACTIVATEAPP with FALSE is what Windows sends when another program becomes active.
    popup.ShowWindow(SW_SHOW);
    popup.SendMessage(WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_FALSE(popup.IsWindowVisible());
}

TEST_F(VolumeCtrlTest, TheSettingsChangedInThePopupAreInTheFileAfterIt) {
    {
        CVolumeCtrl popup(&m_owner, m_ini);
        Show(popup);
        CRect track;
        popup.Slider()->GetWindowRect(&track);
        // Two pixels above the lower end is the quiet end of the track.
        headless::Click(track.left + track.Width() / 2, track.bottom - 2);
        const CPoint muteAt = CentreOf(*popup.MuteButton());
        headless::Click(muteAt.x, muteAt.y);
        Pump();
        // The file is compared with a fixed "100" below, which makes sense only if the click
        // reached the very end.
        ASSERT_EQ(popup.Settings().position, 100);
    }
    // Position and mute are stored apart: muting must not replace the position.
    EXPECT_EQ(ReadBack(m_ini, "VolumePos"), "100");
    EXPECT_EQ(ReadBack(m_ini, "Mute"), "1");
}

}  // namespace
