// Cold start of the program as a user sees it, on the display (run it under Xvfb): from before the process is
// made until the first frame of the grid with every shown thumbnail is on the display, with the sample
// library and with a library of 100,000 photos; beside gThumb opening a folder of the same 100,000 photos.
// The floor is a process of the same window layer that shows one empty window of the frame's size. The
// program writes its milestones to VISTRELLE_STARTUP_REPORT (CLOCK_MONOTONIC, and its processor time); each
// start's milestones are reported as counters (median ms after the process was made), which says where the
// seconds go. gThumb has no milestones: it and, beside it, the program are also timed by what the screen
// shows (ScreenCoverage). The photos and the library are made once into the temporary folder and kept for
// later runs.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/LatencySamples.h"
#include "bench/StartupLibrary.h"
#include "platform/ui/Afx.h"
#include "platform/ui/Backend.h"
#include "tests/support/SpawnWithEnv.h"

// Last: Xlib defines macros (None, Status, ...) that would rename the product headers' names.
#include "bench/ScreenCoverage.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// A home for the program: settings with the window's size, the drive table's C, the runtime folder.
struct ProgramHome {
    explicit ProgramHome(const std::string& name)
        : root(fs::temp_directory_path() / ("vistrelle-bench-" + name)) {
        fs::create_directories(root / "home");
        fs::create_directories(root / "run");
        fs::permissions(root / "run", fs::perms::owner_all);
        fs::create_directories(root / "config/Vistrelle");
        std::ofstream(root / "config/Vistrelle/Main.ini")
            << "[UIConfig]\nMainWndMax=0\nMainWndWidth=" << kWidth << "\nMainWndHeight=" << kHeight << "\n";
    }
    fs::path Library() const { return root / "home/Vistrelle.dirs/.lib"; }
    std::map<std::string, std::string> Environment(const std::string& report) const {
        return {{"VISTRELLE_HOME", root.string()},
                {"VISTRELLE_DRIVES", "C=" + (root / "home").string()},
                {"XDG_RUNTIME_DIR", (root / "run").string()},
                {"VISTRELLE_STARTUP_REPORT", report}};
    }
    fs::path root;
};

constexpr int kLargeLibrary = 100'000;
constexpr const char* kLastMilestone = "grid-painted";

// The milestones of one start: name and nanoseconds after the process was made.
using Milestones = std::vector<std::pair<std::string, long long>>;

// The report's lines "<monotonic ns> <name> [<processor ns>]"; the processor time of the process at the last
// one goes to *processor.
Milestones ReadMilestones(const fs::path& report, long long started, long long* processor) {
    Milestones milestones;
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        long long at = 0, used = 0;
        std::string name;
        if (!(fields >> at >> name)) break;
        if (fields >> used) *processor = used;
        milestones.emplace_back(name, at - started);
    }
    return milestones;
}

// Starts argv with the extra environment and waits for `last` in its report (or, without a report, for the
// screen to settle); then also for the screen when `watchScreen`. Ends the process.
struct StartResult {
    double seconds = -1;        // to the milestone `last`
    double seen = -1;           // to the settled marker pixels on the screen
    long long processorNs = 0;  // the processor time of the process at `last`
    Milestones milestones;
};

