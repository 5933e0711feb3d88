// On-screen check of the GTK backend; runs only with a display (for example under xvfb-run).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/ui/Afx.h"
#include "platform/ui/Backend.h"
#include "platform/ui/Headless.h"
#include "tests/support/Commands.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Pump.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace {

class ClickPane : public CWnd {
  public:
    COLORREF color = RGB(255, 0, 0);
    std::vector<CPoint> clicks;

  protected:
    afx_msg void OnPaint() {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, color);
    }
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnLButtonDown(UINT, CPoint p) { clicks.push_back(p); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ClickPane, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

using test_support::PumpFor;

std::string PixelOfScreen(int x, int y) {
    const test_support::TempDir dir("gtk");
    const std::string shot = test_support::Quote(dir.File("shot.png"));
    // Retried by the callers until the screen shows the pixel, so a failed run is no failure here.
    if (!test_support::RunMagick("import", "-window root " + shot).Ok()) return {};
    return test_support::RunMagick("convert", shot + " -format '%[pixel:p{" + std::to_string(x) + "," +
                                                  std::to_string(y) + "}]' info:")
        .output;
}

}  // namespace

TEST(GtkBackend, ShowsWindowPixelsAndTurnsClicksIntoMessages) {
    if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
        !test_support::HaveMagick("import"))
        VISTRELLE_FAIL_MISSING("needs a display, xdotool and ImageMagick");
    ASSERT_TRUE(platform::ui::StartDisplayBackend());
    ClickPane top, child;
    ASSERT_TRUE(top.CreateEx(0, nullptr, "Vistrelle test", WS_POPUP | WS_VISIBLE, 40, 30, 200, 120, nullptr,
                             nullptr));
    child.color = RGB(0, 0, 255);
    ASSERT_TRUE(child.Create(nullptr, "", WS_VISIBLE, CRect(100, 20, 180, 100), &top, 1));
    // The X server shows the pixels once the backend has run; wait for them instead of guessing a time.
    std::string topPixel, childPixel;
    for (int i = 0; i < 50 && (topPixel != "srgb(255,0,0)" || childPixel != "srgb(0,0,255)"); ++i) {
        PumpFor(100);
        topPixel = PixelOfScreen(60, 50);
        childPixel = PixelOfScreen(160, 80);
    }
    EXPECT_EQ(topPixel, "srgb(255,0,0)");
    EXPECT_EQ(childPixel, "srgb(0,0,255)");
    ASSERT_EQ(std::system("xdotool mousemove 70 60 click 1"), 0);
    test_support::PumpUntil([&] { return !top.clicks.empty(); }, 60);
    ASSERT_EQ(top.clicks.size(), 1u);
    EXPECT_EQ(top.clicks[0], CPoint(30, 30));
    top.DestroyWindow();
    test_support::RoundTripToDisplay();
}

// Drawing through a DC that is still held reaches the screen, and FlushDisplay returns once it is there.
TEST(GtkBackend, FlushDisplayShowsWhatAHeldDcDrew) {
    if (!test_support::HaveDisplay() || !test_support::HaveMagick("import"))
        VISTRELLE_FAIL_MISSING("needs a display and ImageMagick");
    ASSERT_TRUE(platform::ui::StartDisplayBackend());
    // Clear of the other test's window and of the end-to-end tests' frame.
    ClickPane top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, "Vistrelle flush", WS_POPUP | WS_VISIBLE, 40, 170, 120, 60, nullptr,
                             nullptr));
    std::string shown;
    for (int i = 0; i < 50 && shown != "srgb(255,0,0)"; ++i) {
        PumpFor(50);
        platform::ui::FlushDisplay();
        shown = PixelOfScreen(60, 190);
    }
    ASSERT_EQ(shown, "srgb(255,0,0)");

    HDC dc = GetDC(top.m_hWnd);
    const RECT square{10, 10, 50, 40};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &square, blue);
    DeleteObject(blue);
    EXPECT_TRUE(platform::ui::FlushDisplay());
    EXPECT_EQ(PixelOfScreen(60, 190), "srgb(0,0,255)");
    EXPECT_EQ(PixelOfScreen(100, 190), "srgb(255,0,0)");
    ReleaseDC(top.m_hWnd, dc);
    top.DestroyWindow();
    test_support::RoundTripToDisplay();
}

