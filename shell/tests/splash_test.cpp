// The splash and about window: its size and place with and without the skin picture, what it paints, and the
// text functions the owner-drawn lists share with it. Headless, with the fixed-pitch text engine.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ui/Headless.h"
#include "shell/app/MyApp.h"
#include "shell/app/Splash.h"
#include "shell/app/TextDrawing.h"
#include "shell/app/UIConfig.h"
#include "tests/support/Commands.h"
#include "tests/support/Env.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/Pump.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace {

namespace headless = platform::ui::headless;

// Builds the splash window over a throwaway skin folder and home directory, then checks its
// rectangle and its captured pixels. A test that wants the picture writes it before it constructs
// the splash; the others run with an empty skin folder. Before a capture the window is shown and
// the queue dispatched, so that the painting has happened. The text functions are tested apart
// from the window, on a memory device context, through the heights and widths they return.
constexpr int kPictureWidth = 520;
constexpr int kPictureHeight = 270;
constexpr std::uint32_t kPictureColour = 0x0A141E;  // as captures give it: 0x00RRGGBB

CRect WindowRect(const CWnd& window) {
    CRect rect;
    window.GetWindowRect(&rect);
    return rect;
}

class SplashTest : public ::testing::Test {
  protected:
    SplashTest() {
        m_app.m_skinFolder = m_dir / "enUI";
        // MakePicture's convert writes into this folder and would not create it.
        std::filesystem::create_directories(m_app.m_skinFolder);
        m_app.LoadUIConfig();
    }

    // The skin picture: one dark colour, written as a JPEG under the picture's name.
    void MakePicture() {
        if (!test_support::HaveProgram("convert"))
            VISTRELLE_FAIL_MISSING("ImageMagick's convert is not installed");
        // The "jpg:" prefix sets the format, because the name's extension does not tell
        // ImageMagick which one to write. The colour rgb(10,20,30) is 0x0A141E in hex, so it has
        // to change together with kPictureColour.
        const auto made =
            test_support::RunCommand("convert -size " + std::to_string(kPictureWidth) + "x" +
                                     std::to_string(kPictureHeight) + " xc:'rgb(10,20,30)' -quality 100 " +
                                     test_support::Quote("jpg:" + m_app.m_skinFolder + "/splash.jp"));
        ASSERT_TRUE(made.Ok()) << made.errors;
    }

    // The order of these members matters: m_home is built from m_dir, and the application object,
    // declared last, is destroyed first, while the environment, the folder and the screen still
    // exist.
    test_support::ScopedFixedPitchScreen m_screen{800, 600};
    test_support::TempDir m_dir{"splash"};
    test_support::ScopedEnv m_home{"VISTRELLE_HOME", m_dir / "home"};
    CMyApp m_app;
};

TEST_F(SplashTest, WithoutThePictureItKeepsItsOwnSizeAndPaintsNothing) {
    CSplashDlg splash(CSplashDlg::kSplashMode, m_app);
    splash.SetText("Loading media library ...");
    ASSERT_TRUE(splash.CreateSplash(nullptr));
    EXPECT_FALSE(splash.HasPicture());
    // Both margins are those of a centred window: 2 * 160 leaves 480 of the 800 pixels across, and
    // 2 * 165 leaves 270 of the 600 down.
    EXPECT_EQ(WindowRect(splash),
              CRect(160, 165, 160 + CSplashDlg::kTemplateWidth, 165 + CSplashDlg::kTemplateHeight));
    splash.ShowWindow(SW_SHOW);
    test_support::DispatchQueued();
    const headless::Image image = headless::CaptureWindow(splash.GetSafeHwnd());
    ASSERT_FALSE(image.pixels.empty());
    // Comparing with the first pixel shows that nothing was drawn without tying the test to a
    // background colour.
    for (const std::uint32_t pixel : image.pixels)
        ASSERT_EQ(pixel, image.pixels.front());
}

TEST_F(SplashTest, ThePictureSizesItAndItIsCentredOnTheFrameUnlessTheFrameIsMaximised) {
    MakePicture();
    CWnd frame;
    ASSERT_TRUE(
        frame.CreateEx(0, AfxRegisterWndClass(0), "frame", WS_POPUP, CRect(100, 50, 500, 350), nullptr, 0));
    m_app.m_pMainWnd = &frame;
    struct Case {
        BOOL maximised;
        CRect expected;
    };
    // The frame's centre is (300, 200), so the 520 by 270 picture starts at 300 - 260 = 40 and 200
    // - 135 = 65. In the maximised case the screen's centre (400, 300) counts instead, which gives
    // 140 and 165.
    for (const Case& c : {Case{0, CRect(40, 65, 40 + kPictureWidth, 65 + kPictureHeight)},
                          Case{1, CRect(140, 165, 140 + kPictureWidth, 165 + kPictureHeight)}}) {
        SCOPED_TRACE(c.maximised);
        // Only the configuration's flag changes between the cases; the frame window keeps its
        // rectangle, so a different place can come only from the flag.
        m_app.UIConfig()->m_mainWndMax = c.maximised;
        CSplashDlg splash(CSplashDlg::kAboutMode, m_app);
        ASSERT_TRUE(splash.CreateSplash(&frame));
        EXPECT_TRUE(splash.HasPicture());
        EXPECT_EQ(WindowRect(splash), c.expected);
    }
    // The application object outlives the local frame, so it must not keep the pointer.
    m_app.m_pMainWnd = nullptr;
}

