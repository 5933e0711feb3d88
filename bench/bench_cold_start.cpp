// Cold start of the program to the first presented frame of its main window, on the display (run it under
// Xvfb): with the sample library and with a library of 100,000 media (made once by the library benchmark's
// generator). The floor is a process of the same window layer that shows one empty window of the same size.
// Each start is timed from before the process is made until the program reports that the display shows the
// frame (VISTRELLE_STARTUP_REPORT, CLOCK_MONOTONIC).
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
#include <string>
#include <thread>
#include <vector>

#include "bench/LatencySamples.h"
#include "bench/LibraryGenerator.h"
#include "platform/ui/Afx.h"
#include "platform/ui/Backend.h"
#include "tests/support/SpawnWithEnv.h"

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

// Starts argv with the extra environment, waits for its report, ends it; the time from before the start to
// the reported moment, or a negative value when no report came.
double TimedStart(const std::vector<std::string>& argv, std::map<std::string, std::string> env) {
    const std::string report = env["VISTRELLE_STARTUP_REPORT"];
    fs::remove(report);
    const long long started = MonotonicNs();
    const pid_t pid = test_support::SpawnWithEnv(argv, env);
    if (pid < 0) return -1.0;
    long long shown = -1;
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         shown < 0 && std::chrono::steady_clock::now() < deadline;) {
        std::ifstream in(report);
        if (!(in >> shown)) {
            shown = -1;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return shown < 0 ? -1.0 : static_cast<double>(shown - started) / 1e9;
}

const std::string kProgram = std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/vistrelle";

void RunStarts(benchmark::State& state, const std::vector<std::string>& argv, const ProgramHome& home) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs a display: run under xvfb-run");
        return;
    }
    bench::LatencySamples samples;
    const std::string report = (home.root / "first-frame").string();
    for (auto _ : state) {
        const double seconds = TimedStart(argv, home.Environment(report));
        if (seconds < 0) {
            state.SkipWithError("the program reported no first frame");
            return;
        }
        state.SetIterationTime(seconds);
        samples.Add(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds)));
    }
    samples.Report(state, "ms");
}

void BM_FirstWindowFloor(benchmark::State& state) {
    static const ProgramHome home("floor");
    RunStarts(state, {"/proc/self/exe", "--first-window-child"}, home);
}

void BM_ColdStartSampleLibrary(benchmark::State& state) {
    static const ProgramHome home = [] {
        ProgramHome made("sample");
        return made;
    }();
    RunStarts(state, {kProgram}, home);
}

void BM_ColdStart100kMedia(benchmark::State& state) {
    static const ProgramHome home = [] {
        ProgramHome made("100k");
        if (!fs::exists(made.Library() / "mmdb")) {
            fs::create_directories(made.Library());
            MediaDb db;
            if (!db.Open(made.Library().c_str())) std::abort();
            bench_library::InsertLibrary(db, 100'000, 600, 200);
        }
        return made;
    }();
    RunStarts(state, {kProgram}, home);
}

BENCHMARK(BM_FirstWindowFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ColdStartSampleLibrary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ColdStart100kMedia)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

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
    std::ofstream(std::getenv("VISTRELLE_STARTUP_REPORT")) << MonotonicNs() << "\n";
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