// A window left by a thread that ended leaves the screen: what was under it shows again and takes the clicks.
TEST(GtkBackend, WindowsOfAThreadThatEndedLeaveTheScreen) {
    ASSERT_TRUE(std::getenv("DISPLAY")) << "needs a display";
    ASSERT_EQ(std::system("command -v xdotool >/dev/null && command -v import >/dev/null"), 0)
        << "needs xdotool and ImageMagick";
    ASSERT_TRUE(platform::ui::StartDisplayBackend());
    // Clear of the other on-screen tests' windows.
    ClickPane below;
    ASSERT_TRUE(below.CreateEx(0, nullptr, "Vistrelle below", WS_POPUP | WS_VISIBLE, 40, 420, 200, 120,
                               nullptr, nullptr));
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "VistrelleWorkerPane";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RegisterClassA(&wc);
    std::promise<void> shown, leave;
    std::thread worker([&] {
        HWND pane = CreateWindowExA(0, "VistrelleWorkerPane", "Vistrelle worker", WS_POPUP | WS_VISIBLE, 60,
                                    440, 100, 60, nullptr, nullptr, nullptr, nullptr);
        UpdateWindow(pane);
        shown.set_value();
        leave.get_future().wait();
    });
    // The worker's window takes the activation from ours: keep pumping while it shows.
    for (auto ready = shown.get_future();
         ready.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready;)
        PumpFor(20);
    const auto pixelIs = [](const char* colour) { return PixelOfScreen(80, 460) == colour; };
    for (int i = 0; i < 50 && !pixelIs("srgb(0,0,0)"); ++i)
        PumpFor(100);
    EXPECT_TRUE(pixelIs("srgb(0,0,0)"));
    leave.set_value();
    worker.join();
    for (int i = 0; i < 50 && !pixelIs("srgb(255,0,0)"); ++i)
        PumpFor(100);
    EXPECT_TRUE(pixelIs("srgb(255,0,0)"));
    ASSERT_EQ(std::system("xdotool mousemove 80 460 click 1"), 0);
    test_support::PumpUntil([&] { return !below.clicks.empty(); }, 60);
    EXPECT_EQ(below.clicks, std::vector<CPoint>{CPoint(40, 40)});
    below.DestroyWindow();
    test_support::RoundTripToDisplay();
}

namespace {

// A top-level window that fills itself with one colour and records the sizes and places it is told of.
class GeometryPane : public CWnd {
  public:
    static constexpr COLORREF kColor = RGB(0, 160, 0);
    std::vector<CSize> sizes;
    std::vector<CPoint> moves;
    std::vector<CPoint> clicks;

