// The local web server under load beside nginx, in one run: 8 concurrent clients on loopback ask for the map
// page route, for "/thumb" (a marker's picture) and for "/getviewthumb" (the focused medium's), once with a
// new connection per request (HTTP/1.0) and once over persistent connections (HTTP/1.1 keep-alive); nginx
// serves the same bytes as static files. Each repetition gives the requests per second and the p99 latency
// of one request; the summary shows their median and p90 over the repetitions (interleaved between the
// servers) and the ratios ours / nginx. A thumbnail is read on the UI thread and encoded once; as long as
// the UI side reports no change the server answers repeated requests with the reply it kept, on its I/O
// threads; the figures are of those repeated requests (the map pages ask for the same markers again and
// again).
// Aim: requests/s at least 1.0x nginx's and p99 at most 2x nginx's, in every case.
// Measured (8 runs of 9 repetitions on a machine loaded by other builds, load average 26-37; the median over
// the runs of each run's median ratio): "/thumb" 0.95x (close) and 1.16x (keep-alive) nginx's requests/s,
// "/getviewthumb" 0.91x and 0.92x, p99 0.9x-1.2x; the page route 0.95x and 1.11x on the same runs. Before
// the replies were kept, with every request read on the UI thread: "/getviewthumb" 0.49x and 0.45x.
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
            << "worker_processes 2;\npid " << folder.Path() << "/nginx.pid;\nerror_log " << folder.Path()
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
        for (int i = 0; i < 200 && !Reachable(); ++i)
            usleep(10000);
    }
    ~Nginx() {
        if (child > 0) {
            kill(child, SIGTERM);
            waitpid(child, nullptr, 0);
        }
    }
    unsigned short Port() const { return port; }
    bool Reachable() const {
        const int fd = Connect(port);
        if (fd < 0) return false;
        close(fd);
        return true;
    }

  private:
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
};

// The clients send their requests back to back; one run gives requests/s and the latency percentiles of
// all its requests. A reply whose content differs in size from the first one's counts as a failure.
void Load(benchmark::State& state, const Case& c) {
    const size_t expected = Client(c.port, c.keepAlive).Exchange(c.request);
    if (expected == 0) return state.SkipWithError("the server does not answer");
    bench::LatencySamples latencies;
    std::mutex samplesLock;
    size_t failures = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.emplace_back([&] {
                Client client(c.port, c.keepAlive);
                std::vector<std::chrono::steady_clock::duration> mine;
                mine.reserve(static_cast<size_t>(c.requestsPerClient));
                size_t bad = 0;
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
        for (std::thread& client : clients)
            client.join();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double requests = static_cast<double>(state.iterations()) * kClients * c.requestsPerClient;
    state.counters["requests_per_s"] = requests / seconds;
    state.counters["failures"] = static_cast<double>(failures);
    latencies.Report(state, "ms");
}

struct Peers {
    OurServer ours;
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

std::string Name(const Route& route, bool keepAlive, const char* who) {
    return std::string(route.name) + (keepAlive ? "/keepalive/" : "/close/") + who;
}

// Keeps the median and p90 over the repetitions of each benchmark's counters.
class CounterReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.error_occurred) continue;
            for (const char* counter : {"requests_per_s", "p99_ms"}) {
                const auto it = run.counters.find(counter);
                if (it != run.counters.end())
                    spreads[run.run_name.function_name + "|" + counter + "|" + run.aggregate_name] =
                        it->second;
            }
        }
    }
    // The aggregate ("median" or "p90") of a counter; 0 when the benchmark did not run.
    double Get(const std::string& name, const char* counter, const char* aggregate) const {
        const auto it = spreads.find(name + "|" + counter + "|" + aggregate);
        return it == spreads.end() ? 0 : it->second;
    }

  private:
    std::map<std::string, double> spreads;
};

}  // namespace

int main(int argc, char** argv) {
    const char* repsText = std::getenv("VISTRELLE_BENCH_REPS");
    // At least two: the summary is made of the aggregates over the repetitions.
    const int reps = repsText ? std::max(2, std::atoi(repsText)) : 5;
    auto peers = std::make_unique<Peers>();
    for (const Route& route : kRoutes)
        for (const bool keepAlive : {false, true}) {
            // Fewer requests per run without keep-alive: each leaves a socket in TIME_WAIT.
            const int perClient = keepAlive ? 2000 : 150;
            const Case ours{peers->ours.Port(),
                            Request(peers->ours.Target(route.ours), peers->ours.Host(), keepAlive), keepAlive,
                            perClient};
            const Case nginx{peers->nginx.Port(), Request(route.nginx, "127.0.0.1", keepAlive), keepAlive,
                             perClient};
            for (const auto& [who, c] : {std::pair{"ours", ours}, std::pair{"nginx", nginx}}) {
                auto* b = benchmark::RegisterBenchmark(Name(route, keepAlive, who).c_str(),
                                                       [c](benchmark::State& state) { Load(state, c); });
                benchstats::MedianAndP90(b);
                b->Repetitions(reps)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
            }
        }
    // Repetitions of ours and nginx's interleaved, so a busy machine weighs on both alike (a flag given on
    // the command line still wins).
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    CounterReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf(
        "\n%d clients on loopback, %d repetitions. Ratios ours / nginx; aim: requests/s at least 1.0, p99 at "
        "most 2.0\n",
        kClients, reps);
    for (const Route& route : kRoutes)
        for (const bool keepAlive : {false, true}) {
            const std::string ours = Name(route, keepAlive, "ours");
            const std::string nginx = Name(route, keepAlive, "nginx");
            if (reporter.Get(ours, "requests_per_s", "median") == 0 ||
                reporter.Get(nginx, "requests_per_s", "median") == 0)
                continue;
            std::printf("%-20s", (std::string(route.name) + (keepAlive ? " keep-alive" : " close")).c_str());
            for (const char* aggregate : {"median", "p90"}) {
                const double oursRate = reporter.Get(ours, "requests_per_s", aggregate);
                const double nginxRate = reporter.Get(nginx, "requests_per_s", aggregate);
                const double oursP99 = reporter.Get(ours, "p99_ms", aggregate);
                const double nginxP99 = reporter.Get(nginx, "p99_ms", aggregate);
                std::printf(" | %s: req/s %.0f vs %.0f (%.2fx), p99 %.3f vs %.3f ms (%.2fx)", aggregate,
                            oursRate, nginxRate, oursRate / nginxRate, oursP99, nginxP99, oursP99 / nginxP99);
            }
            std::printf("\n");
        }
    benchmark::Shutdown();
    peers.reset();  // the UI thread's loop ends on WM_QUIT
    return 0;
}
