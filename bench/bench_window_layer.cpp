// The window layer's two costs that users feel: how long a full 1920 x 1080 repaint takes to reach the
// screen through the GTK backend (invalidate, WM_PAINT fills the window's DC, FlushDisplay returns once GTK
// drew the frame and the X server has the pixels), and a SendMessage round trip to a window of another
// thread. Each stands beside its floor, measured in the same run: an empty present (one unchanged pixel
// through the same path) and a bare X round trip for the repaint, a condition-variable ping-pong between
// two threads for the send. Every benchmark reports the median, p90 and p99 of its iterations.
//
// The repaint benchmarks need a display of at least 1920 x 1080:
//   xvfb-run -a -s "-screen 0 1920x1080x24" ./bench_window_layer
// Without one they are skipped; the message benchmarks run anywhere.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "bench/LatencySamples.h"
#include "platform/base/Sync.h"
#include "platform/ui/Backend.h"
#include "platform/ui/WinGdi.h"
#include "platform/ui/WinUser.h"

#if __has_include(<gtk/gtk.h>)
#include <gtk/gtk.h>
#define VISTRELLE_BENCH_GTK 1
#endif

namespace {

using Clock = std::chrono::steady_clock;
using bench::LatencySamples;

constexpr UINT kBatchDone = WM_APP + 2;
constexpr UINT kEcho = WM_USER + 7;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Handles messages for about `ms` milliseconds.
void PumpFor(int ms) {
    const UINT_PTR timer = SetTimer(nullptr, 0, static_cast<UINT>(ms), nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == timer) break;
        DispatchMessageA(&msg);
    }
    KillTimer(nullptr, timer);
}

// ---- full repaint presented ------------------------------------------------------------------------------

#ifdef VISTRELLE_BENCH_GTK

constexpr int kWidth = 1920, kHeight = 1080;
// The idle before each timed frame of the repaint latency and of its floor: longer than GTK's frame clock
// period, so neither waits for the next frame tick and the floor stays below what it floors.
constexpr int kIdleBeforeFrameMs = 20;

COLORREF g_fill = RGB(0, 0, 0);
// With a picture, WM_PAINT copies it in with SetDIBitsToDevice (its first and last pixels set to the fill
// colour so the repaint can be recognised on screen); without, it fills the DC with a solid brush.
std::vector<std::uint32_t>* g_picture = nullptr;
// Moments of the latest repaint: WM_PAINT started and handled.
Clock::time_point g_paintStart, g_paintEnd;

LRESULT RepaintProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            g_paintStart = Clock::now();
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            if (g_picture) {
                BITMAPINFO info{};
                info.bmiHeader.biSize = sizeof info.bmiHeader;
                info.bmiHeader.biWidth = kWidth;
                info.bmiHeader.biHeight = -kHeight;  // top-down
                info.bmiHeader.biPlanes = 1;
                info.bmiHeader.biBitCount = 32;
                info.bmiHeader.biCompression = BI_RGB;
                SetDIBitsToDevice(dc, 0, 0, kWidth, kHeight, 0, 0, 0, kHeight, g_picture->data(), &info,
                                  DIB_RGB_COLORS);
            } else {
                RECT all{0, 0, kWidth, kHeight};
                HBRUSH brush = CreateSolidBrush(g_fill);
                FillRect(dc, &all, brush);
                DeleteObject(brush);
            }
            EndPaint(hwnd, &ps);
            g_paintEnd = Clock::now();
            return 0;
        }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The colour the X server shows at a point of the screen (one round trip that reads its pixels).
COLORREF ScreenPixel(int x, int y) {
    GdkPixbuf* pixel = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
    if (!pixel) return CLR_INVALID;
    const guchar* p = gdk_pixbuf_get_pixels(pixel);
    const COLORREF c = RGB(p[0], p[1], p[2]);
    g_object_unref(pixel);
    return c;
}

COLORREF NextColour(int i) {
    return RGB(i * 37 & 0xFF, i * 101 & 0xFF, 0x80 | (i & 0x7F));
}

// One full-screen window shown by the GTK backend.
struct ShownWindow {
    HWND hwnd = nullptr;
    bool ready = false;
    const char* problem = nullptr;

