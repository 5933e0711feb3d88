/*
 * Turns a change mark on the mount list into the names that appeared and went. The constructor
 * takes a first listing, opens the list file and starts a poll thread; each mark then lists again,
 * compares with the stored names and calls the handler if they differ. Once the thread runs, only
 * its callback touches the stored names.
 */
#include "platform/devices/MountWatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "platform/base/MountFields.h"
#include "platform/devices/PollThread.h"
#include "platform/devices/RemovableVolumes.h"

namespace platform::devices {
namespace {

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// Before {a, b} and after {b, c} give arrived {c} and gone {a}; a name in both lists is not
// reported, whatever its position.
NameChanges CompareNames(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    NameChanges changes;
    for (const std::string& name : after)
        if (!Contains(before, name)) changes.arrived.push_back(name);
    for (const std::string& name : before)
        if (!Contains(after, name)) changes.gone.push_back(name);
    return changes;
}

MountWatcher::MountWatcher(Lister list, ChangeHandler onChange, const std::string& mountList)
    : list_(std::move(list)), onChange_(std::move(onChange)) {
    // Names present at the start are the baseline, not arrivals, so they must be stored before the
    // thread can compare against them.
    known_ = list_();
    fd_ = open(mountList.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    thread_ = std::make_unique<PollThread>(fd_, static_cast<short>(POLLPRI | POLLERR),
                                           [this] { OnMountTableChanged(); });
}

MountWatcher::~MountWatcher() {
    thread_.reset();  // joins before the descriptor goes
    if (fd_ >= 0) close(fd_);
}

bool MountWatcher::Running() const {
    return thread_ && thread_->Running();
}

void MountWatcher::OnMountTableChanged() {
    std::vector<std::string> now = list_();
    const NameChanges changes = CompareNames(known_, now);
    known_ = std::move(now);
    if (!changes.Empty()) onChange_(changes);
}

std::vector<std::string> ListMountPoints() {
    std::vector<std::string> points;
    std::ifstream mounts("/proc/self/mounts");
    std::string source, mountPoint, rest;
    // Takes two words and drops the rest of the line. The kernel writes a space in a path as \040,
    // so a mount point is still one word until it is unescaped.
    while (mounts >> source >> mountPoint && std::getline(mounts, rest))
        points.push_back(platform::UnescapeMountField(mountPoint));
    return points;
}

std::vector<std::string> ListRemovableRoots() {
    std::vector<std::string> roots;
    for (const RemovableVolume& volume : ListRemovableVolumes())
        roots.push_back(volume.root);
    return roots;
}

}  // namespace platform::devices
