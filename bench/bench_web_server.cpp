// The local web server under load beside nginx, in one run: 8 concurrent clients on loopback ask for the map
// page route, for "/thumb" (a marker's picture) and for "/getviewthumb" (the focused medium's), once with a
// new connection per request (HTTP/1.0) and once over persistent connections (HTTP/1.1 keep-alive); nginx
// serves the same bytes as static files. Both are driven by the same client, ours on its I/O threads and
// nginx with as many worker processes. Each case runs a warm-up round of each server, then rounds of both,
// the server that goes first alternating. A round of one server gives its requests/s, the p50 and p99
// latency of its requests, and its CPU time and context switches per request (its threads' or workers': a
// busy machine disturbs them less than the rates); the summary shows each one's median and p90 over the
// rounds and the median and spread of the per-round ratio ours / nginx. A thumbnail is read on the UI thread
// and encoded once; as long as the UI side reports no change the server answers repeated requests with the
// reply it kept, on its I/O threads; the figures are of those repeated requests (the map pages ask for the
// same markers again and again).
// Aim: requests/s at least 1.0x nginx's and p99 at most 2x nginx's, in every case.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LatencySamples.h"
#include "TempFolder.h"
#include "bench_statistics.h"
#include "browse/web/WebRoutes.h"
#include "browse/web/WebServer.h"
#include "media/image/ImgBlock.h"
#include "platform/base/Resources.h"
#include "platform/ui/Afx.h"
#include "platform/ui/WinUser.h"

namespace {

constexpr int kClients = 8;

std::unique_ptr<CImgBlock> PatternBlock(int width, int height) {
    auto block = std::make_unique<CDIB>(32, width, height, false);
    uint8_t* pixels = nullptr;
    if (block->Lock(&pixels) == 0) {
        for (int i = 0; i < block->stride * height; ++i)
            pixels[i] = static_cast<uint8_t>(i * 7);
        block->Unlock();
    }
    return block;
}
std::unique_ptr<CImgBlock> MarkerBlock() {
    return PatternBlock(32, 32);
}
std::unique_ptr<CImgBlock> ViewBlock() {
    return PatternBlock(220, 150);
}

// The program's side: a UI thread that starts the server and runs its message loop until WM_QUIT.
class OurServer {
  public:
    OurServer() {
        ui = std::thread([this] {
            module = LoadLibraryA(VISTRELLE_SOURCE_DIR "/resources/lang/en");
            AfxSetResourceHandle(module);
            server.SetPreferredPort(0);
            server.SetThumbnailSource(
                {[] { return ViewBlock(); }, [](std::int64_t) { return MarkerBlock(); }});
            server.Start();
            {
                std::lock_guard guard(lock);
                uiThread = GetCurrentThreadId();
                started = true;
            }
            changed.notify_all();
            MSG msg;
            while (GetMessageA(&msg, nullptr, 0, 0) > 0)
                DispatchMessageA(&msg);
            server.Stop();
        });
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return started; });
    }
    ~OurServer() {
        PostThreadMessageA(uiThread, WM_QUIT, 0, 0);
        ui.join();
    }
    std::string Target(const std::string& route) const { return "/" + server.Secret() + route; }
    std::string Host() const { return server.HostName(); }
    unsigned short Port() const { return server.Port(); }
    std::string PageBytes() { return std::string(server.GetPage(CWebServer::kViewPage)); }

  private:
    CWebServer server;
    HMODULE module = nullptr;
    std::thread ui;
    std::mutex lock;
    std::condition_variable changed;
    bool started = false;
    DWORD uiThread = 0;
};

std::vector<std::string> Words(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> words;
    for (std::string word; file >> word;)
        words.push_back(word);
    return words;
}

// What a server's tasks (our threads, nginx's worker processes) have used so far.
struct Usage {
    double cpuSeconds = 0;
    double switches = 0;  // context switches, voluntary (waits) and not
};

// The usage of the tasks under the /proc folders given.
std::function<Usage()> UsageOf(std::vector<std::string> tasks) {
    return [tasks = std::move(tasks)] {
        Usage usage;
        for (const std::string& task : tasks) {
            const std::vector<std::string> sched = Words(task + "/schedstat");
            usage.cpuSeconds += sched.empty() ? 0 : std::stod(sched[0]) * 1e-9;
            const std::vector<std::string> status = Words(task + "/status");
            for (size_t i = 0; i + 1 < status.size(); ++i)
                if (status[i] == "voluntary_ctxt_switches:" || status[i] == "nonvoluntary_ctxt_switches:")
                    usage.switches += std::stod(status[i + 1]);
        }
        return usage;
    };
}

