// The video window of the play pane: black where no picture is, the bands around a centred picture, the
// double click that closes the viewer, and the media menu (its entries in both libraries, the grid's
// thumbnail loader paused while it is open in the cloud library, its commands forwarded). Headless.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/Headless.h"
#include "playback/ui/VideoMenu.h"
#include "playback/ui/VideoWnd.h"
#include "recording_play_pane_host.h"
#include "shell/app/LibraryMode.h"
#include "tests/support/HeadlessScreen.h"

namespace {

namespace headless = platform::ui::headless;
// Laid out as 0xRRGGBB (red 0x20, green 0xC0, blue 0x40), the form in which captured pixels are
// compared. GDI keeps red in the low byte, so the brush in PaintVideo needs the parts taken out
// and put together again with RGB.
constexpr uint32_t kPictureColour = 0x20C040;

// The play pane's part: paints a picture of a given size centred in the window, as a player does.
struct FakePane : IVideoWndHost {
    bool hasPlayer = false;
    CSize picture{0, 0};
    bool paintsWholeWindow = false;
    int closes = 0;
    HWND window = nullptr;

    bool PaintVideo(RECT* out) override {
        // The refusal leaves both the window and the out rectangle untouched, so whatever black
        // appears then is the window's own work.
        if (!hasPlayer) return false;
        RECT client;
        ::GetClientRect(window, &client);
        RECT area = client;
        if (!paintsWholeWindow) {
            // Integer division puts the odd pixel on the right or bottom: a picture 101 wide in a
            // window 320 wide starts at 109 and leaves 110 columns on its right.
            const int left = (client.right - picture.cx) / 2, top = (client.bottom - picture.cy) / 2;
            // The fill uses window coordinates, but the rectangle reported back starts at 0,0 and
            // carries just the picture's size. The bands can therefore be right only if the caller
            // centres that size with the same rounding. A picture covering the whole window
            // reports no rectangle at all.
            area = {left, top, left + picture.cx, top + picture.cy};
            *out = {0, 0, picture.cx, picture.cy};
        }
        HDC dc = ::GetDC(window);
        HBRUSH brush =
            CreateSolidBrush(RGB(kPictureColour >> 16, (kPictureColour >> 8) & 0xFF, kPictureColour & 0xFF));
        FillRect(dc, &area, brush);
        DeleteObject(brush);
        ::ReleaseDC(window, dc);
        return true;
    }
    void CloseViewer() override { ++closes; }
};

class VideoWndTest : public ::testing::Test {
  protected:
    VideoWndTest() {
        test_support::RegisterWhiteWindowClass("VideoWndTestPane");
        m_pane = CreateWindowExA(0, "VideoWndTestPane", "", WS_POPUP | WS_VISIBLE, 100, 100, 320, 240,
                                 nullptr, nullptr, nullptr, nullptr);
        EXPECT_TRUE(m_video.Create(CWnd::FromHandle(m_pane), CRect(0, 0, 320, 200)));
        // The handle exists only after Create. PaintVideo measures and draws through it, so it
        // must be set before a test turns hasPlayer on.
        m_host.window = m_video.m_hWnd;
    }
    ~VideoWndTest() override {
        // The library mode outlives the fixture and the menu test leaves it on cloud after its
        // last round, so it is put back for the tests that follow.
        SetCloudLibraryShown(false);
        m_video.DestroyWindow();
        ::DestroyWindow(m_pane);
    }

    headless::Image Capture() {
        // Invalidate merely marks the window as needing paint; the pending paint has to run before
        // the capture, or the pixels would be those of the previous state.
        m_video.Invalidate();
        headless::PaintPending();
        return headless::CaptureWindow(m_video.m_hWnd);
    }