  protected:
    afx_msg void OnPaint() {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, kColor);
    }
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnSize(UINT, int cx, int cy) { sizes.emplace_back(cx, cy); }
    afx_msg void OnMove(int x, int y) { moves.emplace_back(x, y); }
    afx_msg void OnLButtonDown(UINT, CPoint p) { clicks.push_back(p); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(GeometryPane, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

std::string Output(const std::string& command) {
    std::string out = test_support::CommandOutput(command);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// The X server's idea of a window: "X,Y WxH" from xdotool.
std::string ServerGeometry(const std::string& id) {
    return Output("xdotool getwindowgeometry --shell " + id +
                  " | awk -F= '/^X=/{x=$2}/^Y=/{y=$2}/^WIDTH=/{w=$2}/^HEIGHT=/{h=$2}"
                  "END{print x \",\" y \" \" w \"x\" h}'");
}

std::string Geometry(int x, int y, int w, int h) {
    return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h);
}

const std::string kGreen = "srgb(0,160,0)";

// Pumps until `done` holds; the deadline only ends a test that hangs.
bool PumpUntil(const std::function<bool()>& done) {
    return test_support::PumpUntil(done, 60);
}

class GtkGeometry : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
            !test_support::HaveMagick("import"))
            VISTRELLE_FAIL_MISSING("needs a display, xdotool and ImageMagick");
        ASSERT_TRUE(platform::ui::StartDisplayBackend());
        const std::string title = "Vistrelle geometry " + std::to_string(::getpid());
        // Clear of the other on-screen tests' windows.
        ASSERT_TRUE(pane.CreateEx(0, nullptr, title.c_str(), WS_POPUP | WS_VISIBLE, 300, 40, 160, 100,
                                  nullptr, nullptr));
        std::string shown;
        for (int i = 0; i < 50 && (id.empty() || shown != kGreen); ++i) {
            PumpFor(50);
            platform::ui::FlushDisplay();
            id = Output("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null");
            shown = PixelOfScreen(310, 50);
        }
        ASSERT_EQ(shown, kGreen);
        ASSERT_FALSE(id.empty());
        ASSERT_EQ(id.find('\n'), std::string::npos) << "more than one window: " << id;
        ASSERT_EQ(ServerGeometry(id), Geometry(300, 40, 160, 100));
        pane.sizes.clear();
        pane.moves.clear();
    }
    void TearDown() override {
        if (!pane.m_hWnd) return;
        pane.DestroyWindow();
        test_support::RoundTripToDisplay();
    }
    // The pane shows its colour at these screen points once the display has caught up.
    void ExpectShownAt(std::initializer_list<POINT> points) {
        for (const POINT& p : points) {
            std::string shown;
            for (int i = 0; i < 20 && shown != kGreen; ++i) {
                platform::ui::FlushDisplay();
                shown = PixelOfScreen(p.x, p.y);
                if (shown != kGreen) PumpFor(50);
            }
            EXPECT_EQ(shown, kGreen) << "at " << p.x << "," << p.y;
        }
    }
    CRect ClientRect() {
        CRect r;
        pane.GetClientRect(&r);
        return r;
    }
    CRect WindowRect() {
        CRect r;
        pane.GetWindowRect(&r);
        return r;
    }

    GeometryPane pane;
    std::string id;  // the X window showing the pane
};

}  // namespace

// The window grows and shrinks from outside (as a user or a window manager would): the layer follows with
// WM_SIZE, a backing store of the new size and a repaint of all of it; the place stays.
TEST_F(GtkGeometry, ResizeFromOutsideReachesTheLayer) {
    for (const CSize size : {CSize(260, 180), CSize(120, 70)}) {
        SCOPED_TRACE(testing::Message() << size.cx << "x" << size.cy);
        pane.sizes.clear();
        ASSERT_EQ(std::system(("xdotool windowsize " + id + " " + std::to_string(size.cx) + " " +
                               std::to_string(size.cy))
                                  .c_str()),
                  0);
        ASSERT_TRUE(PumpUntil([&] { return !pane.sizes.empty(); }));
        test_support::RoundTripToDisplay();  // anything that would echo back has come by now
        EXPECT_EQ(pane.sizes, std::vector<CSize>{size});
        EXPECT_TRUE(pane.moves.empty());
        EXPECT_EQ(ClientRect(), CRect(0, 0, size.cx, size.cy));
        EXPECT_EQ(WindowRect(), CRect(CPoint(300, 40), size));
        EXPECT_EQ(ServerGeometry(id), Geometry(300, 40, size.cx, size.cy));
        // The far corner: new pixels when the window grew.
        ExpectShownAt({{300 + size.cx - 3, 40 + size.cy - 3}, {302, 42}});
    }
}