// Every thread of this process but the calling one: made before the clients, these are our server's (its UI
// thread and its I/O threads).
std::vector<std::string> OtherThreadsNow() {
    std::vector<std::string> tasks;
    const std::string self = std::to_string(gettid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        if (entry.path().filename() != self) tasks.push_back(entry.path().string());
    return tasks;
}

int Connect(unsigned short port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// nginx serving the same bytes from files, run as our own child process with the settings of a usual
// installation (sendfile, keep-alive for 65 s and its default of 1000 requests per connection).
class Nginx {
  public:
    // The files by their names below the root.
    explicit Nginx(const std::map<std::string, std::string>& files) {
        const std::string root = folder.Path() + "/root";
        std::filesystem::create_directories(root);
        for (const auto& [name, bytes] : files)
            std::ofstream(root + "/" + name, std::ios::binary) << bytes;
        port = FreePort();
        std::ofstream(folder.Path() + "/nginx.conf")
            << "worker_processes " << HttpListener::kIoThreads << ";\npid " << folder.Path()
            << "/nginx.pid;\nerror_log " << folder.Path()
            << "/error.log;\nevents { worker_connections 256; }\nhttp {\n access_log off;\n sendfile on;\n"
            << " tcp_nopush on;\n keepalive_timeout 65;\n"
            << " client_body_temp_path " << folder.Path() << ";\n proxy_temp_path " << folder.Path() << ";\n"
            << " fastcgi_temp_path " << folder.Path() << ";\n uwsgi_temp_path " << folder.Path() << ";\n"
            << " scgi_temp_path " << folder.Path() << ";\n"
            << " server { listen 127.0.0.1:" << port << "; root " << root << "; }\n}\n";
        child = fork();
        if (child == 0) {
            execlp("nginx", "nginx", "-p", folder.Path().c_str(), "-c",
                   (folder.Path() + "/nginx.conf").c_str(), "-g", "daemon off;", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200 && (!Reachable() || Workers().size() < HttpListener::kIoThreads); ++i)
            usleep(10000);
    }
    ~Nginx() {
        if (child > 0) {
            kill(child, SIGTERM);
            waitpid(child, nullptr, 0);
        }
    }
    unsigned short Port() const { return port; }
    std::function<Usage()> WorkersUsage() const {
        std::vector<std::string> tasks;
        for (const std::string& worker : Workers())
            tasks.push_back("/proc/" + worker);
        return UsageOf(std::move(tasks));
    }
    bool Reachable() const {
        const int fd = Connect(port);
        if (fd < 0) return false;
        close(fd);
        return true;
    }

  private:
    std::vector<std::string> Workers() const {
        const std::string master = std::to_string(child);
        return Words("/proc/" + master + "/task/" + master + "/children");
    }
    static unsigned short FreePort() {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        close(fd);
        return ntohs(address.sin_port);
    }
    bench::TempFolder folder{"nginx"};
    unsigned short port = 0;
    pid_t child = -1;
};

// One client's connection. Without keep-alive every exchange connects, sends and reads until the server
// closes; with it the connection stays for the next exchange (and is made again when the server ends it).
class Client {
  public:
    Client(unsigned short port, bool keepAlive) : port(port), keepAlive(keepAlive) {}
    ~Client() { Drop(); }

    // The size of the reply's content, 0 on failure (a reply shorter than its Content-Length among them).
    size_t Exchange(const std::string& request) {
        for (int attempt = 0; attempt < (keepAlive ? 2 : 1); ++attempt) {
            if (fd < 0 && (fd = Connect(port)) < 0) return 0;
            if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
                if (const size_t size = ReadReply()) return size;
            }
            Drop();  // the server ended a kept connection: once more on a new one
        }
        return 0;
    }

  private:
    // One reply by its Content-Length; the connection is dropped after a reply that closes it.
    size_t ReadReply() {
        pending.clear();
        size_t headEnd;
        while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
            if (!ReadMore()) return 0;
        }
        headEnd += 4;
        std::string head = pending.substr(0, headEnd);
        std::transform(head.begin(), head.end(), head.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        const size_t at = head.find("content-length:");
        const size_t length = at == std::string::npos ? 0 : std::strtoul(head.c_str() + at + 15, nullptr, 10);
        while (pending.size() < headEnd + length) {
            if (!ReadMore()) return 0;
        }
        if (!keepAlive || head.find("connection: close") != std::string::npos) Drop();
        return length;
    }
    bool ReadMore() {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        pending.append(buffer, static_cast<size_t>(n));
        return true;
    }
    void Drop() {
        if (fd >= 0) close(fd);
        fd = -1;
    }

    unsigned short port;
    bool keepAlive;
    int fd = -1;
    std::string pending;
    char buffer[16384];
};

struct Case {
    unsigned short port;
    std::string request;
    bool keepAlive;
    int requestsPerClient;
    std::function<Usage()> serverUsage;
};

// One side of one round.
struct SideRound {
    double requestsPerSecond = 0;
    double p50Ms = 0, p99Ms = 0;
    double serverCpuUsPerRequest = 0;
    double serverSwitchesPerRequest = 0;
    size_t failures = 0;
};

// The clients, released together, send their requests back to back; a reply whose content differs in size
// from `expected` counts as a failure.
SideRound RunSide(const Case& c, size_t expected) {
    bench::LatencySamples latencies;
    std::mutex samplesLock;
    size_t failures = 0;
    std::latch ready(kClients + 1);
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&] {
            Client client(c.port, c.keepAlive);
            std::vector<std::chrono::steady_clock::duration> mine;
            mine.reserve(static_cast<size_t>(c.requestsPerClient));
            size_t bad = 0;
            ready.arrive_and_wait();
            for (int r = 0; r < c.requestsPerClient; ++r) {
                const auto t0 = std::chrono::steady_clock::now();
                if (client.Exchange(c.request) != expected) ++bad;
                mine.push_back(std::chrono::steady_clock::now() - t0);
            }
            std::lock_guard guard(samplesLock);
            for (const auto d : mine)
                latencies.Add(d);
            failures += bad;
        });
    }
    const Usage before = c.serverUsage();
    ready.arrive_and_wait();
    const auto start = std::chrono::steady_clock::now();
    for (std::thread& client : clients)
        client.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double requests = double(kClients) * c.requestsPerClient;
    SideRound round;
    round.requestsPerSecond = requests / seconds;
    round.p50Ms = 1e3 * latencies.Percentile(0.5);
    round.p99Ms = 1e3 * latencies.Percentile(0.99);
    const Usage after = c.serverUsage();
    round.serverCpuUsPerRequest = 1e6 * (after.cpuSeconds - before.cpuSeconds) / requests;
    round.serverSwitchesPerRequest = (after.switches - before.switches) / requests;
    round.failures = failures;
    return round;
}

