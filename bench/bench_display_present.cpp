// Presenting a full 1920 x 1080 picture into a window of the headless screen through the display: a memory
// block, an RGB surface at its own size and stretched from 1280 x 720 through the scratch surface, and a
// YUY2 video surface converted by the program's kernels. A plain copy of the same bytes is the floor. Each
// reports the median, p90 and p99 of its iterations.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/LatencySamples.h"
#include "media/display/DDrawDisplay.h"
#include "media/image/PixelOps.h"
#include "platform/ui/Headless.h"
#include "platform/ui/WinUser.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

using bench::TimeEach;

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

struct Screen {
    HWND window = nullptr;
    std::unique_ptr<CDDrawDisplay> display;

    Screen() {
        platform::ui::headless::SetScreenSize(kWidth, kHeight);
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "BenchPresent";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "BenchPresent", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                 nullptr, nullptr, nullptr);
        display = std::make_unique<CDDrawDisplay>(window);
    }
    static Screen& Get() {
        static Screen screen;
        return screen;
    }
};

void BM_PlainCopy(benchmark::State& state) {
    std::vector<uint8_t> from(size_t(kWidth) * kHeight * 4, 0x40), to(from.size());
    TimeEach(state, [&] {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    });
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

void BM_PresentMemoryBlock(benchmark::State& state) {
    auto& screen = Screen::Get();
    CDIB block(32, kWidth, kHeight, false);
    FillBlockRect(0, 0, kWidth, kHeight, 0x336699, &block);
    TimeEach(state, [&] { screen.display->Present(&block, 0, 0, 0, 0); });
}
BENCHMARK(BM_PresentMemoryBlock)->Unit(benchmark::kMillisecond);

void BM_PresentSurface(benchmark::State& state) {
    auto& screen = Screen::Get();
    auto surface = screen.display->CreateSurface(0, kWidth, kHeight, false, kBlockDibSurface);
    FillBlockRect(0, 0, kWidth, kHeight, 0x336699, surface.get());
    TimeEach(state, [&] { screen.display->Present(surface.get(), 0, 0, kWidth, kHeight); });
}
BENCHMARK(BM_PresentSurface)->Unit(benchmark::kMillisecond);

void BM_PresentStretchedSurface(benchmark::State& state) {
    auto& screen = Screen::Get();
    auto surface = screen.display->CreateSurface(0, 1280, 720, false, kBlockDibSurface);
    FillBlockRect(0, 0, 1280, 720, 0x336699, surface.get());
    TimeEach(state, [&] { screen.display->Present(surface.get(), 0, 0, kWidth, kHeight); });
}
BENCHMARK(BM_PresentStretchedSurface)->Unit(benchmark::kMillisecond);

void BM_PresentYuy2Surface(benchmark::State& state) {
    auto& screen = Screen::Get();
    auto video = screen.display->CreateSurface(16, kWidth, kHeight, false, kBlockYuy2Offscreen);
    {
        BlockLock lock(video.get());
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth * 2; ++x)
                lock.pixels()[y * video->stride + x] = uint8_t(x & 1 ? 128 : y);
    }
    TimeEach(state, [&] { screen.display->Present(video.get(), 0, 0, kWidth, kHeight); });
}
BENCHMARK(BM_PresentYuy2Surface)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
