// On-screen check of the skinned controls under a real X display (xvfb-run): a skinned window built from the
// container that skinc compiled from shell/screen/controls.skin, with one of each skinned control. xdotool
// clicks the image button and drags the slider; the command and the scroll messages must arrive, and a
// screenshot (kept in the build folder as screen/skin_controls.png) must show the skinned faces.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "media/image/PixelOps.h"
#include "platform/ui/Backend.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/GraphCombo.h"
#include "shell/skin/GraphStatic.h"
#include "shell/skin/GraphTextButton.h"
#include "shell/skin/PreviewStatic.h"
#include "shell/skin/SkinEdit.h"
#include "shell/skin/SkinSlider.h"
#include "shell/skin/SkinWnd.h"
#include "tests/support/Commands.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Pump.h"
#include "tests/support/Require.h"

namespace {

using test_support::PumpFor;

// The rows of kind 4 have id 0 and are looked up by name through Item, which gives the rectangles
// for the controls made by hand in OnCreate. The ids 101, 102, 180 and 181 are those the test uses
// to find controls or match their commands.
const SkinElementClass kTable[] = {
    {"Main", 3, 0, 0, 0, 0, 0},       {"Go", 0, 101, 0, 0, 0, 0},        {"More", 5, 102, 0, 0, 0, 0},
    {"Zoom", 2, 180, 0, 0, 0, 0},     {"Progress", 2, 181, 0, 0, 0, 0},  {"EditRect", 4, 0, 0, 0, 0, 0},
    {"StaticRect", 4, 0, 0, 0, 0, 0}, {"LinkRect", 4, 0, 0, 0, 0, 0},    {"TextButtonRect", 4, 0, 0, 0, 0, 0},
    {"ComboRect", 4, 0, 0, 0, 0, 0},  {"PreviewRect", 4, 0, 0, 0, 0, 0}, {"", 0, 0, 0, 0, 0, 0},
};

// Screen position of the window. The screenshots are of the whole root window and xdotool takes
// screen coordinates, so each probe and click adds these to a position inside the window.
constexpr int kLeft = 600, kTop = 300;
constexpr int kPatience = 60;  // seconds: a deadline that only ends a test that hangs

class ControlsWindow : public CSkinWnd {
  public:
    ControlsWindow() : CSkinWnd("controls", kTable) {}
    std::vector<MSG> received;
    CSkinEdit edit;
    CGraphStatic label;
    CHyperLink link;
    CGraphTextButton textButton;
    CGraphCombo combo;
    CPreviewStatic preview{nullptr};

    // The low word is the control id for WM_COMMAND and the scroll code for WM_HSCROLL. Neither
    // the notification code nor the sender is compared, so the test checks the sender of the
    // scrolls separately.
    int Count(UINT message, WPARAM low) const {
        int n = 0;
        for (const MSG& m : received)
            n += m.message == message && LOWORD(m.wParam) == low;
        return n;
    }