TEST_F(SplashTest, ALongTextLineEndsInsideItsBoxAndTheVersionIsDrawn) {
    MakePicture();
    CSplashDlg splash(CSplashDlg::kSplashMode, m_app);
    splash.SetText(std::string(120, 'W'));
    ASSERT_TRUE(splash.CreateSplash(nullptr));
    splash.ShowWindow(SW_SHOW);
    test_support::DispatchQueued();
    const headless::Image image = headless::CaptureWindow(splash.GetSafeHwnd());
    ASSERT_EQ(image.width, kPictureWidth);
    // Counts the pixels that differ from the one at (2, 2), which stands for the bare picture.
    // Right and bottom are exclusive. The exact comparison works because the picture is a single
    // flat colour.
    auto drawnIn = [&](int left, int top, int right, int bottom) {
        int drawn = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                drawn += image.At(x, y) != image.At(2, 2);
        return drawn;
    };
    // JPEG may shift a colour slightly, so only the upper four bits of each channel are compared:
    // 0x0A141E becomes 0x001010.
    EXPECT_EQ(image.At(2, 2) & 0xF0F0F0, kPictureColour & 0xF0F0F0);
    EXPECT_GT(drawnIn(5, 238, 300, 255), 0);              // the text line
    EXPECT_GT(drawnIn(260, 238, 300, 255), 0);            // reaching the end of its box (the ellipsis) ...
    EXPECT_EQ(drawnIn(300, 238, 374, 245), 0);            // ... and not beyond it
    EXPECT_GT(drawnIn(374, 230, kPictureWidth, 245), 0);  // the version
    EXPECT_GT(drawnIn(292, 245, kPictureWidth - 5, 258), 0);  // the copyright line
}

TEST_F(SplashTest, TheAboutBoxEndsWithOkAtAClick) {
    MakePicture();
    CSplashDlg about(CSplashDlg::kAboutMode, m_app);
    ASSERT_TRUE(about.CreateSplash(nullptr));
    // The click is queued before RunAbout starts, since that call returns only when the box ends
    // and the test could not post anything meanwhile.
    PostMessageA(about.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(about.RunAbout(nullptr), IDOK);
}

TEST(TextDrawingTest, DrawsInItsBoxAndMeasures) {
    test_support::ScopedFixedPitchScreen screen;
    TextFontRecord noDc;
    // Without a device context both functions give 0 instead of drawing or measuring.
    EXPECT_EQ(DrawTextAt(nullptr, 0, &noDc, "text", 0, 0), 0);
    EXPECT_EQ(GetTextWidth("text", &noDc), 0);

    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 200, 100);
    const HGDIOBJ previousBitmap = SelectObject(dc, bitmap);
    TextFontRecord holder;
    holder.dc = dc;
    LOGFONTA font{};
    // A negative height asks for the em size, here 12 pixels, so each character is 6 wide and
    // "abcd" measures 4 * 6 = 24.
    font.lfHeight = -12;
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "Verdana");
    ASSERT_TRUE(SetTextFont(&holder, RGB(0, 0, 0), &font));
    EXPECT_EQ(GetTextWidth(nullptr, &holder), 0);
    EXPECT_EQ(GetTextWidth("abcd", &holder), 24);  // fixed pitch: half an em per character
    // Without a box the text has all the room it needs; with one, the box's height is the line's room.
    EXPECT_EQ(DrawTextAt(nullptr, 10, &holder, "abcd", 5, DT_SINGLELINE), 12);
    const RECT box{0, 0, 12, 40};
    // The box is 12 pixels wide, less than either word, so the text breaks at the space into two
    // lines of 12 and the height returned is 24.
    EXPECT_EQ(DrawTextAt(&box, 10, &holder, "abcd efgh", 5, DT_WORDBREAK), 24);
    RestoreTextFont(&holder);
    // GDI does not delete a bitmap that is still selected into a device context, so the old one
    // goes back first.
    SelectObject(dc, previousBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

}  // namespace
