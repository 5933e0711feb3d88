/*
 * Exercises the path helpers and the row allocator against real folders and buffers. The directory
 * tests work inside a temporary folder, once with a plain slash path and once with a drive letter
 * mapped to a subfolder through an environment variable. The remaining tests check in-place path
 * trimming, the path beside the running program, length-limited copying and the layout of row
 * blocks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/services/PathUtils.h"
#include "platform/base/Win32.h"
#include "services_temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(ServicesPathsTest, CreateDirectoryChainOnSlashPath) {
    ServicesTempDir dir;
    const std::string path = dir.File("a/b/c");
    EXPECT_TRUE(CreateDirectoryChain(path.c_str()));
    EXPECT_TRUE(fs::is_directory(path));
    // Everything exists already: the last creation reports it, nothing breaks.
    EXPECT_FALSE(CreateDirectoryChain(path.c_str()));
    // Only the last folder decides the result: a and b are already there, but d is new, so this is
    // true.
    EXPECT_TRUE(CreateDirectoryChain(dir.File("a/b/d").c_str()));
    EXPECT_TRUE(fs::is_directory(dir.File("a/b/d")));
    EXPECT_FALSE(CreateDirectoryChain(nullptr));
}

TEST(ServicesPathsTest, CreateDirectoryChainOnDriveLetterPath) {
    ServicesTempDir dir;
    ScopedEnv drives("VISTRELLE_DRIVES", "C=" + dir.Path() + ";D=" + dir.File("d"));
    fs::create_directory(dir.File("d"));
    // The variable and the folder for D: are both in place before the drive table is reloaded, so
    // the paths below resolve under d.
    platform::ReloadDrives();
    EXPECT_TRUE(CreateDirectoryChain("D:\\a\\b\\c"));
    EXPECT_TRUE(fs::is_directory(dir.File("d/a/b/c")));
    EXPECT_TRUE(CreateDirectoryChain("D:/x/y"));
    EXPECT_TRUE(fs::is_directory(dir.File("d/x/y")));
    platform::ReloadDrives();
}

// The slash is kept only for the Unix root: "/file" becomes "/", but "C:\a" becomes "C:". A name
// without a separator leaves an empty string.
TEST(ServicesPathsTest, StripFileName) {
    const struct {
        const char* path;
        const char* stripped;
    } cases[] = {
        {"/home/user/file.jpg", "/home/user"},
        {"/home/user/", "/home/user"},
        {"/file", "/"},
        {"C:\\a\\b.txt", "C:\\a"},
        {"C:\\a", "C:"},
        {"name", ""},
    };
    for (const auto& c : cases) {
        // StripFileName edits its argument, so each case needs a writable copy.
        char buffer[MAX_PATH];
        std::strcpy(buffer, c.path);
        StripFileName(buffer);
        EXPECT_STREQ(buffer, c.stripped) << c.path;
    }
}

TEST(ServicesPathsTest, ModuleFilePathIsBesideTheProgram) {
    char destination[MAX_PATH] = "junk";
    ASSERT_TRUE(GetModuleFilePath(destination, nullptr, "dumy.dll"));
    const fs::path program = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(fs::path(destination), program.parent_path() / "dumy.dll");
}

TEST(ServicesPathsTest, ToWidePathCopiesWithoutCuttingCharacters) {
    char wide[MAX_PATH];
    EXPECT_STREQ(ToWidePath("/tmp/fotó.jpg", wide), "/tmp/fotó.jpg");
    // 258 ASCII bytes then a two-byte character: only 259 bytes fit, so the character is left out whole.
    const std::string longPath = std::string(258, 'a') + "é";
    ToWidePath(longPath.c_str(), wide);
    EXPECT_EQ(std::string(wide), std::string(258, 'a'));
}

TEST(ServicesPathsTest, RowArrayRowsAreAlignedAndStrided) {
    uint8_t** rows = AllocRowArray(21, 5);
    ASSERT_NE(rows, nullptr);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(rows[i]) % 16, 0u);
        // Rows of 21 bytes are rounded up to a stride of 32, the next multiple of 16, so row 4
        // starts 128 bytes after row 0.
        EXPECT_EQ(rows[i] - rows[0], i * 32);
        std::memset(rows[i], i, 21);  // every row is writable over its bytes
    }
    FreeRowArray(rows);

    // Zero rows still give a non-null table that has to be freed; null is reserved for failure.
    uint8_t** none = AllocRowArray(8, 0);
    ASSERT_NE(none, nullptr);
    FreeRowArray(none);
    EXPECT_EQ(AllocRowArray(-1, 3), nullptr);
    EXPECT_EQ(AllocRowArray(0x40000000, 4), nullptr);  // too large for one block
    FreeRowArray(nullptr);
}

}  // namespace
