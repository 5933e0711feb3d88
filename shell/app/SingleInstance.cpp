/*
 * Lets one process per user and configuration folder run: a locked file decides who is first, and
 * a Unix socket beside it carries requests from later starts. The holder's listener thread takes
 * one connection at a time, reads five NUL-ended fields, answers, and leaves the work to the
 * window's thread through posted messages. A later start sends its command line with
 * ForwardToRunningInstance and waits for the answer until its deadline. The mutex guards the
 * target window and the stop flag, which the listener waits on.
 */
#include "shell/app/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/base/Folders.h"
#include "platform/ui/Messaging.h"

namespace {

using Clock = std::chrono::steady_clock;

// A request is at most this long; anything longer is not ours.
constexpr std::size_t kMaxRequest = 64 * 1024;
// Limits how long a connection that never finishes its request can hold up the single listener
// thread.
constexpr std::chrono::milliseconds kRequestReadPatience{1000};
constexpr std::chrono::milliseconds kRetryStep{50};

constexpr const char* kVerbShow = "SHOW";
constexpr const char* kVerbExit = "EXIT";
constexpr const char* kVerbUpdater = "UPDATER";  // update: the updater's report (see WM_UPDATER_NOTIFY)
constexpr const char* kKindPath = "path";
constexpr const char* kKindDevice = "device";
constexpr const char* kAnswerOk = "OK";
constexpr const char* kAnswerNoAnswer = "NOANSWER";

// Gives a name of 16 hex digits whatever the length of the text, which helps the socket path stay
// within its limit. The 17th byte is for the NUL.
std::string HashText(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

// A relative XDG_RUNTIME_DIR is ignored, since processes with different current folders would look
// in different places. The fallback carries the user id, as in vistrelle-1000, so users sharing a
// temporary folder get separate ones.
std::string RuntimeFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') return runtime;
    std::string folder = platform::TempFolder() + "/vistrelle-" + std::to_string(getuid());
    mkdir(folder.c_str(), 0700);
    return folder;
}

// Closes the descriptor on every way out of a function. It cannot be copied, so none is closed
// twice.
class Fd {
  public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }

  private:
    int m_fd;
};

bool SocketAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // The path and its NUL must fit: with Linux's 108 bytes, 107 characters is the longest. A
    // longer path is refused, because a shortened one would name a different socket.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Milliseconds left until the deadline, at least 0.
int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads until the peer shuts its side, at most `limit` bytes, until the deadline. False when cut short.
bool ReadAll(int fd, std::string& data, std::size_t limit, Clock::time_point deadline) {
    char buffer[4096];
    for (;;) {
        pollfd waiting{fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, MillisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR) continue;
        // 0 means that the deadline passed without data.
        if (ready <= 0) return false;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        // Tested before appending, so the data never grows beyond the limit.
        if (data.size() + static_cast<std::size_t>(got) > limit) return false;
        data.append(buffer, static_cast<std::size_t>(got));
    }
}

