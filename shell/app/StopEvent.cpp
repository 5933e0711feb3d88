/*
 * Polls the caller's descriptor together with an eventfd, so a blocked wait wakes for input as
 * well as for the stop request.
 */
#include "shell/app/StopEvent.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

StopEvent::StopEvent() : m_fd(eventfd(0, EFD_CLOEXEC)) {}

StopEvent::~StopEvent() {
    if (m_fd >= 0) close(m_fd);
}

void StopEvent::Signal() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t wrote = write(m_fd, &one, sizeof one);
}

bool StopEvent::WaitForInput(int fd) const {
    for (;;) {
        pollfd waiting[2] = {{fd, POLLIN, 0}, {m_fd, POLLIN, 0}};
        if (poll(waiting, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Tested first, so a stop wins over pending input. The counter is never read back, so
        // later waits see it too.
        if (waiting[1].revents) return false;
        if (waiting[0].revents & POLLIN) return true;
        if (waiting[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
    }
}
