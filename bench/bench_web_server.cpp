// The local web server under load: 8 concurrent clients on loopback, one request per connection, for the map
// page route and for "/thumb" (which hands over to the UI thread and encodes a JPEG), side by side with
// nginx serving the same bytes as static files without keep-alive. Counters: requests per second and the
// median, p90 and p99 latency of one request.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "LatencySamples.h"
#include "TempFolder.h"
#include "browse/web/WebRoutes.h"
#include "browse/web/WebServer.h"
#include "media/image/ImgBlock.h"
#include "platform/base/Resources.h"
#include "platform/ui/Afx.h"
#include "platform/ui/WinUser.h"

namespace {

constexpr int kClients = 8;
constexpr int kRequestsPerClient = 250;

std::unique_ptr<CImgBlock> MarkerBlock() {
    auto block = std::make_unique<CDIB>(32, 32, 32, false);
    uint8_t* pixels = nullptr;
    if (block->Lock(&pixels) == 0) {
        for (int i = 0; i < block->stride * 32; ++i)
            pixels[i] = static_cast<uint8_t>(i * 7);
        block->Unlock();
    }
    return block;
}

// The program's side: a UI thread that starts the server and runs its message loop.
class OurServer {
  public:
    OurServer() {
        ui = std::thread([this] {
            module = LoadLibraryA(VISTRELLE_SOURCE_DIR "/resources/lang/en");
            AfxSetResourceHandle(module);
            server.SetPreferredPort(0);
            server.SetThumbnailSource({nullptr, [](std::int64_t) { return MarkerBlock(); }});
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

// nginx serving the same bytes from files, run as our own child process.
class Nginx {
  public:
    Nginx(const std::string& page, const std::string& thumb) {
        const std::string root = folder.Path() + "/root";
        std::filesystem::create_directories(root);
        std::ofstream(root + "/page.html", std::ios::binary) << page;
        std::ofstream(root + "/thumb.jpg", std::ios::binary) << thumb;
        port = FreePort();
        std::ofstream(folder.Path() + "/nginx.conf")
            << "worker_processes 2;\npid " << folder.Path() << "/nginx.pid;\nerror_log " << folder.Path()
            << "/error.log;\nevents { worker_connections 256; }\nhttp {\n access_log off;\n "
               "keepalive_timeout 0;\n"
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
    bool Reachable() const;

  private:
    static unsigned short FreePort();
    bench::TempFolder folder{"nginx"};
    unsigned short port = 0;
    pid_t child = -1;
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

bool Nginx::Reachable() const {
    const int fd = Connect(port);
    if (fd < 0) return false;
    close(fd);
    return true;
}

unsigned short Nginx::FreePort() {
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

// One request per connection; the reply's size, 0 on failure.
size_t Exchange(unsigned short port, const std::string& request) {
    const int fd = Connect(port);
    if (fd < 0) return 0;
    size_t total = 0;
    if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
        char buffer[16384];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
            total += static_cast<size_t>(n);
    }
    close(fd);
    return total;
}

// 8 clients, each sending its requests back to back; all latencies go into one sample set.
void Load(benchmark::State& state, unsigned short port, const std::string& request, size_t expectedSize) {
    bench::LatencySamples latencies;
    std::mutex samplesLock;
    size_t failures = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c) {
            clients.emplace_back([&] {
                std::vector<std::chrono::steady_clock::duration> mine;
                size_t bad = 0;
                for (int i = 0; i < kRequestsPerClient; ++i) {
                    const auto t0 = std::chrono::steady_clock::now();
                    if (Exchange(port, request) != expectedSize) ++bad;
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
    const double requests = static_cast<double>(state.iterations()) * kClients * kRequestsPerClient;
    state.counters["requests_per_s"] = requests / seconds;
    state.counters["failures"] = static_cast<double>(failures);
    latencies.Report(state, "ms");
}

struct Peers {
    OurServer ours;
    std::string page = ours.PageBytes();
    std::string thumb = *EncodeThumbnail(MarkerBlock().get());
    Nginx nginx{page, thumb};
};

Peers& Shared() {
    static Peers peers;
    return peers;
}

std::string Request(const std::string& target, const std::string& host) {
    return "GET " + target + " HTTP/1.0\r\nHost: " + host + "\r\n\r\n";
}

size_t ReplySize(size_t content, const char* type) {
    return std::string("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(content) +
                       "\r\nContent-Type: " + type + "\r\n\r\n")
               .size() +
           content;
}

void BM_PageRoute_Ours(benchmark::State& state) {
    Peers& p = Shared();
    Load(state, p.ours.Port(), Request(p.ours.Target("/getgeoviewhtml"), p.ours.Host()),
         ReplySize(p.page.size(), "text/html"));
}

void BM_PageRoute_Nginx(benchmark::State& state) {
    Peers& p = Shared();
    // nginx's reply head differs; count a reply as good when it carries the page.
    Load(state, p.nginx.Port(), Request("/page.html", "127.0.0.1"),
         Exchange(p.nginx.Port(), Request("/page.html", "127.0.0.1")));
}

void BM_ThumbRoute_Ours(benchmark::State& state) {
    Peers& p = Shared();
    Load(state, p.ours.Port(), Request(p.ours.Target("/thumb12"), p.ours.Host()),
         ReplySize(p.thumb.size(), "image/jpeg"));
}

void BM_ThumbRoute_Nginx(benchmark::State& state) {
    Peers& p = Shared();
    Load(state, p.nginx.Port(), Request("/thumb.jpg", "127.0.0.1"),
         Exchange(p.nginx.Port(), Request("/thumb.jpg", "127.0.0.1")));
}

}  // namespace

BENCHMARK(BM_PageRoute_Ours)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageRoute_Nginx)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbRoute_Ours)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbRoute_Nginx)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