// One send may take only part of the data, hence the loop. MSG_NOSIGNAL makes a closed peer an
// error here instead of a SIGPIPE that would end the process.
bool WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t wrote = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// A field counts only with its closing NUL, and text after the last NUL is dropped. Empty fields
// are kept, so a SHOW without arguments still yields five.
std::vector<std::string> SplitFields(const std::string& request) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start < request.size()) {
        const std::size_t end = request.find('\0', start);
        if (end == std::string::npos) break;
        fields.push_back(request.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

// The order verb, kind, path, device, event and the count of five must match what Serve reads by
// index.
std::string EncodeRequest(const CommandLine& commandLine, bool exitRequest) {
    const char* kind = "";
    if (commandLine.kind == CommandLine::Kind::ImportPath) kind = kKindPath;
    if (commandLine.kind == CommandLine::Kind::DeviceEvent) kind = kKindDevice;
    // The running instance has a current folder of its own: a relative path is made whole here.
    std::string path = commandLine.path;
    if (!path.empty() && path.front() != '/') {
        std::error_code error;
        if (const std::filesystem::path whole = std::filesystem::absolute(path, error); !error)
            path = whole.string();
    }
    std::string request;
    for (const std::string& field : {std::string(exitRequest ? kVerbExit : kVerbShow), std::string(kind),
                                     path, commandLine.device, commandLine.event}) {
        request += field;
        request += '\0';
    }
    return request;
}

// True when nobody holds the lock now (the probe takes it for a moment).
bool LockIsFree(const std::string& lockPath) {
    Fd fd(open(lockPath.c_str(), O_RDWR | O_CLOEXEC));
    // A lock file that cannot be opened, such as one not made yet, counts as free.
    if (fd.Get() < 0) return true;
    if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return false;
    flock(fd.Get(), LOCK_UN);
    return true;
}

}  // namespace

InstancePaths GetInstancePaths() {
    // Processes with different configuration folders get different names, so they can run side by
    // side.
    const std::string base = RuntimeFolder() + "/vistrelle-" + HashText(platform::ConfigHome());
    return {base + ".lock", base + ".sock"};
}

// Only a failed connect is tried again. Once connected, any failure returns NoAnswer, so a request
// is never sent twice.
ForwardResult ForwardToRunningInstance(const InstancePaths& paths, const CommandLine& commandLine,
                                       bool exitRequest, std::chrono::milliseconds patience) {
    const auto deadline = Clock::now() + patience;
    sockaddr_un address;
    if (!SocketAddress(paths.socket, address)) return ForwardResult::NoAnswer;
    for (;;) {
        Fd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (fd.Get() < 0) return ForwardResult::NoAnswer;
        if (connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            if (!WriteAll(fd.Get(), EncodeRequest(commandLine, exitRequest))) return ForwardResult::NoAnswer;
            // Serve reads until the end of the stream. Without this, both sides would wait until
            // their time ran out.
            shutdown(fd.Get(), SHUT_WR);
            std::string answer;
            if (!ReadAll(fd.Get(), answer, 64, deadline)) return ForwardResult::NoAnswer;
            return answer == kAnswerOk ? ForwardResult::Delivered : ForwardResult::NoAnswer;
        }
        // Not listening (yet, or any more): the running instance may be starting or just gone.
        if (LockIsFree(paths.lock)) return ForwardResult::NotRunning;
        if (Clock::now() + kRetryStep >= deadline) return ForwardResult::NoAnswer;
        std::this_thread::sleep_for(kRetryStep);
    }
}

SingleInstance::SingleInstance(InstancePaths paths) : m_paths(std::move(paths)) {}

// The listener may be waiting for a window or for a connection: the flag with the notify ends the
// first wait, the signal the second. The thread is joined before the descriptor it uses is closed.
SingleInstance::~SingleInstance() {
    if (m_listener.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_targetSet.notify_all();
        m_stop.Signal();
        m_listener.join();
    }
    if (m_listenFd >= 0) {
        close(m_listenFd);
        // Removed while the lock is still held; afterwards the path could already belong to the
        // next holder's socket.
        unlink(m_paths.socket.c_str());
    }
    // The lock file stays: removing it would let a third process lock a new file while a second holds the
    // old.
    if (m_lockFd >= 0) close(m_lockFd);
}

bool SingleInstance::TryAcquire() {
    if (Held()) return true;
    // The system drops the lock when the process dies, so a crash leaves none behind. O_CLOEXEC
    // keeps programs started from here from inheriting it.
    const int fd = open(m_paths.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    m_lockFd = fd;
    // The lock alone decides the result, so a socket that cannot be opened does not undo it.
    StartListening();
    return true;
}

// Tries at least once, even with a patience of 0.
bool SingleInstance::AcquireWithin(std::chrono::milliseconds patience) {
    const auto deadline = Clock::now() + patience;
    for (;;) {
        if (TryAcquire()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void SingleInstance::SetTargetWindow(HWND window) {
    {
        std::lock_guard lock(m_mutex);
        m_target = window;
    }
    m_targetSet.notify_all();
}

bool SingleInstance::StartListening() {
    sockaddr_un address;
    if (!SocketAddress(m_paths.socket, address)) return false;
    // Holding the lock makes a socket file left there ours to replace.
    unlink(m_paths.socket.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // The rights are narrowed to the user before listen, and until then connecting is refused.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(m_paths.socket.c_str(), 0600) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return false;
    }
    if (!m_stop.Valid()) {
        close(fd);
        return false;
    }
    // Set before the thread starts, because Listen reads it.
    m_listenFd = fd;
    m_listener = std::thread([this] { Listen(); });
    return true;
}

void SingleInstance::Listen() {
    while (m_stop.WaitForInput(m_listenFd)) {
        Fd connection(accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC));
        if (connection.Get() < 0) continue;
        // The kernel reports the peer's user id; a connection from another user is dropped unread.
        ucred peer{};
        socklen_t size = sizeof peer;
        if (getsockopt(connection.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid())
            continue;
        Serve(connection.Get());
    }
}

HWND SingleInstance::WaitForTarget() {
    std::unique_lock lock(m_mutex);
    // Waiting releases the mutex, so SetTargetWindow can store the window meanwhile. When the time
    // runs out or the object is stopping, the result can be null.
    m_targetSet.wait_for(lock, kWindowPatience, [this] { return m_target != nullptr || m_stopping; });
    return m_target;
}

void SingleInstance::Serve(int connection) {
    std::string request;
    if (!ReadAll(connection, request, kMaxRequest, Clock::now() + kRequestReadPatience)) return;
    const std::vector<std::string> fields = SplitFields(request);
    // Any other number of fields closes the connection without an answer.
    if (fields.size() != 5) return;
    const HWND target = WaitForTarget();
    if (!target || !IsWindow(target)) {
        WriteAll(connection, kAnswerNoAnswer);
        return;
    }
    if (fields[0] == kVerbExit) {
        // Posted only once the answer is written, so the sender does not see a failure for an exit
        // that then happens.
        if (WriteAll(connection, kAnswerOk)) PostMessageA(target, WM_COMMAND, kCommandExit, 0);
        return;
    }
    if (fields[0] == kVerbUpdater) {
        // update: the updater's code goes to the frame, which hands it to the patch window.
        char* end = nullptr;
        // This verb carries its number in the second field. Parsing must reach the end of the
        // text: "12" passes, "12x" is refused.
        const unsigned long code = std::strtoul(fields[1].c_str(), &end, 10);
        if (fields[1].empty() || *end != '\0') return;
        if (WriteAll(connection, kAnswerOk)) PostMessageA(target, WM_UPDATER_NOTIFY, code, 0);
        return;
    }
    if (fields[0] != kVerbShow) return;
    DWORD_PTR result = 0;
    // WM_NULL does nothing, but it returns only if the window's thread handles messages, so a hung
    // window leads to NOANSWER instead of OK.
    if (!SendMessageTimeoutA(target, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kProbeTimeoutMs,
                             &result)) {
        WriteAll(connection, kAnswerNoAnswer);
        return;
    }
    // A second instance that gave up waiting has been told the request failed: it is not carried out later.
    if (!WriteAll(connection, kAnswerOk)) return;
    // Posted before the command, so the frame receives the tray press first. With an empty kind,
    // it is the only message sent.
    PostMessageA(target, WM_TRAY_NOTIFY, 0, WM_LBUTTONDOWN);
    auto command = std::make_unique<ForwardedCommand>(ForwardedCommand{fields[2], fields[3], fields[4]});
    if (fields[1] == kKindPath) {
        platform::ui::PostOwned(target, WM_FORWARD_COMMANDLINE, kForwardedPath, std::move(command));
    } else if (fields[1] == kKindDevice) {
        platform::ui::PostOwned(target, WM_FORWARD_COMMANDLINE, kForwardedDevice, std::move(command));
    }
}
