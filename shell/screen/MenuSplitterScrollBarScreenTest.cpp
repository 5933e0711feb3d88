// The skinned menu, splitter and scroll bar on a real display: a window with two panes split by a skinned
// bar and a skinned scroll bar in the right pane. xdotool, as a user, opens the skinned popup menu with a
// right click and picks an item (the command arrives), drags the bar (the panes resize) and clicks the
// scroll bar's arrow (the owner scrolls). Screenshots of the skinned faces stay in the build folder.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/Backend.h"
#include "platform/ui/WinMenu.h"
#include "shell/skin/GraphSplitWnd.h"
#include "shell/skin/SkinGdi.h"
#include "shell/skin/SkinMenu.h"
#include "shell/skin/SkinScrollBar.h"
#include "shell/tests/skin_file_writer.h"
#include "tests/support/Commands.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Pump.h"
#include "tests/support/Require.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace skintest;

constexpr char kTitle[] = "Vistrelle skinned controls";
// Screen placement: right of the other on-screen tests' windows.
const CRect kFrame(1060, 100, 1060 + 500, 100 + 380);
constexpr int kBarX = 200, kBarWidth = 6;
const CRect kScrollBar(260, 10, 277, 370);  // in the right pane
constexpr UINT kRotate = 603;
constexpr uint32_t kBarColour = 0x52738C;

// The whole screen's pixel at (x, y) of a PNG screenshot, as "r,g,b".
std::string PixelOf(const std::string& png, int x, int y) {
    return test_support::MagickOutput(
        "convert", test_support::Quote(png) + " -format '%[fx:int(255*p{" + std::to_string(x) + "," +
                       std::to_string(y) + "}.r)],%[fx:int(255*p{" + std::to_string(x) + "," +
                       std::to_string(y) + "}.g)],%[fx:int(255*p{" + std::to_string(x) + "," +
                       std::to_string(y) + "}.b)]' info:");
}

std::string Rgb(uint32_t c) {
    return std::to_string(c >> 16) + "," + std::to_string((c >> 8) & 0xFF) + "," + std::to_string(c & 0xFF);
}

std::string RgbOf(COLORREF c) {
    return std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," +
           std::to_string(GetBValue(c));
}

// A screenshot of a part of the screen, kept in the build folder as a test artefact.
std::string KeepShot(const std::string& name, const CRect& area) {
    const std::filesystem::path folder(VISTRELLE_SCREEN_ARTEFACT_DIR);
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string path = (folder / ("SkinMenuSplitterScreen_" + name + ".png")).string();
    const std::string geometry = std::to_string(area.Width()) + "x" + std::to_string(area.Height()) + "+" +
                                 std::to_string(area.left) + "+" + std::to_string(area.top);
    if (!test_support::RunMagick("import",
                                 "-window root -crop " + geometry + " +repage " + test_support::Quote(path))
             .Ok())
        return {};
    std::printf("screenshot: %s\n", path.c_str());
    return path;
}

bool Xdotool(const std::string& arguments) {
    return test_support::RunQuiet("timeout 20 xdotool " + arguments);
}

class SolidPane : public CWnd {
  public:
    COLORREF colour = RGB(255, 255, 255);

  protected:
    afx_msg void OnPaint() {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, colour);
    }
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SolidPane, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