  protected:
    RECT Item(const char* name) {
        RECT r{};
        Layout()->GetItemRect(name, &r, nullptr);
        return r;
    }
    // The base class runs first because Item needs its layout; returning -1 makes the window's
    // creation fail. The hand-made controls take ids from 201 up, clear of the ids in kTable, so
    // their commands are not counted as the image button's.
    afx_msg int OnCreate(LPCREATESTRUCT cs) {
        if (CSkinWnd::OnCreate(cs) == -1) return -1;
        edit.Create(WS_VISIBLE | ES_AUTOHSCROLL, Item("EditRect"), this, 201);
        // The escapes are the UTF-8 bytes of an accented e, so the edit also shows text outside
        // ASCII. The t is no hex digit and therefore ends the escape before it.
        edit.SetWindowText("Skinned edit \xC3\xA9t\xC3\xA9");
        label.Create("A graph static on its own background", this, Item("StaticRect"));
        // The second colour is the background that the last pixel check of the test expects, as
        // srgb(40,60,90).
        label.SetColors(RGB(255, 255, 255), RGB(40, 60, 90));
        link.Create("www.example.org", this, Item("LinkRect"));
        link.SetUrl("https://www.example.org/");
        const RECT t = Item("TextButtonRect");
        // Made as a plain system button and attached afterwards, so this control takes the
        // subclassing route instead of its own Create. For a child window the menu argument
        // carries the control id.
        HWND button = ::CreateWindowExA(0, "Button", "Text button", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                        t.left, t.top, t.right - t.left, t.bottom - t.top, m_hWnd,
                                        reinterpret_cast<HMENU>(INT_PTR(202)), nullptr, nullptr);
        textButton.SubclassWindow(button);
        // An owner-drawn combo keeps the text of its items only with CBS_HASSTRINGS; without it
        // AddString would store the pointer as item data.
        combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, Item("ComboRect"),
                     this, 203);
        combo.AddString("Import from camera");
        combo.AddString("Import from folder");
        combo.SetCurSel(0);
        preview.Create("", WS_VISIBLE, Item("PreviewRect"), this, 204);
        auto picture = std::make_unique<CDIB>(24, 150, 100, false);
        // Ten bands of 15 pixels fill the width of 150. The colours run from 0x102030 to 0xC4B078
        // at band 9, so no channel overflows into the next.
        for (int band = 0; band < 10; ++band)
            FillBlockRect(band * 15, 0, 15, 100, uint32_t(0x102030 + band * 0x141008), picture.get());
        preview.SetImage(std::move(picture));
        return 0;
    }
    // Messages are recorded before the base class handles them and are still passed on, so
    // recording does not change how the window behaves.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND || message == WM_HSCROLL)
            received.push_back({m_hWnd, message, wParam, lParam, 0, {}});
        return CSkinWnd::WindowProc(message, wParam, lParam);
    }
    DECLARE_MESSAGE_MAP()
};

// OnCreate is reached through this map, not as a virtual function; without the entry the hand-made
// controls would not be created.
BEGIN_MESSAGE_MAP(ControlsWindow, CSkinWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

std::string PixelOf(const std::string& png, int x, int y) {
    // ImageMagick prints the pixel as text such as srgb(64,192,255), which the checks compare
    // literally.
    return test_support::RunMagick("convert", test_support::Quote(png) + " -format '%[pixel:p{" +
                                                  std::to_string(x) + "," + std::to_string(y) + "}]' info:")
        .output;
}

}  // namespace