StartResult TimedStart(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                       const std::string& last, bool watchScreen) {
    StartResult result;
    const auto report = env.find("VISTRELLE_STARTUP_REPORT");
    if (report != env.end()) fs::remove(report->second);
    bench_startup::ScreenCoverage screen;
    const auto startedAt = bench_startup::ScreenCoverage::Clock::now();
    const long long started = MonotonicNs();
    const pid_t pid = test_support::SpawnWithEnv(argv, env);
    if (pid < 0) return result;
    if (report != env.end()) {
        for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             std::chrono::steady_clock::now() < deadline;) {
            result.milestones = ReadMilestones(report->second, started, &result.processorNs);
            if (!result.milestones.empty() && result.milestones.back().first == last) {
                result.seconds = static_cast<double>(result.milestones.back().second) / 1e9;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    if (watchScreen && screen.Valid()) {
        result.seen = screen.SecondsToSettledMarkers(startedAt, std::chrono::milliseconds(1500),
                                                     std::chrono::seconds(60));
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return result;
}

// The built program, or another build of it named by VISTRELLE_BENCH_PROGRAM (to compare two builds).
const std::string kProgram = std::getenv("VISTRELLE_BENCH_PROGRAM")
                                 ? std::getenv("VISTRELLE_BENCH_PROGRAM")
                                 : std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/vistrelle";

bool HasDisplay(benchmark::State& state) {
    if (std::getenv("DISPLAY")) return true;
    state.SkipWithError("needs a display: run under xvfb-run");
    return false;
}

// Times starts to `last`, reporting each milestone's median as a counter, and the screen's view when asked.
void RunStarts(benchmark::State& state, const std::vector<std::string>& argv, const ProgramHome& home,
               const std::string& last, bool watchScreen) {
    if (!HasDisplay(state)) return;
    bench::LatencySamples samples, seen, processor;
    std::map<std::string, bench::LatencySamples> milestones;
    const std::string report = (home.root / "first-frame").string();
    for (auto _ : state) {
        const StartResult start = TimedStart(argv, home.Environment(report), last, watchScreen);
        if (start.seconds < 0) {
            state.SkipWithError(("the program reported no " + last).c_str());
            return;
        }
        state.SetIterationTime(start.seconds);
        samples.Add(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(start.seconds)));
        if (start.seen >= 0)
            seen.Add(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(start.seen)));
        processor.Add(std::chrono::nanoseconds(start.processorNs));
        for (const auto& [name, ns] : start.milestones)
            milestones[name].Add(std::chrono::nanoseconds(ns));
    }
    samples.Report(state, "ms");
    if (watchScreen) state.counters["seen_median_ms"] = 1e3 * seen.Percentile(0.5);
    // Processor time of the whole process from main() to the last milestone: the work, without the waiting.
    state.counters["cpu_median_ms"] = 1e3 * processor.Percentile(0.5);
    for (auto& [name, times] : milestones)
        state.counters["at_" + name + "_ms"] = 1e3 * times.Percentile(0.5);
}

void BM_FirstWindowFloor(benchmark::State& state) {
    static const ProgramHome home("floor");
    RunStarts(state, {"/proc/self/exe", "--first-window-child"}, home, "frame-presented", false);
}

void BM_ColdStartSampleLibrary(benchmark::State& state) {
    static const ProgramHome home("sample");
    RunStarts(state, {kProgram}, home, kLastMilestone, false);
}

fs::path LargeFolder() {
    return fs::temp_directory_path() / "vistrelle-bench-100k-photos";
}

const bench_startup::PictureSet& Pictures() {
    static const bench_startup::PictureSet set(LargeFolder() / "pictures");
    return set;
}

void BM_ColdStart100kMedia(benchmark::State& state) {
    static const ProgramHome home = [] {
        ProgramHome made("100k-thumbs");
        bench_startup::MakePhotoFolder(LargeFolder() / "photos", Pictures(), kLargeLibrary);
        if (!fs::exists(made.Library() / "mmdb"))
            bench_startup::MakeLibrary(made.Library(), LargeFolder() / "photos", Pictures(), kLargeLibrary);
        return made;
    }();
    RunStarts(state, {kProgram}, home, kLastMilestone, true);
}

// gThumb in a home of its own (settings and thumbnail cache kept between its starts, as a user's are) over
// the folder of the same photos, timed by the screen alone.
void BM_GThumbOpen100kFolder(benchmark::State& state) {
    if (!HasDisplay(state)) return;
    bench_startup::MakePhotoFolder(LargeFolder() / "photos", Pictures(), kLargeLibrary);
    const fs::path home = fs::temp_directory_path() / "vistrelle-bench-gthumb-home";
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    const std::map<std::string, std::string> env{{"HOME", home.string()},
                                                 {"XDG_CONFIG_HOME", (home / "config").string()},
                                                 {"XDG_CACHE_HOME", (home / "cache").string()},
                                                 {"XDG_DATA_HOME", (home / "data").string()},
                                                 {"XDG_RUNTIME_DIR", (home / "run").string()}};
    const std::vector<std::string> argv{"/usr/bin/gthumb", (LargeFolder() / "photos").string()};
    bench::LatencySamples samples;
    for (auto _ : state) {
        const StartResult start = TimedStart(argv, env, "", true);
        if (start.seen < 0) {
            state.SkipWithError("gThumb showed no thumbnails");
            return;
        }
        state.SetIterationTime(start.seen);
        samples.Add(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(start.seen)));
    }
    samples.Report(state, "ms");
}

BENCHMARK(BM_FirstWindowFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ColdStartSampleLibrary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ColdStart100kMedia)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_GThumbOpen100kFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The floor's process: one empty window of the frame's size shown through the same window layer.
class PlainWindow : public CFrameWnd {
  protected:
    afx_msg void OnPaint() {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, RGB(230, 230, 230));
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(PlainWindow, CFrameWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

int FirstWindowChild() {
    if (!platform::ui::StartDisplayBackend()) return 1;
    auto* window = new PlainWindow;
    if (!window->Create(nullptr, "floor", WS_POPUP | WS_VISIBLE,
                        CRect(100, 100, 100 + kWidth, 100 + kHeight)))
        return 1;
    window->UpdateWindow();
    platform::ui::FlushDisplay();
    std::ofstream(std::getenv("VISTRELLE_STARTUP_REPORT")) << MonotonicNs() << " frame-presented\n";
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--first-window-child") == 0) {
        // Ended by SIGTERM from the benchmark.
        return FirstWindowChild();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