// The left pane: a right click opens the skinned menu; it publishes where the items are for the user thread.
class MenuPane : public SolidPane {
  public:
    std::atomic<UINT> command{0};
    std::mutex mutex;
    std::vector<RECT> items;
    HMENU shown = nullptr;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_INITMENUPOPUP) shown = reinterpret_cast<HMENU>(wParam);
        if (message == WM_ENTERIDLE && shown) {
            std::lock_guard lock(mutex);
            items = platform::ui::GetShownMenuItemRects(shown);
        }
        if (message == WM_EXITMENULOOP) {
            std::lock_guard lock(mutex);
            items.clear();
            shown = nullptr;
        }
        if (message == WM_COMMAND) command = LOWORD(wParam);
        if (message == WM_RBUTTONUP) {
            CPoint at(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            ClientToScreen(&at);
            SkinMenuItems list;
            list.push_back(std::make_unique<CSkinMenuItem>(601, "Open"));
            list.push_back(CSkinMenuItem::MakeSeparator());
            list.push_back(std::make_unique<CSkinMenuItem>(602, "Greyed out"));
            list.back()->m_enabled = 0;
            list.push_back(std::make_unique<CSkinMenuItem>(kRotate, "Rotate", "Ctrl+R"));
            list.push_back(std::make_unique<CSkinMenuItem>(604, "Delete", "Del"));
            TrackSkinMenu(m_hWnd, at.x, at.y, std::move(list));
            return 0;
        }
        return SolidPane::WindowProc(message, wParam, lParam);
    }
};

// The right pane owns the scroll bar and scrolls as it is told.
class ScrollPane : public SolidPane {
  public:
    CSkinScrollBar bar;
    std::atomic<int> lineDowns{0};

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_VSCROLL && LOWORD(wParam) == SB_LINEDOWN) {
            ++lineDowns;
            bar.SetScrollPos(bar.GetScrollPos() + 10);
            return 0;
        }
        return SolidPane::WindowProc(message, wParam, lParam);
    }
};

std::unique_ptr<CDIB> Filled(int width, int height, uint32_t colour) {
    const int rgb[3] = {static_cast<int>(colour >> 16), static_cast<int>((colour >> 8) & 0xFF),
                        static_cast<int>(colour & 0xFF)};
    return CDIB::CreateFilled(rgb, width, height, 24);
}

// A splitter that tells the user thread when it has taken the mouse.
class WatchedSplitter : public CGraphSplitWnd {
  public:
    using CGraphSplitWnd::CGraphSplitWnd;
    std::atomic<bool> tracking{false};
    void StartTracking() override {
        CGraphSplitWnd::StartTracking();
        tracking = true;
    }
};

const SkinElementClass kSplitTable[] = {{"Split", 3, 0, 0, 0, 0, 0}, {"", 0, 0, 0, 0, 0, 0}};

class SkinMenuSplitterScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
            !test_support::HaveMagick("import") || !test_support::HaveMagick("convert"))
            VISTRELLE_FAIL_MISSING("needs a display (xvfb-run), xdotool and ImageMagick");
        ASSERT_TRUE(platform::ui::StartDisplayBackend());
        const Bytes file = ContainerFile(
            {GroupRecord({"Split", 3, 0, -1, kBarX, 0, kBarWidth, kFrame.Height()},
                         ImageBlockOf(kBarWidth, kFrame.Height(), 24, [](int, int) { return kBarColour; }),
                         {})},
            kFrame.Width(), kFrame.Height());
        container.LoadFromBytes(file.data(), file.size());
        ASSERT_TRUE(frame.CreateEx(0, nullptr, kTitle, WS_POPUP, kFrame, nullptr, 0));
        left.colour = RGB(250, 250, 250);
        right.colour = RGB(225, 228, 235);
        ASSERT_TRUE(left.Create(nullptr, "", WS_VISIBLE, CRect(0, 0, kBarX, kFrame.Height()), &frame, 1));
        ASSERT_TRUE(right.Create(nullptr, "", WS_VISIBLE,
                                 CRect(kBarX + kBarWidth, 0, kFrame.Width(), kFrame.Height()), &frame, 2));
        splitter = std::make_unique<WatchedSplitter>(&container, kSplitTable);
        ASSERT_TRUE(splitter->CreateSplitter(&left, 1, &frame, 1, &right, -1, -1, 0, 100, 120));
        ASSERT_TRUE(right.bar.Create(SBS_VERT | WS_VISIBLE, kScrollBar, &right, 9));
        const uint32_t arrows[4] = {0x7A8AA0, 0x9AAAC0, 0x5A6A80, 0x909090};
        const uint32_t thumbs[4] = {0xCAB4A5, 0xDAC4B5, 0xAA9485, 0xA0A0A0};
        for (int look = 0; look < 4; ++look) {
            right.bar.SetImage(look, Filled(17, 24, arrows[look]));
            right.bar.SetImage(4 + look, Filled(17, 24, arrows[look]));
            right.bar.SetImage(22 + look, Filled(17, 20, thumbs[look]));
        }
        right.bar.SetImage(CSkinScrollBar::kVerticalTrack, Filled(17, 40, 0x3A3F4A));
        right.bar.m_owner = right.m_hWnd;
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 99, 20, 0, 0};
        right.bar.SetScrollInfo(&si);
        frame.ShowWindow(SW_SHOW);
        ASSERT_TRUE(PumpUntil([] {
            return !test_support::CommandOutput(std::string("xdotool search --onlyvisible --name '^") +
                                                kTitle + "$' 2>/dev/null")
                        .empty();
        })) << "the window was never mapped";
        test_support::RoundTripToDisplay();  // drawn, and where the display put it is known
    }
    void TearDown() override {
        splitter.reset();
        if (frame.m_hWnd) frame.DestroyWindow();
        if (platform::ui::IsDisplayBackendRunning()) test_support::RoundTripToDisplay();
    }

    static bool PumpUntil(const std::function<bool()>& done) { return test_support::PumpUntil(done, 60); }
    // Runs the user's steps on another thread while this (the UI) thread pumps messages.
    static bool AsUser(const std::function<bool()>& steps) {
        std::atomic<bool> finished = false, ok = false;
        std::thread user([&] {
            ok = steps();
            finished = true;
        });
        PumpUntil([&] { return finished.load(); });
        user.join();
        // xdotool's requests were all run when it closed its display: a round trip of ours brings in the
        // events they caused.
        test_support::RoundTripToDisplay();
        return ok;
    }
    static bool WaitFor(const std::function<bool()>& condition) {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!condition() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return condition();
    }
    static CRect InFrame(CWnd& w) {
        RECT r;
        GetRectInParent(w.m_hWnd, &r);
        return CRect(r);
    }

    SkinContainer container{"main"};
    CWnd frame;
    MenuPane left;
    ScrollPane right;
    std::unique_ptr<WatchedSplitter> splitter;
};

}  // namespace

TEST_F(SkinMenuSplitterScreen, ARightClickOpensTheSkinnedMenuAndAClickPicksAnItem) {
    const CPoint click(kFrame.left + 60, kFrame.top + 80);
    const SkinMenuColors colours = GetSkinMenuColors();
    std::string shot;
    std::vector<RECT> items;
    // A pixel of an item in a shot of the area round the click (screenshot coordinates).
    auto at = [&](const RECT& r, int dx, int dy) {
        return PixelOf(shot, r.left - (click.x - 10) + dx, r.top - (click.y - 10) + dy);
    };
    const bool ran = AsUser([&] {
        if (!Xdotool("mousemove --sync " + std::to_string(click.x) + " " + std::to_string(click.y) +
                     " click 3"))
            return false;
        if (!WaitFor([&] {
                std::lock_guard lock(left.mutex);
                return left.items.size() == 5;
            }))
            return false;
        {
            std::lock_guard lock(left.mutex);
            items = left.items;
        }
        const RECT rotate = items[3];
        if (!Xdotool("mousemove --sync " + std::to_string((rotate.left + rotate.right) / 2) + " " +
                     std::to_string((rotate.top + rotate.bottom) / 2)))
            return false;
        // Shot once the selection bar is drawn under the pointer.
        WaitFor([&] {
            shot = KeepShot("menu", CRect(click.x - 10, click.y - 10, click.x + 250, click.y + 150));
            return !shot.empty() && at(rotate, 2, 2) == RgbOf(colours.selection);
        });
        return Xdotool("click 1") && WaitFor([&] { return left.command.load() != 0; });
    });
    ASSERT_TRUE(ran) << "the menu did not open or the click did not arrive";
    EXPECT_EQ(left.command.load(), kRotate);
    ASSERT_FALSE(shot.empty());
    ASSERT_EQ(items.size(), 5u);
    // The selected item shows the selection bar, the others the menu background.
    EXPECT_EQ(at(items[3], 2, 2), RgbOf(colours.selection));
    EXPECT_EQ(at(items[0], 2, 2), RgbOf(colours.background));
    EXPECT_EQ(at(items[1], 5, 1), RgbOf(kSkinMenuSeparatorColor));
}