TEST_F(GtkGeometry, MoveFromOutsideReachesTheLayer) {
    ASSERT_EQ(std::system(("xdotool windowmove " + id + " 520 300").c_str()), 0);
    ASSERT_TRUE(PumpUntil([&] { return !pane.moves.empty(); }));
    test_support::RoundTripToDisplay();  // anything that would echo back has come by now
    EXPECT_EQ(pane.moves, std::vector<CPoint>{CPoint(520, 300)});
    EXPECT_TRUE(pane.sizes.empty());
    EXPECT_EQ(WindowRect(), CRect(520, 300, 680, 400));
    EXPECT_EQ(ServerGeometry(id), Geometry(520, 300, 160, 100));
    ExpectShownAt({{525, 305}, {675, 395}});
    EXPECT_NE(PixelOfScreen(310, 50), kGreen);  // the old place shows what is behind
    // Clicks are measured from the new place.
    ASSERT_EQ(std::system("xdotool mousemove 530 315 click 1"), 0);
    ASSERT_TRUE(PumpUntil([&] { return !pane.clicks.empty(); }));
    EXPECT_EQ(pane.clicks, std::vector<CPoint>{CPoint(10, 15)});
}

// The layer's own moves still reach the X server after an outside change, and requests that land late
// (each one answered after the next was made) do not pull the window back and forth.
TEST_F(GtkGeometry, OwnMovesAreNotTakenForOutsideChanges) {
    ASSERT_EQ(std::system(("xdotool windowmove " + id + " 520 300").c_str()), 0);
    ASSERT_TRUE(PumpUntil([&] { return !pane.moves.empty(); }));
    pane.moves.clear();
    const std::vector<CRect> steps{{340, 60, 500, 160}, {360, 80, 560, 230}, {380, 100, 500, 180}};
    for (const CRect& r : steps) {
        pane.MoveWindow(&r);
        platform::ui::FlushDisplay();  // hands the request to GTK without taking its answer yet
    }
    const CRect last = steps.back();
    ASSERT_TRUE(PumpUntil([&] { return ServerGeometry(id) == Geometry(380, 100, 120, 80); }));
    test_support::RoundTripToDisplay();  // the answers to every request are in
    EXPECT_EQ(WindowRect(), last);
    EXPECT_EQ(ServerGeometry(id), Geometry(380, 100, 120, 80));
    EXPECT_EQ(pane.moves, (std::vector<CPoint>{{340, 60}, {360, 80}, {380, 100}}));
    ExpectShownAt({{382, 102}, {497, 177}});
}

namespace {

class ActivationPane : public ClickPane {
  public:
    std::vector<WPARAM> appActivation;  // wParam of each WM_ACTIVATEAPP

  protected:
    afx_msg LRESULT OnActivateApp(WPARAM active, LPARAM) {
        appActivation.push_back(active);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ActivationPane, ClickPane)
ON_MESSAGE(WM_ACTIVATEAPP, OnActivateApp)
END_MESSAGE_MAP()

// On the display the program hears when its first window activates and when its last one goes; a click
// that moves activation between its own windows tells it nothing.
TEST(GtkBackend, TheProgramHearsItsActivationAndDeactivation) {
    if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool"))
        VISTRELLE_FAIL_MISSING("needs a display and xdotool");
    ASSERT_TRUE(platform::ui::StartDisplayBackend());
    SetActiveWindow(nullptr);
    ActivationPane first, second;
    ASSERT_TRUE(
        second.CreateEx(0, nullptr, "Vistrelle second", WS_POPUP, 300, 30, 120, 80, nullptr, nullptr));
    ASSERT_TRUE(first.CreateEx(0, nullptr, "Vistrelle first", WS_POPUP | WS_VISIBLE, 40, 30, 120, 80, nullptr,
                               nullptr));
    ASSERT_TRUE(PumpUntil([&] { return !first.appActivation.empty() && !second.appActivation.empty(); }));
    test_support::RoundTripToDisplay();  // a second notice would have come by now
    EXPECT_EQ(first.appActivation, std::vector<WPARAM>{TRUE});
    EXPECT_EQ(second.appActivation, std::vector<WPARAM>{TRUE});

    second.ShowWindow(SW_SHOWNA);
    for (int i = 0; i < 20 && second.clicks.empty(); ++i) {
        PumpFor(100);
        if (i % 5 == 0) test_support::RunQuiet("xdotool mousemove 330 60 click 1");
    }
    ASSERT_FALSE(second.clicks.empty()) << "the click never reached the second window";
    EXPECT_EQ(GetActiveWindow(), second.m_hWnd);
    EXPECT_EQ(second.appActivation, std::vector<WPARAM>{TRUE});

    first.DestroyWindow();
    second.ShowWindow(SW_HIDE);  // nothing left to activate
    ASSERT_TRUE(PumpUntil([&] { return second.appActivation.size() > 1; }));
    test_support::RoundTripToDisplay();
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(second.appActivation, (std::vector<WPARAM>{TRUE, FALSE}));
    second.DestroyWindow();
    test_support::RoundTripToDisplay();
}

// A pane that notes each key that comes down with whether Alt was held then.
class KeyPane : public ClickPane {
  public:
    std::vector<std::pair<UINT, bool>> keys;  // key, Alt held