// Both sides' rounds of one case.
struct Rounds {
    std::string label;
    std::vector<SideRound> ours, nginx;
};

std::vector<Rounds>& AllRounds() {
    static std::vector<Rounds> all;
    return all;
}

// One warm-up round of each side (not counted), then one round of both per iteration, the side that goes
// first alternating.
void Compare(benchmark::State& state, const std::string& label, const Case& ours, const Case& nginx) {
    const size_t oursSize = Client(ours.port, ours.keepAlive).Exchange(ours.request);
    const size_t nginxSize = Client(nginx.port, nginx.keepAlive).Exchange(nginx.request);
    if (oursSize == 0 || oursSize != nginxSize) return state.SkipWithError("the servers do not answer alike");
    RunSide(ours, oursSize);
    RunSide(nginx, nginxSize);
    Rounds rounds{label, {}, {}};
    bool oursFirst = true;
    for (auto _ : state) {
        if (oursFirst) {
            rounds.ours.push_back(RunSide(ours, oursSize));
            rounds.nginx.push_back(RunSide(nginx, nginxSize));
        } else {
            rounds.nginx.push_back(RunSide(nginx, nginxSize));
            rounds.ours.push_back(RunSide(ours, oursSize));
        }
        oursFirst = !oursFirst;
    }
    size_t failures = 0;
    for (const auto* side : {&rounds.ours, &rounds.nginx})
        for (const SideRound& round : *side)
            failures += round.failures;
    state.counters["failures"] = static_cast<double>(failures);
    AllRounds().push_back(std::move(rounds));
}

std::vector<double> Pick(const std::vector<SideRound>& rounds, double SideRound::*field) {
    std::vector<double> values;
    for (const SideRound& round : rounds)
        values.push_back(round.*field);
    return values;
}

