// The window layer on a real display: a top-level window with three child panes (text, a picture fitted
// through the display object, a rectangle tracker) shown by the GTK backend. xdotool drags a tracker handle
// as a user would, and ImageMagick reads the screen back: what the X server shows must be exactly the
// layer's pixels, with the rectangle where the drag put it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include <unistd.h>

#include "media/display/DDrawDisplay.h"
#include "media/tracker/RectTracker.h"
#include "platform/ui/Afx.h"
#include "platform/ui/Backend.h"
#include "platform/ui/Headless.h"
#include "tests/support/Commands.h"
#include "tests/support/Env.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Pump.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

// Rectangles in failure messages.
inline void PrintTo(const CRect& r, std::ostream* os) {
    *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

namespace {

namespace headless = platform::ui::headless;
using Clock = std::chrono::steady_clock;

constexpr char kTitle[] = "Vistrelle e2e";
// Screen placement of the top-level window: clear of the corner the backend's own on-screen test uses.
const CRect kFrame(320, 240, 320 + 720, 240 + 480);
const CRect kTextPane(10, 10, 350, 60);
const CRect kPicturePane(360, 10, 710, 230);
const CRect kTrackerPane(10, 70, 350, 470);
constexpr COLORREF kFrameColor = RGB(200, 200, 200);
constexpr COLORREF kPictureBackground = RGB(60, 60, 60);
constexpr COLORREF kWhite = RGB(255, 255, 255);
// Pixels as captures and screenshots give them: 0x00RRGGBB.
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kBlack = 0x000000;

constexpr std::uint32_t Pixel(COLORREF c) {
    return (std::uint32_t{GetRValue(c)} << 16) | (std::uint32_t{GetGValue(c)} << 8) | GetBValue(c);
}
constexpr auto kPatience = std::chrono::seconds(15);
const CSize kDrag(80, 60);  // how far the e2e drag moves the tracker's corner

bool IsDark(std::uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) < 0x60 && ((rgb >> 8) & 0xFF) < 0x60 && (rgb & 0xFF) < 0x60;
}

// During a drag the tracker shows the rectangle `r` as a halftone outline inverted over the tracker pane
// (white there): every other pixel of its right and bottom edges is dark, and nothing just outside them.
// `origin` is where the pane's client area starts in the image.
bool ShowsMovingOutline(const headless::Image& image, CPoint origin, const CRect& r) {
    if (image.width < origin.x + r.right + 2 || image.height < origin.y + r.bottom + 2) return false;
    auto dark = [&](int x, int y) { return IsDark(image.At(origin.x + x, origin.y + y)); };
    int edge = 0, outside = 0, length = 0;
    for (int y = r.top + 10; y < r.bottom - 10; ++y, ++length) {
        edge += dark(r.right - 1, y);
        outside += dark(r.right + 1, y);
    }
    for (int x = r.left + 10; x < r.right - 10; ++x, ++length) {
        edge += dark(x, r.bottom - 1);
        outside += dark(x, r.bottom + 1);
    }
    return outside == 0 && edge >= length * 2 / 5 && edge <= length * 3 / 5;
}

// ---- the panes ----------------------------------------------------------------------------------------

class FramePane : public CWnd {
  protected:
    afx_msg void OnPaint() {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, kFrameColor);
    }
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(FramePane, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

class TextPane : public CWnd {
  public:
    static constexpr char kText[] = "Vistrelle on screen";
    CRect textRect;  // where DrawText put the text, from DT_CALCRECT

  protected:
    afx_msg void OnPaint() {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, kWhite);
        LOGFONTA lf{};
        lf.lfHeight = -20;
        lf.lfWeight = FW_BOLD;
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Verdana");
        CFont font;
        font.CreateFontIndirect(&lf);
        const HGDIOBJ old = dc.SelectObject(&font);
        dc.SetTextColor(RGB(0, 0, 0));
        dc.SetBkMode(TRANSPARENT);
        CRect text(8, 0, r.right - 8, r.bottom);
        dc.DrawText(kText, -1, &text, DT_SINGLELINE | DT_LEFT | DT_VCENTER);
        CRect measured = text;
        dc.DrawText(kText, -1, &measured, DT_SINGLELINE | DT_LEFT | DT_CALCRECT);
        textRect = CRect(measured.left, text.top, measured.right, text.bottom);
        dc.SelectObject(old);
    }
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TextPane, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

// A 2:1 picture, red on the left and blue on the right, presented fitted into the pane by the display.
class PicturePane : public CWnd {
  public:
    std::unique_ptr<CDDrawDisplay> display;
    std::unique_ptr<CImgBlock> picture;
    RECT fitted{};

    void MakePicture() {
        display = std::make_unique<CDDrawDisplay>(m_hWnd);
        picture = display->CreateSurface(32, 160, 80, false, kBlockDibSurface);
        ASSERT_NE(picture, nullptr);
        BlockLock lock(picture.get());
        ASSERT_TRUE(lock);
        for (int y = 0; y < picture->height; ++y) {
            auto* row =
                reinterpret_cast<std::uint32_t*>(lock.pixels() + static_cast<size_t>(y) * picture->stride);
            for (int x = 0; x < picture->width; ++x)
                row[x] = x < picture->width / 2 ? kRed : kBlue;
        }
    }

  protected:
    afx_msg void OnPaint() {
        CRect r;
        GetClientRect(&r);
        {
            CPaintDC dc(this);
            dc.FillSolidRect(&r, kPictureBackground);
        }
        if (display && picture)
            display->PresentFitted(picture.get(), 0, 0, r.Width(), r.Height(), 0, 0, &fitted);
    }
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(PicturePane, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

// Posted while a drag runs: the tracker's modal loop dispatches it, and the pane looks at its own pixels.
constexpr UINT kCheckMovingOutline = WM_APP + 1;

class TrackerPane : public CWnd {
  public:
    CEBaseRectTracker tracker;
    int changes = 0;
    CRect movingOutline;                 // where the moving outline is expected
    std::atomic<int> outlineShown = -1;  // the answer to kCheckMovingOutline: 1 shown, 0 not

  protected:
    afx_msg void OnPaint() {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, kWhite);
        tracker.Draw(&dc);
    }
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnLButtonDown(UINT, CPoint point) {
        if (tracker.Track(this, point)) {
            ++changes;
            Invalidate();
        }
    }
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitArea, UINT message) {
        if (tracker.SetCursor(this, hitArea)) return TRUE;
        return CWnd::OnSetCursor(window, hitArea, message);
    }
    afx_msg LRESULT OnCheckMovingOutline(WPARAM, LPARAM) {
        outlineShown = ShowsMovingOutline(headless::CaptureWindow(m_hWnd), CPoint(0, 0), movingOutline);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TrackerPane, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_SETCURSOR()
ON_MESSAGE(kCheckMovingOutline, OnCheckMovingOutline)
END_MESSAGE_MAP()

// ---- driving the display ------------------------------------------------------------------------------

// Pumps until the condition holds or the patience runs out.
bool PumpUntil(const std::function<bool()>& done) {
    return test_support::PumpUntil(done, kPatience);
}

constexpr auto& Output = test_support::CommandOutput;

// The X server's pixels of a screen rectangle, read with ImageMagick; empty when they cannot be read.
headless::Image Screenshot(const CRect& area) {
    const auto path =
        std::filesystem::temp_directory_path() / ("vistrelle_e2e_" + std::to_string(::getpid()) + ".rgb");
    const std::string arguments = "-window root -crop " + std::to_string(area.Width()) + "x" +
                                  std::to_string(area.Height()) + "+" + std::to_string(area.left) + "+" +
                                  std::to_string(area.top) + " +repage -depth 8 'rgb:" + path.string() + "'";
    headless::Image image;
    if (!test_support::RunMagick("import", arguments).Ok()) return image;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    if (bytes.size() != static_cast<size_t>(area.Width()) * area.Height() * 3) return image;
    image.width = area.Width();
    image.height = area.Height();
    image.pixels.resize(bytes.size() / 3);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + i * 3;
        image.pixels[i] = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
    return image;
}

// How many pixels differ between two images of one size (all of them when the sizes differ).
size_t Differences(const headless::Image& a, const headless::Image& b) {
    if (a.width != b.width || a.height != b.height) return static_cast<size_t>(-1);
    size_t count = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            count += a.At(x, y) != b.At(x, y);
    return count;
}

// ---- the scene ----------------------------------------------------------------------------------------

class OnScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
            !test_support::HaveMagick("import"))
            VISTRELLE_FAIL_MISSING("needs a display (xvfb-run), xdotool and ImageMagick");
        // Settings the tracker reads come from an empty folder, not the user's.
        settings.emplace("e2e-home");
        configHome.emplace("XDG_CONFIG_HOME", settings->Path());
        home.emplace("VISTRELLE_HOME", settings->Path());

        ASSERT_TRUE(platform::ui::StartDisplayBackend());
        ASSERT_TRUE(frame.CreateEx(0, nullptr, kTitle, WS_POPUP, kFrame, nullptr, 0));
        ASSERT_TRUE(text.Create(nullptr, "", WS_VISIBLE, kTextPane, &frame, 1));
        ASSERT_TRUE(picture.Create(nullptr, "", WS_VISIBLE, kPicturePane, &frame, 2));
        ASSERT_TRUE(trackerPane.Create(nullptr, "", WS_VISIBLE, kTrackerPane, &frame, 3));
        picture.MakePicture();
        CEBaseRectTracker& tracker = trackerPane.tracker;
        tracker.Construct();
        tracker.style = CEBaseRectTracker::StyleSolid | CEBaseRectTracker::StyleResizeInside;
        tracker.rect = CRect(40, 40, 140, 120);
        frame.ShowWindow(SW_SHOW);

        // Mapped by the X server: the window can be found by its title.
        ASSERT_TRUE(PumpUntil([] {
            return !Output(std::string("xdotool search --onlyvisible --name '^") + kTitle + "$' 2>/dev/null")
                        .empty();
        })) << "the window was never mapped";
    }

    void TearDown() override {
        if (frame.m_hWnd) frame.DestroyWindow();
        if (platform::ui::IsDisplayBackendRunning()) test_support::RoundTripToDisplay();
    }

    // Waits until the X server shows exactly the layer's pixels of the frame; returns the last screenshot.
    headless::Image WaitForScreenToMatchLayer() {
        headless::Image shown;
        size_t differences = 0;
        const bool matched = PumpUntil([&] {
            const headless::Image layer = headless::CaptureWindow(frame.m_hWnd);
            shown = Screenshot(kFrame);
            differences = Differences(shown, layer);
            return differences == 0;
        });
        EXPECT_TRUE(matched) << differences << " pixels on screen differ from the window's own";
        KeepScreenshot(shown, matched);
        return shown;
    }

    // A failed match leaves the screenshot for a look; VISTRELLE_E2E_SHOTS names a folder that keeps every
    // one.
    static void KeepScreenshot(const headless::Image& shot, bool matched) {
        const char* folder = std::getenv("VISTRELLE_E2E_SHOTS");
        if (matched && !folder) return;
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::filesystem::path dir = folder ? folder : std::filesystem::temp_directory_path().string();
        const auto path =
            dir / (std::string("vistrelle_e2e_") + test->name() + "_" + std::to_string(++shots) + ".png");
        if (shot.width > 0 && headless::WritePng(shot, path.string()))
            std::printf("screenshot: %s\n", path.c_str());
    }
    static inline int shots = 0;

    enum class Watch { Layer, Screen };
    struct Drag {
        bool ran = false;
        std::string failure;
        bool movingOutlineSeen = false;
    };

    // Drags the tracker's bottom-right handle by kDrag as a user would: press on it, move halfway with the
    // button held and look for the moving outline there (in the window's pixels or on the screen), then
    // move on in steps and release. The pointer is driven beside the UI thread, which meanwhile sits in the
    // tracker's modal loop. `timeout` keeps a stuck xdotool from holding the test beyond its patience.
    Drag DragCornerHandle(Watch watch) {
        CEBaseRectTracker& tracker = trackerPane.tracker;
        const CRect before = tracker.rect;
        const CPoint grab = tracker.GetHandleBox(CEBaseRectTracker::HitBottomRight).CenterPoint();
        const CPoint from(kFrame.left + kTrackerPane.left + grab.x, kFrame.top + kTrackerPane.top + grab.y);
        auto moveTo = [&](int step) {
            return " mousemove --sync " + std::to_string(from.x + kDrag.cx * step / 4) + " " +
                   std::to_string(from.y + kDrag.cy * step / 4);
        };
        const std::string press = "timeout 20 xdotool" + moveTo(0) + " mousedown 1" + moveTo(1) + moveTo(2);
        const std::string release = "timeout 20 xdotool" + moveTo(3) + moveTo(4) + " mouseup 1";
        trackerPane.movingOutline =
            CRect(before.left, before.top, before.right + kDrag.cx / 2, before.bottom + kDrag.cy / 2);

        std::atomic<bool> finished = false, seen = false;
        std::atomic<int> status = -1;
        headless::Image lastShot;
        std::thread user([&] {
            status = std::system(press.c_str());
            const auto deadline = Clock::now() + kPatience;
            while (status == 0 && !seen && Clock::now() < deadline) {
                if (watch == Watch::Screen) {
                    lastShot = Screenshot(kFrame);
                    seen = ShowsMovingOutline(lastShot, kTrackerPane.TopLeft(), trackerPane.movingOutline);
                } else {
                    trackerPane.outlineShown = -1;
                    PostMessageA(trackerPane.m_hWnd, kCheckMovingOutline, 0, 0);
                    while (trackerPane.outlineShown < 0 && Clock::now() < deadline)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    seen = trackerPane.outlineShown == 1;
                }
                if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            const int released = std::system(release.c_str());
            if (status == 0) status = released;
            finished = true;
        });
        const bool handled = PumpUntil([&] { return finished && trackerPane.changes > 0; });
        user.join();
        if (watch == Watch::Screen) KeepScreenshot(lastShot, seen);

        Drag drag;
        drag.movingOutlineSeen = seen;
        if (status != 0)
            drag.failure = "xdotool failed: " + press + "; " + release;
        else if (!handled)
            drag.failure = "the drag never reached the tracker";
        drag.ran = drag.failure.empty();
        return drag;
    }

    // A point of a pane (client coordinates) on the screen image of the frame.
    static std::uint32_t At(const headless::Image& shot, const CRect& pane, int x, int y) {
        return shot.At(pane.left + x, pane.top + y);
    }

    std::optional<test_support::TempDir> settings;
    std::optional<test_support::ScopedEnv> configHome, home;
    FramePane frame;
    TextPane text;
    PicturePane picture;
    TrackerPane trackerPane;
};

TEST_F(OnScreen, ShowsTextAFittedPictureAndTheTracker) {
    const headless::Image shot = WaitForScreenToMatchLayer();
    ASSERT_EQ(shot.width, kFrame.Width());

    // The frame's own colour between the panes.
    EXPECT_EQ(shot.At(355, 5), Pixel(kFrameColor));

    // Text: dark pixels inside the measured text box and none elsewhere in the pane.
    const CRect box = text.textRect;
    ASSERT_FALSE(box.IsRectEmpty());
    int inside = 0, outside = 0;
    for (int y = 0; y < kTextPane.Height(); ++y)
        for (int x = 0; x < kTextPane.Width(); ++x) {
            if (!IsDark(At(shot, kTextPane, x, y))) continue;
            (box.PtInRect(CPoint(x, y)) ? inside : outside)++;
        }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);

    // The 2:1 picture fills the pane's width, centred vertically, on the pane's background.
    const CRect fitted(picture.fitted);
    EXPECT_EQ(fitted.left, 0);
    EXPECT_EQ(fitted.right, kPicturePane.Width());
    EXPECT_EQ(fitted.Height(), kPicturePane.Width() / 2);
    EXPECT_EQ(fitted.top, (kPicturePane.Height() - fitted.Height()) / 2);
    const CPoint centre = fitted.CenterPoint();
    EXPECT_EQ(At(shot, kPicturePane, fitted.left + 2, centre.y), kRed);
    EXPECT_EQ(At(shot, kPicturePane, centre.x - 3, fitted.top), kRed);
    EXPECT_EQ(At(shot, kPicturePane, centre.x + 3, fitted.bottom - 1), kBlue);
    EXPECT_EQ(At(shot, kPicturePane, fitted.right - 1, centre.y), kBlue);
    EXPECT_EQ(At(shot, kPicturePane, centre.x, fitted.top - 1), Pixel(kPictureBackground));
    EXPECT_EQ(At(shot, kPicturePane, centre.x, fitted.bottom), Pixel(kPictureBackground));

    // The tracker: an outline one pixel outside its rectangle and a black handle in each corner.
    const CRect r = trackerPane.tracker.rect;
    EXPECT_EQ(At(shot, kTrackerPane, r.left - 1, r.CenterPoint().y), kBlack);
    EXPECT_EQ(At(shot, kTrackerPane, r.right, r.CenterPoint().y), kBlack);
    EXPECT_EQ(At(shot, kTrackerPane, r.CenterPoint().x, r.top - 1), kBlack);
    EXPECT_EQ(At(shot, kTrackerPane, r.CenterPoint().x, r.bottom), kBlack);
    EXPECT_EQ(At(shot, kTrackerPane, r.CenterPoint().x, r.CenterPoint().y), Pixel(kWhite));
    for (int handle = CEBaseRectTracker::HitTopLeft; handle <= CEBaseRectTracker::HitBottomLeft; ++handle) {
        const CPoint p = trackerPane.tracker.GetHandleBox(handle).CenterPoint();
        EXPECT_EQ(At(shot, kTrackerPane, p.x, p.y), kBlack) << "handle " << handle;
    }
}

TEST_F(OnScreen, DraggingTheCornerHandleMovesTheRectangle) {
    WaitForScreenToMatchLayer();
    CEBaseRectTracker& tracker = trackerPane.tracker;
    const CRect before = tracker.rect;
    const CPoint grab = tracker.GetHandleBox(CEBaseRectTracker::HitBottomRight).CenterPoint();
    const Drag drag = DragCornerHandle(Watch::Layer);
    ASSERT_TRUE(drag.ran) << drag.failure;
    EXPECT_TRUE(drag.movingOutlineSeen) << "the window's pixels showed no moving outline halfway";
    EXPECT_EQ(trackerPane.changes, 1);
    EXPECT_EQ(GetCapture(), nullptr);  // the tracker's loop gave the capture back

    // The handle's corner followed the pointer; the opposite corner stayed.
    const CRect expected(before.left, before.top, before.right + kDrag.cx, before.bottom + kDrag.cy);
    EXPECT_EQ(tracker.rect, expected);

    // On screen: the outline at the new place, none left at the old one (the XOR outline was erased).
    const headless::Image shot = WaitForScreenToMatchLayer();
    ASSERT_EQ(shot.width, kFrame.Width());
    const int midY = expected.CenterPoint().y;
    const int midX = expected.CenterPoint().x;
    EXPECT_EQ(At(shot, kTrackerPane, expected.right, midY), kBlack);
    EXPECT_EQ(At(shot, kTrackerPane, midX, expected.bottom), kBlack);
    EXPECT_EQ(At(shot, kTrackerPane, expected.left - 1, midY), kBlack);
    EXPECT_EQ(At(shot, kTrackerPane, midX, expected.top - 1), kBlack);
    const CPoint handle = tracker.GetHandleBox(CEBaseRectTracker::HitBottomRight).CenterPoint();
    EXPECT_EQ(At(shot, kTrackerPane, handle.x, handle.y), kBlack);
    EXPECT_EQ(At(shot, kTrackerPane, before.right, before.top + 20), Pixel(kWhite));
    EXPECT_EQ(At(shot, kTrackerPane, before.left + 20, before.bottom), Pixel(kWhite));
    EXPECT_EQ(At(shot, kTrackerPane, grab.x, grab.y), Pixel(kWhite));
    // Nothing dark outside the new outline.
    CRect outline = expected;
    outline.InflateRect(1, 1);
    int stray = 0;
    for (int y = 0; y < kTrackerPane.Height(); ++y)
        for (int x = 0; x < kTrackerPane.Width(); ++x)
            stray += IsDark(At(shot, kTrackerPane, x, y)) && !outline.PtInRect(CPoint(x, y));
    EXPECT_EQ(stray, 0);
}

// While the button is held the moving outline must be on the screen, not only in the window's pixels: the
// tracker draws it through a window DC it keeps for the whole drag, and its modal loop pumps the display.
TEST_F(OnScreen, MovingOutlineReachesTheScreenDuringTheDrag) {
    WaitForScreenToMatchLayer();
    const Drag drag = DragCornerHandle(Watch::Screen);
    ASSERT_TRUE(drag.ran) << drag.failure;
    EXPECT_TRUE(drag.movingOutlineSeen) << "the screen showed no moving outline halfway";
}

}  // namespace
