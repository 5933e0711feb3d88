// Mounts and device events as they really come: a tmpfs mounted and unmounted in a temporary folder changes
// the process's mount table (the tests run as root, as CI does), and a synthetic uevent written to /sys
// reaches the udev monitor.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/devices/DeviceArrivals.h"
#include "platform/devices/MountWatcher.h"
#include "platform/devices/UdevWatcher.h"
#include "platform/devices/tests/devices_test_fixtures.h"
#include "tests/support/TempDir.h"

using namespace platform::devices;
using device_test::ScopedTmpfs;
using test_support::TempDir;

namespace {

constexpr auto kPatience = std::chrono::seconds(10);

// What a watcher thread reported, waited for from the test's thread.
template <typename T>
class Reports {
  public:
    void Add(const T& report) {
        const std::lock_guard lock(mutex_);
        reports_.push_back(report);
        changed_.notify_all();
    }
    // The reports once there are at least `count` of them (fewer after the patience ran out).
    std::vector<T> WaitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kPatience, [&] { return reports_.size() >= count; });
        return reports_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<T> reports_;
};

std::vector<std::string> MountPointsUnder(const std::string& folder) {
    std::vector<std::string> inside;
    for (const std::string& point : ListMountPoints())
        if (point.rfind(folder + "/", 0) == 0) inside.push_back(point);
    return inside;
}

}  // namespace

TEST(MountWatcherTest, CompareNamesTable) {
    struct Case {
        std::vector<std::string> before, after, arrived, gone;
    };
    const Case cases[] = {
        {{}, {}, {}, {}},
        {{"/a"}, {"/a"}, {}, {}},
        {{}, {"/a", "/b"}, {"/a", "/b"}, {}},
        {{"/a", "/b"}, {"/b"}, {}, {"/a"}},
        {{"/a", "/b"}, {"/b", "/c"}, {"/c"}, {"/a"}},
        {{"/media/card"}, {"/media/card2"}, {"/media/card2"}, {"/media/card"}},
    };
    for (const Case& c : cases) {
        const NameChanges changes = CompareNames(c.before, c.after);
        EXPECT_EQ(changes.arrived, c.arrived);
        EXPECT_EQ(changes.gone, c.gone);
    }
}

TEST(MountWatcherTest, ReportsAMountAndItsUnmountAsTheyHappen) {
    TempDir dir("mountwatch");
    const std::string point = dir.Path() + "/card";
    std::filesystem::create_directory(point);
    Reports<NameChanges> reports;
    MountWatcher watcher([&] { return MountPointsUnder(dir.Path()); },
                         [&](const NameChanges& changes) { reports.Add(changes); });
    ASSERT_TRUE(watcher.Running());

    ScopedTmpfs tmpfs(point);
    std::vector<NameChanges> seen = reports.WaitFor(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].arrived, std::vector<std::string>{point});
    EXPECT_TRUE(seen[0].gone.empty());

    tmpfs.Unmount();
    seen = reports.WaitFor(2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[1].arrived.empty());
    EXPECT_EQ(seen[1].gone, std::vector<std::string>{point});
}

TEST(DeviceArrivalsTest, ARemovableVolumeArrivesWhenTheMountTableChanges) {
    device_test::FakeCards cards;
    TempDir trigger("trigger"), card("card");
    Reports<DeviceArrival> reports;
    {
        DeviceArrivalWatcher watcher([&](const DeviceArrival& change) { reports.Add(change); },
                                     [](const std::string&) { return false; });
        ASSERT_TRUE(watcher.WatchesVolumes());
        // The listed card appears in the (made-up) removable table; a real mount makes the kernel mark the
        // mount list, which is what wakes the watcher. The tmpfs itself is no removable volume.
        cards.Add(card.Path(), false);
        ScopedTmpfs tmpfs(trigger.Path());
        const std::vector<DeviceArrival> seen = reports.WaitFor(1);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].kind, DeviceArrival::Kind::Volume);
        EXPECT_TRUE(seen[0].arrived);
        EXPECT_EQ(seen[0].name, card.Path());
        tmpfs.Unmount();
    }
    // The unmount of the tmpfs changed nothing the removable table shows.
    EXPECT_EQ(reports.WaitFor(0).size(), 1u);
}

TEST(DeviceArrivalsTest, OnlyUsbDevicesWithACameraArriveAndOnlyThoseGo) {
    std::vector<DeviceArrival> seen;
    std::mutex lock;
    DeviceArrivalWatcher watcher(
        [&](const DeviceArrival& change) {
            const std::lock_guard guard(lock);
            seen.push_back(change);
        },
        [](const std::string& port) { return port == "usb:001,007"; });
    watcher.OnUsbEvent({"add", "1-1", "usb:001,008"});     // a mouse
    watcher.OnUsbEvent({"add", "1-2", "usb:001,007"});     // the camera
    watcher.OnUsbEvent({"change", "1-2", "usb:001,007"});  // neither coming nor going
    watcher.OnUsbEvent({"add", "1-3", ""});                // no bus and device numbers
    watcher.OnUsbEvent({"remove", "1-1", "usb:001,008"});
    watcher.OnUsbEvent({"remove", "1-2", "usb:001,007"});
    watcher.OnUsbEvent({"remove", "1-2", "usb:001,007"});  // told twice: gone once
    const std::lock_guard guard(lock);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].kind, DeviceArrival::Kind::Camera);
    EXPECT_TRUE(seen[0].arrived);
    EXPECT_EQ(seen[0].name, "usb:001,007");
    EXPECT_EQ(seen[1].kind, DeviceArrival::Kind::Camera);
    EXPECT_FALSE(seen[1].arrived);
    EXPECT_EQ(seen[1].name, "usb:001,007");
}

TEST(UdevWatcherTest, UsbPortTable) {
    struct Case {
        const char* bus;
        const char* device;
        const char* port;
    };
    const Case cases[] = {
        {"1", "7", "usb:001,007"},
        {"001", "012", "usb:001,012"},
        {"3", "127", "usb:003,127"},
        {nullptr, "7", ""},
        {"1", nullptr, ""},
        {"", "7", ""},
        {"x1", "7", ""},
        {"1", "7a", ""},
        {"1000", "1", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UsbPortOf(c.bus, c.device), c.port)
            << (c.bus ? c.bus : "null") << " " << (c.device ? c.device : "null");
}

TEST(UdevWatcherTest, ReceivesAKernelEventOfItsSubsystem) {
    Reports<DeviceEvent> reports;
    UdevWatcher watcher("kernel", "mem", "", [&](const DeviceEvent& event) { reports.Add(event); });
    ASSERT_TRUE(watcher.Running());
    // A synthetic "change" of /dev/null: what `udevadm trigger` does, harmless to the system.
    {
        std::ofstream uevent("/sys/class/mem/null/uevent");
        ASSERT_TRUE(uevent.is_open());
        uevent << "change";
    }
    const std::vector<DeviceEvent> seen = reports.WaitFor(1);
    ASSERT_GE(seen.size(), 1u);
    EXPECT_EQ(seen[0].action, "change");
    EXPECT_EQ(seen[0].sysName, "null");
    EXPECT_EQ(seen[0].port, "");
}