    ShownWindow() {
        if (!std::getenv("DISPLAY") || !platform::ui::StartDisplayBackend()) {
            problem = "needs a display: run under xvfb-run -a -s \"-screen 0 1920x1080x24\"";
            return;
        }
        // The backend gives the layer the size of the display's primary monitor.
        if (GetSystemMetrics(SM_CXSCREEN) < kWidth || GetSystemMetrics(SM_CYSCREEN) < kHeight) {
            problem = "the screen is smaller than 1920 x 1080";
            return;
        }
        WNDCLASSA wc{};
        wc.lpfnWndProc = RepaintProc;
        wc.lpszClassName = "BenchRepaint";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, "BenchRepaint", "Vistrelle bench", WS_POPUP | WS_VISIBLE, 0, 0, kWidth,
                               kHeight, nullptr, nullptr, nullptr, nullptr);
        // Wait (bounded) until the display shows a first repaint.
        for (int i = 0; i < 20 && !ready; ++i) {
            PumpFor(50);
            ready = RepaintAndWait(NextColour(i)).has_value();
        }
        if (!ready) problem = "the window never appeared";
    }

    static ShownWindow& Get() {
        static ShownWindow shown;
        return shown;
    }

    // Repaints everything in a new colour and returns the moment the X server had it (FlushDisplay
    // returned). Reading the window's last pixel back from the screen (not timed) confirms it was this
    // repaint.
    std::optional<Clock::time_point> RepaintAndWait(COLORREF colour) {
        g_fill = colour;
        if (g_picture) {
            // 0x00RRGGBB in memory order B,G,R,X.
            const std::uint32_t pixel =
                (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
            g_picture->front() = pixel;
            g_picture->back() = pixel;
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        UpdateWindow(hwnd);
        if (!platform::ui::FlushDisplay()) return std::nullopt;
        const auto shown = Clock::now();
        if (ScreenPixel(kWidth - 1, kHeight - 1) != colour) return std::nullopt;
        return shown;
    }
};

// The latency of one repaint on an idle display: the time from InvalidateRect until the X server shows
// every pixel. Between iterations the UI thread idles long enough that GTK's frame pacing does not delay
// the next frame. The counters split it: WM_PAINT filling the DC, and FlushDisplay (GTK's frame drawing
// the pixels into the X window and the X server finishing them).
void BM_FullRepaintPresented(benchmark::State& state) {
    ShownWindow& shown = ShownWindow::Get();
    if (!shown.ready) {
        state.SkipWithError(shown.problem);
        return;
    }
    // A picture: a gradient the size of the window.
    std::vector<std::uint32_t> picture;
    if (state.range(0) == 1) {
        picture.resize(static_cast<size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                picture[static_cast<size_t>(y) * kWidth + x] = ((x & 0xFF) << 16) | ((y & 0xFF) << 8) | 0x40;
    }
    g_picture = picture.empty() ? nullptr : &picture;
    int i = 0;
    LatencySamples total, paint, present;
    for (auto _ : state) {
        PumpFor(kIdleBeforeFrameMs);
        const auto start = Clock::now();
        const auto end = shown.RepaintAndWait(NextColour(++i));
        if (!end) {
            state.SkipWithError("the repaint never reached the screen");
            return;
        }
        state.SetIterationTime(Seconds(*end - start));
        total.Add(*end - start);
        paint.Add(g_paintEnd - g_paintStart);
        present.Add(*end - g_paintEnd);
    }
    g_picture = nullptr;
    total.Report(state, "ms");
    // The split, as medians: WM_PAINT filling the DC, and FlushDisplay.
    state.counters["wm_paint_median_ms"] = 1e3 * paint.Percentile(0.5);
    state.counters["present_median_ms"] = 1e3 * present.Percentile(0.5);
}
BENCHMARK(BM_FullRepaintPresented)
    ->ArgName("picture")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

// Repaints back to back: the frame rate a continuously animating full-screen window gets (GTK's frame
// clock never runs faster than the display's refresh).
void BM_FullRepaintBackToBack(benchmark::State& state) {
    ShownWindow& shown = ShownWindow::Get();
    if (!shown.ready) {
        state.SkipWithError(shown.problem);
        return;
    }
    int i = 1000;
    LatencySamples samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!shown.RepaintAndWait(NextColour(++i))) {
            state.SkipWithError("the repaint never reached the screen");
            return;
        }
        samples.Add(Clock::now() - start);
    }
    samples.Report(state, "ms");
}
BENCHMARK(BM_FullRepaintBackToBack)->Unit(benchmark::kMillisecond)->Iterations(60);

// The floor of the present path: one pixel drawn again in the colour it already has on a window DC, then
// FlushDisplay (GTK draws a 1 x 1 area of the window and the X server confirms it).
void BM_EmptyPresent(benchmark::State& state) {
    ShownWindow& shown = ShownWindow::Get();
    if (!shown.ready) {
        state.SkipWithError(shown.problem);
        return;
    }
    HDC dc = GetDC(shown.hwnd);
    const COLORREF same = GetPixel(dc, 0, 0);
    LatencySamples samples;
    for (auto _ : state) {
        PumpFor(kIdleBeforeFrameMs);
        const auto start = Clock::now();
        SetPixel(dc, 0, 0, same);
        if (!platform::ui::FlushDisplay()) {
            state.SkipWithError("the frame never came");
            break;
        }
        const auto took = Clock::now() - start;
        state.SetIterationTime(Seconds(took));
        samples.Add(took);
    }
    ReleaseDC(shown.hwnd, dc);
    samples.Report(state, "ms");
}
BENCHMARK(BM_EmptyPresent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// Below that: one round trip to the X server, nothing drawn.
void BM_XRoundTrip(benchmark::State& state) {
    ShownWindow& shown = ShownWindow::Get();
    if (!shown.ready) {
        state.SkipWithError(shown.problem);
        return;
    }
    GdkDisplay* display = gdk_display_get_default();
    LatencySamples samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        gdk_display_sync(display);
        samples.Add(Clock::now() - start);
    }
    samples.Report(state, "ms");
}
BENCHMARK(BM_XRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(500);

#endif  // VISTRELLE_BENCH_GTK

// ---- SendMessage round trips ----------------------------------------------------------------------------

LRESULT EchoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kEcho) return static_cast<LRESULT>(wParam + 1);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND MakeEchoWindow() {
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = EchoProc;
        wc.lpszClassName = "BenchEcho";
        return RegisterClassA(&wc) != 0;
    }();
    (void)registered;
    return CreateWindowExA(0, "BenchEcho", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// Timed in batches of 64 sends (a single send is too short to time alone); the figures are per send.
void BM_SendMessageSameThread(benchmark::State& state) {
    constexpr int kBatch = 64;
    HWND hwnd = MakeEchoWindow();
    WPARAM i = 0;
    LatencySamples samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int k = 0; k < kBatch; ++k)
            benchmark::DoNotOptimize(SendMessageA(hwnd, kEcho, ++i, 0));
        const auto took = Clock::now() - start;
        state.SetIterationTime(Seconds(took) / kBatch);
        samples.Add(took, kBatch);
    }
    DestroyWindow(hwnd);
    samples.Report(state, "ns");
}
BENCHMARK(BM_SendMessageSameThread)->UseManualTime();

