/*
 * Runs poll on the watched descriptor and the read end of a private pipe. The destructor writes a
 * byte to that pipe, joins the thread and only then closes both ends, because the loop polls the
 * read end until it returns.
 */
#include "platform/devices/PollThread.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform::devices {

PollThread::PollThread(int fd, short events, std::function<void()> onReady) : onReady_(std::move(onReady)) {
    int ends[2];
    if (fd < 0 || pipe2(ends, O_CLOEXEC) != 0) return;
    stopRead_ = ends[0];
    stopWrite_ = ends[1];
    thread_ = std::thread([this, fd, events] { Run(fd, events); });
}

PollThread::~PollThread() {
    if (thread_.joinable()) {
        const char stop = 1;
        while (write(stopWrite_, &stop, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    if (stopRead_ >= 0) close(stopRead_);
    if (stopWrite_ >= 0) close(stopWrite_);
}

void PollThread::Run(int fd, short events) {
    for (;;) {
        pollfd waits[2] = {{stopRead_, POLLIN, 0}, {fd, events, 0}};
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The stop end is tested first, so a stop that arrives together with an event ends the
        // loop without another callback.
        if (waits[0].revents != 0) return;
        if (waits[1].revents & POLLNVAL) return;
        // A condition the callback leaves standing, such as unread input, makes the next poll
        // return at once.
        if (waits[1].revents != 0) onReady_();
    }
}

}  // namespace platform::devices
