/*
 * Turns termination signals into a posted exit command. The constructor blocks them and opens a
 * signalfd, which a watcher thread reads; each signal read is posted to the target window, or
 * marked as pending until SetTargetWindow supplies a window.
 */
#include "shell/app/ExitSignals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "shell/app/SingleInstance.h"

namespace {

sigset_t ExitSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGINT);
    return set;
}

}  // namespace

ExitSignals::ExitSignals() {
    const sigset_t set = ExitSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    m_signalFd = signalfd(-1, &set, SFD_CLOEXEC);
    if (m_signalFd >= 0 && m_stop.Valid()) m_watcher = std::thread([this] { Watch(); });
}

ExitSignals::~ExitSignals() {
    if (m_watcher.joinable()) {
        // The watcher may be waiting in WaitForInput, so it has to be woken before the join; the
        // descriptor is closed afterwards because the thread reads it until then.
        m_stop.Signal();
        m_watcher.join();
    }
    if (m_signalFd >= 0) close(m_signalFd);
}

void ExitSignals::SetTargetWindow(HWND window) {
    m_target.store(window);
    if (window && m_pending.exchange(false)) PassOn();
}

void ExitSignals::PassOn() {
    const HWND target = m_target.load();
    if (!target || !PostMessageA(target, WM_COMMAND, kCommandExit, 0)) m_pending.store(true);
}

void ExitSignals::Watch() {
    while (m_stop.WaitForInput(m_signalFd)) {
        signalfd_siginfo info;
        if (read(m_signalFd, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
        PassOn();
    }
}