// The floor of a cross-thread send: two threads hand a turn back and forth through a mutex and a
// condition variable, as the sender and the receiver's queue do.
void BM_ConditionVariableRoundTrip(benchmark::State& state) {
    std::mutex mutex;
    std::condition_variable cv;
    int turn = 0;  // 1: the partner's move, 0: ours; -1: stop
    std::thread partner([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            cv.wait(lock, [&] { return turn != 0; });
            if (turn < 0) return;
            turn = 0;
            cv.notify_all();
        }
    });
    LatencySamples samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::unique_lock lock(mutex);
        turn = 1;
        cv.notify_all();
        cv.wait(lock, [&] { return turn == 0; });
        lock.unlock();
        samples.Add(Clock::now() - start);
    }
    {
        std::lock_guard lock(mutex);
        turn = -1;
    }
    cv.notify_all();
    partner.join();
    samples.Report(state, "us");
}
BENCHMARK(BM_ConditionVariableRoundTrip)->Unit(benchmark::kMicrosecond);

// The sender blocks until a window of a worker thread, waiting in GetMessage, has handled the message.
void BM_SendMessageCrossThread(benchmark::State& state) {
    std::atomic<HWND> window = nullptr;
    std::thread receiver([&] {
        HWND hwnd = MakeEchoWindow();
        window = hwnd;
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == WM_APP && !msg.hwnd) break;
            DispatchMessageA(&msg);
        }
        DestroyWindow(hwnd);
    });
    while (!window)
        std::this_thread::yield();
    const DWORD receiverThread = GetWindowThreadProcessId(window, nullptr);
    WPARAM i = 0;
    LatencySamples samples;
    for (auto _ : state) {
        ++i;
        const auto start = Clock::now();
        if (SendMessageA(window, kEcho, i, 0) != static_cast<LRESULT>(i + 1)) {
            state.SkipWithError("wrong answer");
            break;
        }
        samples.Add(Clock::now() - start);
    }
    PostThreadMessageA(receiverThread, WM_APP, 0, 0);
    receiver.join();
    samples.Report(state, "us");
}
BENCHMARK(BM_SendMessageCrossThread)->Unit(benchmark::kMicrosecond);

#ifdef VISTRELLE_BENCH_GTK
// A worker sending to a window of the UI thread while that thread waits in the GTK main loop (the case of
// workers reporting to the program's windows). Each iteration is a batch; the time shown is per send.
void BM_SendMessageToDisplayThread(benchmark::State& state) {
    if (!ShownWindow::Get().ready) {
        state.SkipWithError(ShownWindow::Get().problem);
        return;
    }
    constexpr int kBatch = 1000;
    HWND hwnd = MakeEchoWindow();
    const DWORD uiThread = GetCurrentThreadId();
    LatencySamples samples;  // each send, timed by the sender; read once it has joined
    for (auto _ : state) {
        std::atomic<double> seconds = 0;
        std::atomic<bool> wrong = false;
        std::thread sender([&] {
            const auto start = Clock::now();
            for (WPARAM i = 0; i < kBatch; ++i) {
                const auto one = Clock::now();
                if (SendMessageA(hwnd, kEcho, i, 0) != static_cast<LRESULT>(i + 1)) wrong = true;
                samples.Add(Clock::now() - one);
            }
            seconds = Seconds(Clock::now() - start);
            PostThreadMessageA(uiThread, kBatchDone, 0, 0);
        });
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == kBatchDone && !msg.hwnd) break;
            DispatchMessageA(&msg);
        }
        sender.join();
        if (wrong) {
            state.SkipWithError("wrong answer");
            break;
        }
        state.SetIterationTime(seconds / kBatch);
    }
    DestroyWindow(hwnd);
    samples.Report(state, "us");
}
BENCHMARK(BM_SendMessageToDisplayThread)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);
#endif

}  // namespace

BENCHMARK_MAIN();