  protected:
    afx_msg void OnKeyDown(UINT key, UINT, UINT) { keys.emplace_back(key, GetKeyState(VK_MENU) < 0); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(KeyPane, ClickPane)
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

// Alt held on the keyboard is Alt to the program (its menu shortcuts), and an Alt whose release went to
// another program does not stay down.
TEST(GtkBackend, AltIsHeldWhileTheKeyboardHoldsIt) {
    if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool"))
        VISTRELLE_FAIL_MISSING("needs a display and xdotool");
    ASSERT_TRUE(platform::ui::StartDisplayBackend());
    KeyPane pane;
    ASSERT_TRUE(pane.CreateEx(0, nullptr, "Vistrelle keys", WS_POPUP | WS_VISIBLE, 40, 30, 160, 100, nullptr,
                              nullptr));
    for (int i = 0; i < 20 && pane.clicks.empty(); ++i) {
        PumpFor(100);
        if (i % 5 == 0) test_support::RunQuiet("xdotool mousemove 80 60 click 1");
    }
    ASSERT_FALSE(pane.clicks.empty()) << "the click never reached the window";
    pane.SetFocus();
    const auto tDown = [&](bool alt) {
        return std::find(pane.keys.begin(), pane.keys.end(), std::pair<UINT, bool>{'T', alt}) !=
               pane.keys.end();
    };
    // Alt goes up only once the key has arrived, as a hand lets go of it.
    ASSERT_EQ(std::system("xdotool keydown alt key t"), 0);
    const bool arrived = PumpUntil([&] { return tDown(true) || tDown(false); });
    ASSERT_EQ(std::system("xdotool keyup alt"), 0);
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(tDown(true));

    pane.keys.clear();
    platform::ui::headless::PressKey(VK_MENU);  // its release went elsewhere
    ASSERT_EQ(std::system("xdotool key t"), 0);
    ASSERT_TRUE(PumpUntil([&] { return tDown(true) || tDown(false); }));
    EXPECT_TRUE(tDown(false));
    pane.DestroyWindow();
    test_support::RoundTripToDisplay();
}

}  // namespace

#if __has_include(<gtk/gtk.h>)
#include <gtk/gtk.h>

#include <vector>

#include "platform/base/MessageBox.h"

namespace {

// What a message box on the display showed, read inside its own loop before "No" is pressed on it.
struct ShownBox {
    std::string title;
    std::string text;
    std::vector<std::string> buttons;
    int defaultButton = 0;
};

gboolean PressNoOnTheBox(gpointer data) {
    auto* shown = static_cast<ShownBox*>(data);
    GList* windows = gtk_window_list_toplevels();
    GtkDialog* box = nullptr;
    for (GList* item = windows; item; item = item->next)
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            box = GTK_DIALOG(item->data);
    g_list_free(windows);
    if (!box) return G_SOURCE_CONTINUE;
    shown->title = gtk_window_get_title(GTK_WINDOW(box));
    gchar* text = nullptr;
    g_object_get(box, "text", &text, nullptr);
    shown->text = text ? text : "";
    g_free(text);
    for (int id : {IDOK, IDCANCEL, IDYES, IDNO})
        if (GtkWidget* button = gtk_dialog_get_widget_for_response(box, id)) {
            shown->buttons.push_back(gtk_button_get_label(GTK_BUTTON(button)));
            if (gtk_widget_has_default(button)) shown->defaultButton = id;
        }
    gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(box, IDNO)));
    return G_SOURCE_REMOVE;
}

// A question of the program is asked on the display and answered by the button the user presses, not by
// the box's default; its text is shown as it stands.
TEST(GtkBackend, MessageBoxesAskOnTheDisplayAndAnswerWithThePressedButton) {
    if (!test_support::HaveDisplay()) VISTRELLE_FAIL_MISSING("needs a display");
    ASSERT_TRUE(platform::ui::StartDisplayBackend());
    platform::ui::ShowMessageBoxesOnDisplay();
    ShownBox shown;
    g_timeout_add(20, &PressNoOnTheBox, &shown);
    EXPECT_EQ(MessageBoxA(nullptr, "Replace \"100% %s.jpg\"?", "Vistrelle", MB_YESNO | MB_ICONWARNING), IDNO);
    EXPECT_EQ(shown.title, "Vistrelle");
    EXPECT_EQ(shown.text, "Replace \"100% %s.jpg\"?");
    EXPECT_EQ(shown.buttons, (std::vector<std::string>{"_Yes", "_No"}));
    EXPECT_EQ(shown.defaultButton, IDYES);
    // Answers scripted for tests of the callers are still taken without a box.
    platform::ScriptMessageBoxAnswers({IDCANCEL});
    EXPECT_EQ(MessageBoxA(nullptr, "Stop?", "Vistrelle", MB_OKCANCEL), IDCANCEL);
    // Another thread never touches the toolkit: it keeps the console box.
    std::thread([] { EXPECT_EQ(MessageBoxA(nullptr, "Done.", "Vistrelle", MB_OK), IDOK); }).join();
    platform::SetMessageBoxHandler({});
}

gboolean CloseTheBoxesOnceShown(gpointer closed) {
    GList* windows = gtk_window_list_toplevels();
    bool shown = false;
    for (GList* item = windows; item; item = item->next)
        shown =
            shown || (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)));
    g_list_free(windows);
    if (!shown) return G_SOURCE_CONTINUE;
    *static_cast<int*>(closed) = platform::ui::CloseMessageBoxesOnDisplay();
    return G_SOURCE_REMOVE;
}

// The program closes the boxes on the display before it exits: each box's caller gets the answer of a
// closed window.
TEST(GtkBackend, ClosedMessageBoxesAnswerAsIfTheirWindowWereClosed) {
    if (!test_support::HaveDisplay()) VISTRELLE_FAIL_MISSING("needs a display");
    ASSERT_TRUE(platform::ui::StartDisplayBackend());
    platform::ui::ShowMessageBoxesOnDisplay();
    const struct {
        UINT type;
        int answer;
    } cases[] = {{MB_YESNO, IDNO}, {MB_OKCANCEL, IDCANCEL}, {MB_OK, IDOK}, {MB_YESNOCANCEL, IDCANCEL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        int closed = -1;
        g_timeout_add(20, &CloseTheBoxesOnceShown, &closed);
        EXPECT_EQ(MessageBoxA(nullptr, "Import?", "Vistrelle", c.type), c.answer);
        EXPECT_EQ(closed, 1);
    }
    EXPECT_EQ(platform::ui::CloseMessageBoxesOnDisplay(), 0) << "no box left open";
    platform::SetMessageBoxHandler({});
}
}  // namespace
#endif