// One measure of a case: each side's median and p90 over the rounds, and the median and p10-p90 of the
// per-round ratio ours / nginx.
void PrintMeasure(const char* name, const Rounds& rounds, double SideRound::*field) {
    const std::vector<double> ours = Pick(rounds.ours, field);
    const std::vector<double> nginx = Pick(rounds.nginx, field);
    std::vector<double> ratio;
    for (size_t i = 0; i < ours.size(); ++i)
        ratio.push_back(ours[i] / nginx[i]);
    std::printf(
        "  %-18s ours %9.3f (p90 %9.3f) | nginx %9.3f (p90 %9.3f) | ratio %.2fx (p10 %.2f, p90 %.2f)\n", name,
        benchstats::Percentile(ours, 0.5), benchstats::P90(ours), benchstats::Percentile(nginx, 0.5),
        benchstats::P90(nginx), benchstats::Percentile(ratio, 0.5), benchstats::Percentile(ratio, 0.1),
        benchstats::P90(ratio));
}

struct Peers {
    OurServer ours;
    std::function<Usage()> oursUsage = UsageOf(OtherThreadsNow());
    std::string page = ours.PageBytes();
    Nginx nginx{{{"page.html", page},
                 {"thumb.jpg", *EncodeThumbnail(MarkerBlock().get())},
                 {"view.jpg", *EncodeThumbnail(ViewBlock().get())}}};
};

std::string Request(const std::string& target, const std::string& host, bool keepAlive) {
    return "GET " + target + (keepAlive ? " HTTP/1.1" : " HTTP/1.0") + "\r\nHost: " + host + "\r\n\r\n";
}

struct Route {
    const char* name;
    const char* ours;   // our route
    const char* nginx;  // the same bytes as nginx's file
};
constexpr Route kRoutes[] = {{"page", "/getgeoviewhtml", "/page.html"},
                             {"thumb", "/thumb12", "/thumb.jpg"},
                             {"viewthumb", "/getviewthumb", "/view.jpg"}};

}  // namespace

int main(int argc, char** argv) {
    const char* roundsText = std::getenv("VISTRELLE_BENCH_REPS");
    const int rounds = roundsText ? std::max(2, std::atoi(roundsText)) : benchstats::kRepetitions;
    auto peers = std::make_unique<Peers>();
    const std::function<Usage()> nginxUsage = peers->nginx.WorkersUsage();
    for (const Route& route : kRoutes)
        for (const bool keepAlive : {false, true}) {
            // Fewer requests per round without keep-alive: each leaves a socket in TIME_WAIT.
            const int perClient = keepAlive ? 2000 : 300;
            const Case ours{peers->ours.Port(),
                            Request(peers->ours.Target(route.ours), peers->ours.Host(), keepAlive), keepAlive,
                            perClient, peers->oursUsage};
            const Case nginx{peers->nginx.Port(), Request(route.nginx, "127.0.0.1", keepAlive), keepAlive,
                             perClient, nginxUsage};
            const std::string label = std::string(route.name) + (keepAlive ? " keep-alive" : " close");
            benchmark::RegisterBenchmark(
                label.c_str(),
                [label, ours, nginx](benchmark::State& state) { Compare(state, label, ours, nginx); })
                ->Iterations(rounds)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf(
        "\n%d clients on loopback (the same client for both), %d rounds after a warm-up; ours on %d I/O "
        "threads, "
        "nginx with %d workers. Per round: requests/s, the p50 and p99 latency of its requests, and the "
        "server's CPU time and context switches per request. Aim: requests/s ratio at least 1.0, p99 ratio "
        "at most 2.0\n",
        kClients, rounds, HttpListener::kIoThreads, HttpListener::kIoThreads);
    for (const Rounds& r : AllRounds()) {
        std::printf("%s\n", r.label.c_str());
        PrintMeasure("requests/s", r, &SideRound::requestsPerSecond);
        PrintMeasure("p50 ms", r, &SideRound::p50Ms);
        PrintMeasure("p99 ms", r, &SideRound::p99Ms);
        PrintMeasure("server CPU us/req", r, &SideRound::serverCpuUsPerRequest);
        PrintMeasure("switches/req", r, &SideRound::serverSwitchesPerRequest);
    }
    benchmark::Shutdown();
    peers.reset();  // the UI thread's loop ends on WM_QUIT
    return 0;
}
