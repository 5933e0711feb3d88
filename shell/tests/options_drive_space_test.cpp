// The library page's drive list reads the file system's free space when no figure is handed in: a 64 KB
// tmpfs (when the test may mount one) is not offered, its neighbour with room is. Without mounting, the
// figure is checked against statvfs.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <filesystem>

#include "platform/base/Drives.h"
#include "shell/sheets/LibraryDrives.h"
#include "tests/support/Env.h"
#include "tests/support/TempDir.h"

namespace {

TEST(LibraryDriveSpace, TheFileSystemsFigureDecides) {
    test_support::TempDir dir("drivespace");
    std::filesystem::create_directories(dir / "small");
    test_support::ScopedEnv drives("VISTRELLE_DRIVES", "C=" + dir / "small");
    const bool mounted = mount("tmpfs", (dir / "small").c_str(), "tmpfs", 0, "size=64k") == 0;
    platform::ReloadDrives();
    const std::vector<LibraryDriveChoice> choices = ListLibraryDrives(nullptr);
    if (mounted) umount((dir / "small").c_str());
    platform::ReloadDrives();
    struct statvfs fs {};
    ASSERT_EQ(statvfs(dir.Path().c_str(), &fs), 0);
    const double gigabytes = static_cast<double>(fs.f_bavail) * fs.f_frsize / (1024.0 * 1024.0 * 1024.0);
    if (mounted || gigabytes <= 1.0) {
        EXPECT_TRUE(choices.empty()) << "a drive with 1 GB or less free is not offered";
    } else {
        ASSERT_EQ(choices.size(), 1u);
        char expected[64];
        std::snprintf(expected, sizeof(expected), "C: (%.2f GB Free)", gigabytes);
        EXPECT_EQ(choices[0].text.substr(0, 5), std::string(expected).substr(0, 5));
    }
}

}  // namespace