TEST_F(SkinMenuSplitterScreen, DraggingTheBarResizesThePanes) {
    const int y = kFrame.top + 200;
    const int from = kFrame.left + kBarX + 3;
    // A quick drag: the moves and the release may arrive before the bar has handled the press and taken
    // the mouse; they still reach it.
    const bool ran = AsUser([&] {
        return Xdotool("mousemove --sync " + std::to_string(from) + " " + std::to_string(y) +
                       " mousedown 1 mousemove --sync " + std::to_string(from + 40) + " " +
                       std::to_string(y) + " mousemove --sync " + std::to_string(from + 80) + " " +
                       std::to_string(y) + " mouseup 1");
    });
    ASSERT_TRUE(ran);
    // The events the round trip brought in may still wait in the queue on a busy machine: the release is
    // handled once the panes have their new places.
    PumpUntil([&] { return InFrame(left).right == kBarX + 80; });
    EXPECT_TRUE(splitter->tracking.load());
    EXPECT_EQ(InFrame(left), CRect(0, 0, kBarX + 80, kFrame.Height()));
    EXPECT_EQ(InFrame(*splitter), CRect(kBarX + 80, 0, kBarX + 80 + kBarWidth, kFrame.Height()));
    EXPECT_EQ(InFrame(right), CRect(kBarX + 80 + kBarWidth, 0, kFrame.Width(), kFrame.Height()));
    platform::ui::FlushDisplay();
    const std::string shot = KeepShot("splitter", kFrame);
    ASSERT_FALSE(shot.empty());
    EXPECT_EQ(PixelOf(shot, kBarX + 80 + 3, 200), Rgb(kBarColour));  // the skinned bar at its new place
    EXPECT_EQ(PixelOf(shot, kBarX + 3, 200), RgbOf(left.colour));    // the left pane where it was
}

TEST_F(SkinMenuSplitterScreen, ClickingTheScrollBarArrowScrollsTheOwner) {
    const CPoint down(kFrame.left + kBarX + kBarWidth + kScrollBar.left + 8,
                      kFrame.top + kScrollBar.bottom - 10);
    const bool ran = AsUser([&] {
        // One move: a second "mousemove --sync" to where the pointer already is would wait for ever.
        return Xdotool("mousemove --sync " + std::to_string(down.x) + " " + std::to_string(down.y) +
                       " click --repeat 3 --delay 200 1") &&
               WaitFor([&] { return right.lineDowns.load() >= 3; });
    });
    ASSERT_TRUE(ran);
    EXPECT_EQ(right.lineDowns.load(), 3);
    EXPECT_EQ(right.bar.GetScrollPos(), 30);
    platform::ui::FlushDisplay();
    const std::string shot = KeepShot("scrollbar", kFrame);
    ASSERT_FALSE(shot.empty());
    // The thumb moved down the track: at position 30 of 0..80 it starts 17 + MulDiv(30, 326 - 65, 80) down.
    const RECT thumb = right.bar.Geometry().thumb;
    const int x = kBarX + kBarWidth + kScrollBar.left + 8;
    EXPECT_EQ(PixelOf(shot, x, kScrollBar.top + (thumb.top + thumb.bottom) / 2), Rgb(0xCAB4A5));
    EXPECT_EQ(PixelOf(shot, x, kScrollBar.top + 30), Rgb(0x3A3F4A));  // the track above it
}
