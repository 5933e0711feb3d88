// One running program per user and settings folder. The first instance holds an advisory lock on a file in
// the user's runtime folder and listens on a Unix socket beside it (mode 0600, peers of other users are
// refused). A later start finds the lock taken and hands its command line over the socket; the first
// instance checks that its window answers, brings itself forward and receives the command line as
// WM_FORWARD_COMMANDLINE. The lock goes with the process, so a crashed first instance leaves nothing stale.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ui/WinUser.h"
#include "shell/app/CommandLine.h"
#include "shell/app/StopEvent.h"

// WM_TRAY_NOTIFY with lParam WM_LBUTTONDOWN: show the window (the tray icon's left click).
inline constexpr UINT WM_TRAY_NOTIFY = WM_USER + 111;
// A command line handed to the running instance: wParam kForwardedPath or kForwardedDevice, lParam an owned
// ForwardedCommand (take it with platform::ui::AdoptPayload).
inline constexpr UINT WM_FORWARD_COMMANDLINE = WM_USER + 220;
inline constexpr WPARAM kForwardedDevice = 2;
inline constexpr WPARAM kForwardedPath = 4;
// update: the updater's report to the running program. The updater connects to the socket (its path is one of
// the updater's arguments) and sends the fields "UPDATER", the decimal code, and three empty fields, each
// ended by a NUL byte; the instance answers "OK" and posts WM_UPDATER_NOTIFY with the code as wParam to its
// window: 256 close the program for the update, 257 the update is finished, any other the update failed.
inline constexpr UINT WM_UPDATER_NOTIFY = 9912;
// The frame's "close for exit" command.
inline constexpr UINT kCommandExit = 16281;

struct ForwardedCommand {
    std::string path;    // a path to import
    std::string device;  // or a device event
    std::string event;
};

struct InstancePaths {
    std::string lock;
    std::string socket;
};

// "$XDG_RUNTIME_DIR/vistrelle-<hash of the settings folder>.lock" and ".sock" (without XDG_RUNTIME_DIR a
// folder of the user's own, mode 0700, under the temporary folder). Keyed on the settings folder, so
// programs with different VISTRELLE_HOME folders do not meet.
InstancePaths GetInstancePaths();

enum class ForwardResult {
    Delivered,   // the running instance took the request
    NoAnswer,    // it holds the lock but did not answer in time (hung or stopped)
    NotRunning,  // nobody holds the lock
};

// The second instance's side: hands the command line (or, with exitRequest, the request to close for exit) to
// the running instance and waits at most `patience` for its answer. Never touches the other process itself.
ForwardResult ForwardToRunningInstance(const InstancePaths& paths, const CommandLine& commandLine,
                                       bool exitRequest, std::chrono::milliseconds patience);

// The first instance's side.
class SingleInstance {
  public:
    explicit SingleInstance(InstancePaths paths);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock when free and starts listening. True when this process is the running instance.
    bool TryAcquire();
    // Waits until the running instance has ended (the lock is free) and takes it; false after `patience`.
    bool AcquireWithin(std::chrono::milliseconds patience);
    bool Held() const { return m_lockFd >= 0; }

    // The window that forwarded requests reach. Requests that come before it is set wait for it a while.
    void SetTargetWindow(HWND window);

    // How long the listener waits for the target window and for its answer to WM_NULL.
    static constexpr std::chrono::milliseconds kWindowPatience{4000};
    static constexpr UINT kProbeTimeoutMs = 1000;

  private:
    bool StartListening();
    void Listen();
    void Serve(int connection);
    HWND WaitForTarget();

    InstancePaths m_paths;
    int m_lockFd = -1;
    int m_listenFd = -1;
    StopEvent m_stop;
    std::thread m_listener;
    std::mutex m_mutex;
    std::condition_variable m_targetSet;
    HWND m_target = nullptr;
    bool m_stopping = false;
};