    // Members are built in this order and destroyed in reverse: the screen has to exist before the
    // constructor makes windows, and the frame and host before m_video, which is given both.
    test_support::ScopedFixedPitchScreen m_screen{800, 600};
    playpane_test::RecordingPlayPaneHost m_frame;
    FakePane m_host;
    HWND m_pane = nullptr;
    CVideoWnd m_video{&m_host, m_frame};
};

int CountColour(const headless::Image& image, uint32_t colour) {
    int count = 0;
    // The top byte is masked off because it is no part of the colour.
    for (uint32_t pixel : image.pixels)
        count += (pixel & 0xFFFFFF) == colour;
    return count;
}

TEST_F(VideoWndTest, WithoutAPlayerOrWhenItPaintsNothingTheWindowIsBlack) {
    HDC dc = ::GetDC(m_video.m_hWnd);
    RECT all{0, 0, 320, 200};
    // White goes on first, so black found afterwards must come from the paint and not from what
    // the window held before.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ::ReleaseDC(m_video.m_hWnd, dc);
    m_host.hasPlayer = false;
    EXPECT_EQ(CountColour(Capture(), 0), 320 * 200);
}

TEST_F(VideoWndTest, TheBandsAroundACentredPictureAreBlackAndThePictureStays) {
    m_host.hasPlayer = true;
    // The sizes give bands on all four sides, above and below only, at the sides only (109 and 110
    // wide), none, and uneven ones in both directions.
    const CSize pictures[] = {{160, 120}, {320, 120}, {101, 200}, {320, 200}, {33, 17}};
    for (const CSize& size : pictures) {
        SCOPED_TRACE(testing::Message() << size.cx << "x" << size.cy);
        m_host.picture = size;
        // Something that is neither black nor the picture first, so every band must be painted.
        HDC dc = ::GetDC(m_video.m_hWnd);
        RECT all{0, 0, 320, 200};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ::ReleaseDC(m_video.m_hWnd, dc);
        const headless::Image image = Capture();
        // Repeats the rounding of FakePane: 33x17 starts at 143,91 and so covers columns 143 to
        // 175 and rows 91 to 107.
        const int left = (320 - size.cx) / 2, top = (200 - size.cy) / 2;
        // Wrong pixels are counted and checked once, so a misplaced band gives one failure per
        // size instead of thousands.
        int wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const bool inside = x >= left && x < left + size.cx && y >= top && y < top + size.cy;
                wrong += image.At(x, y) != (inside ? kPictureColour : 0u);
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(VideoWndTest, APlayerThatCoversTheWindowGetsNoBands) {
    m_host.hasPlayer = true;
    // PaintVideo then returns true without writing the rectangle, and no band may be painted over
    // the 320 x 200 pixels.
    m_host.paintsWholeWindow = true;
    EXPECT_EQ(CountColour(Capture(), kPictureColour), 320 * 200);
}

TEST_F(VideoWndTest, ADoubleClickClosesTheViewer) {
    CRect r;
    m_video.GetWindowRect(&r);
    // Both clicks hit the same spot with nothing in between, which is what makes the second one a
    // double click.
    headless::Click(r.left + 50, r.top + 50);
    headless::Click(r.left + 50, r.top + 50);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    // Exactly one close: neither the first click alone nor the release after the double click may
    // add another.
    EXPECT_EQ(m_host.closes, 1);
}

// Flattens the menu into comparable pairs: a separator becomes {0, "-"}, any other entry its
// command and "text|accelerator". An entry without an accelerator keeps the bar, as in "Export|".
std::vector<std::pair<UINT, std::string>> Entries(const SkinMenuItems& items) {
    std::vector<std::pair<UINT, std::string>> entries;
    for (const auto& item : items)
        entries.emplace_back(item->m_separator ? 0 : item->m_commandId,
                             item->m_separator ? "-" : std::string(item->m_text) + "|" + item->m_accelerator);
    return entries;
}

TEST(VideoMenuTest, TheMenuOffersTheLibrarysMediaCommands) {
    using Entry = std::pair<UINT, std::string>;
    EXPECT_EQ(Entries(BuildVideoMenuItems(false)), (std::vector<Entry>{{6002, "Locate on Disk|Ctrl+Enter"},
                                                                       {6004, "Open File|Ctrl+O"},
                                                                       {0, "-"},
                                                                       {6007, "Remove from Library|Delete"},
                                                                       {6012, "Delete|Ctrl+Delete"},
                                                                       {6008, "Update Thumbnail|"},
                                                                       {0, "-"},
                                                                       {6010, "Export|"},
                                                                       {6013, "Upload|Ctrl+U"},
                                                                       {0, "-"},
                                                                       {6009, "Properties|Alt+Enter"}}));
    // In the cloud library command 6007 stays but is labelled "Delete" instead of "Remove from
    // Library", and 6012 is gone, so the label and not the number tells the two menus apart here.
    EXPECT_EQ(
        Entries(BuildVideoMenuItems(true)),
        (std::vector<Entry>{
            {6007, "Delete|Delete"}, {0, "-"}, {6010, "Export|"}, {0, "-"}, {6009, "Properties|Alt+Enter"}}));
}

// A timer callback takes no context argument, so the frame to look at and the copy of its pauses
// have to be globals.
playpane_test::RecordingPlayPaneHost* gFrameWhileOpen = nullptr;
std::vector<BOOL> gPausesWhileOpen;

// Runs inside the menu's own message loop. It kills the timer first because SetTimer repeats until
// told otherwise, then copies the pauses as they stand with the menu still open, and only then
// ends the menu.
void CALLBACK CloseMenu(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (gFrameWhileOpen) gPausesWhileOpen = gFrameWhileOpen->pauses;
    EndMenu();
}

TEST_F(VideoWndTest, InTheCloudLibraryTheThumbnailLoaderRestsWhileTheMenuIsOpen) {
    for (bool cloud : {false, true}) {
        SCOPED_TRACE(cloud);
        SetCloudLibraryShown(cloud);
        m_frame.pauses.clear();
        gPausesWhileOpen.clear();
        gFrameWhileOpen = &m_frame;
        // The timer must be running before the button goes down: an open menu holds this thread in
        // its loop, and CloseMenu is what ends it.
        SetTimer(nullptr, 0, 30, CloseMenu);
        CRect r;
        m_video.GetWindowRect(&r);
        // Apart from the last press, so that it is no double click.
        const int x = r.left + (cloud ? 80 : 40), y = r.top + 40;
        headless::PressButton(WM_RBUTTONDOWN, x, y);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        headless::ReleaseButton(WM_RBUTTONUP, x, y);
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        // The frame belongs to this test, so the global must not keep pointing at it.
        gFrameWhileOpen = nullptr;
        // The copy taken while the menu was open shows that the pause came before it and the
        // release had not yet happened; the list afterwards adds the closing FALSE. In the local
        // library neither list has an entry.
        EXPECT_EQ(gPausesWhileOpen, cloud ? std::vector<BOOL>{TRUE} : std::vector<BOOL>{});
        EXPECT_EQ(m_frame.pauses, cloud ? (std::vector<BOOL>{TRUE, FALSE}) : std::vector<BOOL>{});
    }
}

TEST_F(VideoWndTest, MediaCommandsGoToTheGridAndOthersDoNot) {
    // 6000 and 6050 are forwarded while their neighbours 5999 and 6051 are not, which pins both
    // ends of the range; 103 is a command far outside it.
    for (UINT id : {6000u, 6009u, 6050u, 5999u, 6051u, 103u})
        m_video.SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
    EXPECT_EQ(m_frame.commands, (std::vector<UINT>{6000, 6009, 6050}));
}

}  // namespace
