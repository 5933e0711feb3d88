// Fixtures shared by the device tests: a folder that libgphoto2's directory driver serves as a
// camera, a SANE configuration that enables only the "test" backend, and a real tmpfs mount (tests run as
// root).
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/Env.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace device_test {

// A disk under <sys>/devices/<bus>/block/<disk>, with one partition <disk>1, both reachable from class/block
// as the kernel's /sys shows them.
inline void AddDisk(const std::string& sys, const std::string& disk, const std::string& bus,
                    const std::string& removable, const std::string& size) {
    namespace fs = std::filesystem;
    const fs::path diskDir = fs::path(sys) / "devices" / bus / "block" / disk;
    fs::create_directories(diskDir / (disk + "1"));
    test_support::WriteFileText((diskDir / "removable").string(), removable + "\n");
    test_support::WriteFileText((diskDir / "size").string(), size + "\n");
    test_support::WriteFileText((diskDir / (disk + "1") / "size").string(), size + "\n");
    fs::create_directories(fs::path(sys) / "class" / "block");
    fs::create_symlink(diskDir, fs::path(sys) / "class" / "block" / disk);
    fs::create_symlink(diskDir / (disk + "1"), fs::path(sys) / "class" / "block" / (disk + "1"));
}

// Folders that the removable-volume table takes for cards in USB readers, through a made-up mount list and
// /sys tree (VISTRELLE_MOUNTS, VISTRELLE_SYSFS; VISTRELLE_DRIVES is cleared for the scope).
class FakeCards {
  public:
    FakeCards()
        : dir_("cards"),
          mounts_("VISTRELLE_MOUNTS", dir_ / "mounts"),
          sys_("VISTRELLE_SYSFS", dir_ / "sys"),
          drives_("VISTRELLE_DRIVES", std::nullopt) {
        test_support::WriteFileText(dir_ / "mounts", "");
    }

    // Mounts `folder` as the next card, read-only or not.
    void Add(const std::string& folder, bool readOnly) {
        const std::string disk = std::string("sd") + static_cast<char>('b' + count_++);
        AddDisk(dir_ / "sys", disk, "pci0000:00/usb1/1-" + std::to_string(count_), "1", "60000");
        list_ += "/dev/" + disk + "1 " + folder + " vfat " + (readOnly ? "ro" : "rw") + ",nosuid 0 0\n";
        test_support::WriteFileText(dir_ / "mounts", list_);
    }
    // Takes the card mounted at `folder` out of the mount list.
    void Remove(const std::string& folder) {
        const std::string mountedAt = " " + folder + " ";
        std::string kept, line;
        std::istringstream lines(list_);
        while (std::getline(lines, line))
            if (line.find(mountedAt) == std::string::npos) kept += line + "\n";
        list_ = kept;
        test_support::WriteFileText(dir_ / "mounts", list_);
    }

  private:
    test_support::TempDir dir_;
    test_support::ScopedEnv mounts_, sys_, drives_;
    std::string list_;
    int count_ = 0;
};

// SANE reads dll.conf from SANE_CONFIG_DIR; this one names the test backend alone, so no real scanner is
// probed. The variable stays set for the life of the object.
class SaneTestBackend {
  public:
    // A three-pass scanner sends a colour page as one frame per colour.
    explicit SaneTestBackend(bool threePass = false) : dir_("sane"), env_("SANE_CONFIG_DIR", dir_.Path()) {
        test_support::WriteFileText(dir_ / "dll.conf", "test\n");
        test_support::WriteFileText(
            dir_ / "test.conf",
            std::string(kTestBackendHead) + (threePass ? "true" : "false") + kTestBackendTail);
    }

  private:
    // The backend takes every value from its file (an absent one is zero), so all are given.
    static constexpr const char* kTestBackendHead =
        "number_of_devices 1\nmode Gray\ndepth 8\nhand-scanner false\nthree-pass ";
    static constexpr const char* kTestBackendTail =
        "\nthree-pass-order RGB\n"
        "resolution_min 1.0\nresolution_max 1200.0\nresolution_quant 1.0\nresolution 50.0\n"
        "test-picture \"Color pattern\"\ninvert-endianess false\nread-limit false\nread-limit-size 1\n"
        "read-delay false\nread-delay-duration 1000\nread-status-code \"Default\"\nfuzzy-parameters false\n"
        "ppl-loss 0\nnon-blocking false\nselect-fd false\nenable-test-options false\ngeometry_min 0.0\n"
        "geometry_max 200.0\ngeometry_quant 1.0\ntl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n";
    test_support::TempDir dir_;
    test_support::ScopedEnv env_;
};

// A tmpfs on `folder` for the scope; a mount that fails fails the test.
class ScopedTmpfs {
  public:
    explicit ScopedTmpfs(const std::string& folder) : folder_(folder) {
        mounted_ = mount("vistrelle-test", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
        EXPECT_TRUE(mounted_) << "mount tmpfs on " << folder << ": " << std::strerror(errno);
    }
    ~ScopedTmpfs() { Unmount(); }
    void Unmount() {
        if (mounted_) {
            EXPECT_EQ(umount(folder_.c_str()), 0) << std::strerror(errno);
        }
        mounted_ = false;
    }

  private:
    std::string folder_;
    bool mounted_ = false;
};

}  // namespace device_test
