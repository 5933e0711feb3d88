// Tells when mounts come and go. The kernel marks the mount list (/proc/self/mounts) with POLLPRI|POLLERR
// when the mount table changes; a thread waits for that mark, lists again and reports the names that appeared
// and went, so what is watched (every mount point, or only the removable volumes) is the caller's choice.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::devices {

class PollThread;

struct NameChanges {
    std::vector<std::string> arrived;
    std::vector<std::string> gone;
    bool Empty() const { return arrived.empty() && gone.empty(); }
};

// What changed from `before` to `after`, each list in the order of its own side.
NameChanges CompareNames(const std::vector<std::string>& before, const std::vector<std::string>& after);

class MountWatcher {
  public:
    using Lister = std::function<std::vector<std::string>()>;
    using ChangeHandler = std::function<void(const NameChanges&)>;

    // Lists once now, then on every change of the mount table calls `onChange` (on the watcher's thread)
    // when the list differs from the previous one.
    MountWatcher(Lister list, ChangeHandler onChange, const std::string& mountList = "/proc/self/mounts");
    ~MountWatcher();
    MountWatcher(const MountWatcher&) = delete;
    MountWatcher& operator=(const MountWatcher&) = delete;

    // False when the mount list could not be opened or the thread not started.
    bool Running() const;

  private:
    void OnMountTableChanged();

    Lister list_;
    ChangeHandler onChange_;
    std::vector<std::string> known_;
    int fd_ = -1;
    std::unique_ptr<PollThread> thread_;
};

// The mount points of the system's mount list, in its order.
std::vector<std::string> ListMountPoints();

// The mount points of the removable volumes (RemovableVolumes.h).
std::vector<std::string> ListRemovableRoots();

}  // namespace platform::devices