// The xdotool commands run to their end before the test pumps messages, so the window handles the
// input in the PumpUntil that follows each of them.
TEST(SkinControlsScreen, ClicksAndDragsReachTheControlsAndTheScreenShowsTheirFaces) {
    if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
        !test_support::HaveMagick("import"))
        VISTRELLE_FAIL_MISSING("needs a display, xdotool and ImageMagick");
    ASSERT_TRUE(platform::ui::StartDisplayBackend());
    SetSkinFolder(VISTRELLE_SCREEN_SKIN_DIR);
    ControlsWindow window;
    ASSERT_TRUE(window.CreateAt(kLeft, kTop, nullptr, WS_POPUP | WS_VISIBLE, 0, 0));
    // The cast gives null both for a missing control and for one of another class, and the
    // assertion below stops the test in either case.
    auto* zoom = dynamic_cast<CSkinSlider*>(window.Layout()->GetControl(180));
    auto* progress = dynamic_cast<CSkinSlider*>(window.Layout()->GetControl(181));
    ASSERT_TRUE(zoom && progress);
    zoom->SetRange(0, 100);
    zoom->SetPos(30);
    progress->SetPos(60);
    auto* more = dynamic_cast<CGraphLinkButton*>(window.Layout()->GetControl(102));
    ASSERT_NE(more, nullptr);
    more->m_partner = window.Layout()->GetButton("Go");

    // The window is on the screen once its panel's pixels are.
    const std::filesystem::path artefacts(VISTRELLE_SCREEN_ARTEFACT_DIR);
    std::filesystem::create_directories(artefacts);
    const std::string shot = (artefacts / "skin_controls.png").string();
    std::string link;
    // Up to 50 rounds of 100 ms, each overwriting the same screenshot. The flush sends pending
    // drawing to the display before import, a separate process, reads the screen. If the colour
    // never appears, the check after the loop reports the last one seen.
    for (int i = 0; i < 50 && link != "srgb(232,176,64)"; ++i) {
        PumpFor(100);
        platform::ui::FlushDisplay();
        ASSERT_TRUE(test_support::RunMagick("import", "-window root " + test_support::Quote(shot)).Ok());
        link = PixelOf(shot, kLeft + 100 + 12, kTop + 16 + 20);
    }
    EXPECT_EQ(link, "srgb(232,176,64)");  // the link button's normal face

    // A click on the image button: its command arrives.
    ASSERT_EQ(test_support::RunCommand("xdotool mousemove " + std::to_string(kLeft + 52) + " " +
                                       std::to_string(kTop + 28) + " click 1")
                  .status,
              0);
    // The wait ends at the first command; the check for exactly one then also catches a duplicate
    // that has already arrived.
    test_support::PumpUntil([&] { return window.Count(WM_COMMAND, 101) > 0; }, kPatience);
    EXPECT_EQ(window.Count(WM_COMMAND, 101), 1);

    // A drag of the slider's thumb (value 30: thumb 56..68 of 200): tracking scrolls and the end of the drag.
    const int thumbX = kLeft + 16 + 62, thumbY = kTop + 56 + 6;
    ASSERT_EQ(test_support::RunCommand(
                  "xdotool mousemove " + std::to_string(thumbX) + " " + std::to_string(thumbY) +
                  " mousedown 1 mousemove " + std::to_string(thumbX + 30) + " " + std::to_string(thumbY) +
                  " mousemove " + std::to_string(thumbX + 60) + " " + std::to_string(thumbY) + " mouseup 1")
                  .status,
              0);
    test_support::PumpUntil([&] { return window.Count(WM_HSCROLL, SB_ENDSCROLL) > 0; }, kPatience);
    // How many tracking messages come depends on how the moves are delivered, so one is enough,
    // while the single release must give exactly one end.
    EXPECT_GE(window.Count(WM_HSCROLL, SB_THUMBTRACK), 1);
    EXPECT_EQ(window.Count(WM_HSCROLL, SB_ENDSCROLL), 1);
    for (const MSG& m : window.received)
        if (m.message == WM_HSCROLL) {
            EXPECT_EQ(reinterpret_cast<HWND>(m.lParam), zoom->m_hWnd);
        }
    // The 12 pixel thumb travels 188 pixels for 0 to 100, so 60 pixels add about 32 to the
    // starting 30. The first move alone would reach only about 46.
    EXPECT_GT(zoom->Position(), 50);

    // The screenshot after the drag shows the skinned faces: the slider's filled track and thumb, the
    // progress bar filled to 60 %, the panel, the graph static's background.
    ::SetCursorPos(kLeft + 300, kTop + 240);
    test_support::RoundTripToDisplay();
    ASSERT_TRUE(test_support::RunMagick("import", "-window root " + test_support::Quote(shot)).Ok());
    // The crop is only kept for viewing; the checks below read the full screenshot and so still
    // add kLeft and kTop.
    ASSERT_TRUE(test_support::RunMagick(
                    "convert", test_support::Quote(shot) + " -crop 420x260+" + std::to_string(kLeft) + "+" +
                                   std::to_string(kTop) + " " +
                                   test_support::Quote((artefacts / "skin_controls_window.png").string()))
                    .Ok());
    EXPECT_EQ(PixelOf(shot, kLeft + 16 + 20, kTop + 56 + 6), "srgb(64,192,255)");  // filled track
    EXPECT_EQ(PixelOf(shot, kLeft + 16 + 190, kTop + 56 + 6), "srgb(32,48,64)");   // plain track
    EXPECT_EQ(PixelOf(shot, kLeft + 16 + 100, kTop + 80 + 4), "srgb(96,224,96)");  // progress, filled
    EXPECT_EQ(PixelOf(shot, kLeft + 16 + 150, kTop + 80 + 4), "srgb(32,48,64)");   // progress, not yet
    EXPECT_EQ(PixelOf(shot, kLeft + 16 + 170, kTop + 130 + 2), "srgb(40,60,90)");  // graph static background
    window.DestroyWindow();
    test_support::RoundTripToDisplay();
}
