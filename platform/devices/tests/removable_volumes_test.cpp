// The removable-volume table over a made-up /sys tree and mount list: which block devices become sources and
// which of them are writable.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/devices/RemovableVolumes.h"
#include "platform/devices/tests/devices_test_fixtures.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using platform::devices::ParseRemovableVolumes;
using platform::devices::RemovableVolume;
using test_support::TempDir;
using test_support::WriteFileText;

using device_test::AddDisk;

// Each row of the case table pairs a made-up device with the mount line it gets and the result
// expected for it. The whole list is parsed in one call, so the rows also show that a refused
// device does not hide the ones after it.
TEST(RemovableVolumesTest, ListsUsbAndRemovableMediaButNotInternalDisksOrEmptySlots) {
    TempDir sys("sys"), mounts("mounts");
    AddDisk(sys.Path(), "sda", "pci0000:00/ata1", "0", "500000");      // internal disk
    // Expected in the table although its removable flag is 0, the same as sda's; the bus folder
    // with usb1 in it is what sets the two apart.
    AddDisk(sys.Path(), "sdb", "pci0000:00/usb1/1-1", "0", "900000");  // USB hard disk (fixed media)
    AddDisk(sys.Path(), "sdc", "pci0000:00/mmc0", "1", "60000");       // card in a reader
    // Carries the same removable flag as sdc, but a size of 0, which stands for a slot with no
    // medium.
    AddDisk(sys.Path(), "sdd", "pci0000:00/mmc1", "1", "0");           // reader slot without a card
    AddDisk(sys.Path(), "sr0", "pci0000:00/ata2", "1", "1000");        // optical disc
    struct Case {
        const char* device;
        const char* mountPoint;
        const char* options;
        bool listed;
        bool writable;
        bool cdrom;
    };
    const Case cases[] = {
        {"sda1", "internal", "rw,relatime", false, false, false},
        {"sdb1", "usbdisk", "rw,relatime", true, true, false},
        {"sdc1", "card", "rw,nosuid", true, true, false},
        {"sdd1", "emptyslot", "rw", false, false, false},
        {"sr0", "cdrom", "ro", true, false, true},
    };
    std::string list = "proc /proc proc rw 0 0\ntmpfs /tmp tmpfs rw 0 0\n";
    for (const Case& c : cases) {
        fs::create_directories(mounts / c.mountPoint);
        list +=
            std::string("/dev/") + c.device + " " + (mounts / c.mountPoint) + " vfat " + c.options + " 0 0\n";
    }
    const std::vector<RemovableVolume> volumes = ParseRemovableVolumes(list, sys.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        // The mount point identifies a row, since each case mounts its device on a folder of its
        // own.
        const auto found = std::find_if(volumes.begin(), volumes.end(), [&](const RemovableVolume& v) {
            return v.root == mounts / c.mountPoint;
        });
        // Has to be an ASSERT: if a listed volume were missing, the checks below would dereference
        // the end iterator.
        ASSERT_EQ(found != volumes.end(), c.listed);
        if (!c.listed) continue;
        EXPECT_EQ(found->writable, c.writable);
        EXPECT_EQ(found->cdrom, c.cdrom);
    }
}

TEST(RemovableVolumesTest, WriteProtectedCardIsListedWithoutWritableAndBlanksInMountPointsAreUnescaped) {
    TempDir sys("sys"), mounts("mounts");
    AddDisk(sys.Path(), "sdc", "pci0000:00/usb2/2-1", "1", "60000");
    fs::create_directories(mounts / "MY CARD");
    // The doubled backslash puts the four characters \040 into the list, the octal escape for a
    // blank (32) that keeps a mount point in one field. The folder made above has the real blank,
    // and so must the parsed root.
    const std::string list = "/dev/sdc1 " + mounts.Path() + "/MY\\040CARD vfat ro,nosuid 0 0\n";
    const std::vector<RemovableVolume> volumes = ParseRemovableVolumes(list, sys.Path());
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].root, mounts / "MY CARD");
    EXPECT_FALSE(volumes[0].writable);
}

TEST(RemovableVolumesTest, TwoMountsOfOneVolumeGiveOneSourceAndUnknownDevicesNone) {
    TempDir sys("sys"), mounts("mounts");
    AddDisk(sys.Path(), "sdc", "pci0000:00/usb2/2-1", "1", "60000");
    fs::create_directories(mounts / "card");
    // The first two lines name one folder with and without a trailing slash and must merge into
    // one volume. The other two must give nothing: zz9 has no entry in the made-up class/block,
    // and the last name climbs out of /dev.
    const std::string list = "/dev/sdc1 " + mounts.Path() + "/card vfat rw 0 0\n" + "/dev/sdc1 " +
                             mounts.Path() + "/card/ vfat rw 0 0\n" + "/dev/zz9 " + mounts.Path() +
                             " ext4 rw 0 0\n" + "/dev/../etc/passwd " + mounts.Path() + " ext4 rw 0 0\n";
    const std::vector<RemovableVolume> volumes = ParseRemovableVolumes(list, sys.Path());
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].root, mounts / "card");
}
