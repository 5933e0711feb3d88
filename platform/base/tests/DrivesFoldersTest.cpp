/*
 * Points environment variables at scratch folders, then calls the Win32-style drive, folder and
 * temporary file functions and compares their answers with the real paths. The drive tests share a
 * fixture that injects three drives, the folder tests run in an isolated home, and the remaining
 * tests set up their own variables.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/base/Win32.h"
#include "platform/base/tests/TestSupport.h"

namespace {

using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::WriteText;

// The member order matters: the roots are built from dir_ and the drive table from the roots.
// Destruction runs in reverse, so the variable is released before the scratch folder.
class DriveTableTest : public ::testing::Test {
  protected:
    TempDir dir_;
    std::string c_ = dir_ / "c";
    std::string d_ = dir_ / "d";
    std::string e_ = dir_ / "e";
    // The entries differ in form: D ends in a slash, and E has a lower-case letter and a type
    // suffix. The tests expect a root without the slash, an upper-case letter and DRIVE_REMOVABLE.
    ScopedEnv drives_{"VISTRELLE_DRIVES", "C=" + c_ + ";D=" + d_ + "/;e=" + e_ + "|removable"};

    void SetUp() override {
        for (const auto& path : {c_, d_, e_})
            std::filesystem::create_directories(path);
    }
};

TEST_F(DriveTableTest, InjectedTableDefinesLettersAndTypes) {
    // Bit 0 stands for A, so C, D and E are bits 2 to 4.
    EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 3) | (1u << 4));
    char list[64];
    const DWORD length = GetLogicalDriveStringsA(sizeof list, list);
    // Three entries of four bytes, each with its null, plus a closing null make 13. The returned
    // length leaves the closing null out, hence length + 1; the explicit 13 keeps the literal from
    // ending at its first null.
    EXPECT_EQ(std::string(list, length + 1), std::string("C:\\\0D:\\\0E:\\\0\0", 13));
    EXPECT_EQ(GetLogicalDriveStringsA(4, list), 13u);  // too small: the size needed

    EXPECT_EQ(GetDriveTypeA("C:\\"), static_cast<UINT>(DRIVE_FIXED));
    EXPECT_EQ(GetDriveTypeA("d:/"), static_cast<UINT>(DRIVE_FIXED));
    EXPECT_EQ(GetDriveTypeA("E:"), static_cast<UINT>(DRIVE_REMOVABLE));
    EXPECT_EQ(GetDriveTypeA("F:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
    EXPECT_EQ(GetDriveTypeA(d_.c_str()), static_cast<UINT>(DRIVE_FIXED));

    EXPECT_EQ(platform::DriveRoot('d'), d_);
    EXPECT_EQ(platform::DriveLetterOfPath(d_ + "/x/y.jpg"), 'D');
    EXPECT_EQ(platform::DriveLetterOfPath(dir_ / "elsewhere"), 0);
}

TEST_F(DriveTableTest, DriveLetterPathsMapOntoDriveRoots) {
    struct Case {
        const char* windows;
        std::string native;
    };
    for (const Case& c : {Case{"D:\\Vistrelle.dirs\\.lib", d_ + "/Vistrelle.dirs/.lib"},
                          Case{"d:/a/b", d_ + "/a/b"}, Case{"C:", c_}, Case{"C:\\", c_},
                          Case{"relative\\name.jpg", "relative/name.jpg"}, Case{"/abs/path", "/abs/path"}}) {
        // The fallback text turns a missing result into an ordinary mismatch that names the input
        // path.
        EXPECT_EQ(platform::ToNativePath(c.windows).value_or("<none>"), c.native) << c.windows;
    }
    EXPECT_FALSE(platform::ToNativePath("Q:\\x"));
    EXPECT_FALSE(platform::ToNativePath(nullptr));

    // The file functions take such paths as they are.
    ASSERT_TRUE(CreateDirectoryA("D:\\Vistrelle.dirs", nullptr));
    // Parent and child take separate calls, since CreateDirectoryA makes one level at a time.
    ASSERT_TRUE(CreateDirectoryA("D:\\Vistrelle.dirs\\.lib", nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(d_ + "/Vistrelle.dirs/.lib"));
    EXPECT_TRUE(PathIsDirectoryA("D:/Vistrelle.dirs/.lib"));
    EXPECT_FALSE(CreateDirectoryA("Q:\\x", nullptr));
}

TEST_F(DriveTableTest, FreeSpaceAndVolumeInformation) {
    ULARGE_INTEGER free{}, total{}, totalFree{};
    ASSERT_TRUE(GetDiskFreeSpaceExA("D:\\", &free, &total, &totalFree));
    EXPECT_GT(total.QuadPart, 0u);
    EXPECT_LE(free.QuadPart, total.QuadPart);
    EXPECT_FALSE(GetDiskFreeSpaceExA("Q:\\", &free, nullptr, nullptr));

    char label[64], fs[32];
    DWORD serialD = 0, serialE = 0;
    ASSERT_TRUE(
        GetVolumeInformationA("D:\\", label, sizeof label, &serialD, nullptr, nullptr, fs, sizeof fs));
    // The label expected is the last component of the drive's root folder.
    EXPECT_STREQ(label, "d");
    ASSERT_TRUE(GetVolumeInformationA("E:\\", nullptr, 0, &serialE, nullptr, nullptr, nullptr, 0));
    // Both roots lie in the same scratch folder, so the serial has to come from something other
    // than the file system they share.
    EXPECT_NE(serialD, serialE);
}

TEST(DriveDiscoveryTest, HomeIsDriveCWithoutInjection) {
    TempDir dir;
    ScopedEnv drives("VISTRELLE_DRIVES", std::nullopt);
    ScopedEnv home("VISTRELLE_HOME", dir.path());
    const auto table = platform::GetDrives();
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table[0].letter, 'C');
    EXPECT_EQ(table[0].root, dir / "home");
    // Further entries depend on the machine running the test, so only their type is checked.
    for (const auto& drive : table) {
        EXPECT_TRUE(drive.type == DRIVE_FIXED || drive.type == DRIVE_REMOVABLE) << drive.root;
    }
}

class FoldersTest : public platform::testing::IsolatedHomeTest {};

TEST_F(FoldersTest, DataFoldersFollowVistrelleHome) {
    char path[MAX_PATH];
    // S_FALSE means that the folder does not exist yet; the path is filled in all the same.
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path), S_FALSE);
    EXPECT_EQ(std::string(path), dir_ / "config");
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, TRUE));
    EXPECT_EQ(std::string(path), dir_ / "data");
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "data"));
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    EXPECT_EQ(std::string(path), dir_ / "data");
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_DRIVES, nullptr, 0, path), E_INVALIDARG);
}

TEST_F(FoldersTest, UserFoldersComeFromUserDirsWithFallbacks) {
    std::filesystem::create_directories(dir_ / "config");
    // Covers a path under $HOME, an absolute path, and a bare "$HOME/", which gives no folder of
    // its own, so music falls back to home/Music. Documents and Desktop have no entry and fall
    // back as well.
    WriteText(dir_ / "config/user-dirs.dirs",
              "# written by xdg-user-dirs-update\n"
              "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
              "XDG_VIDEOS_DIR=\"/media/videos\"\n"
              "XDG_MUSIC_DIR=\"$HOME/\"\n");
    struct Case {
        int csidl;
        std::string expected;
    };
    for (const Case& c :
         {Case{CSIDL_MYPICTURES, dir_ / "home/Bilder"}, Case{CSIDL_MYVIDEO, "/media/videos"},
          Case{CSIDL_MYMUSIC, dir_ / "home/Music"}, Case{CSIDL_PERSONAL, dir_ / "home/Documents"},
          Case{CSIDL_DESKTOPDIRECTORY, dir_ / "home/Desktop"}, Case{CSIDL_PROFILE, dir_ / "home"}}) {
        EXPECT_EQ(platform::SpecialFolder(c.csidl), c.expected) << c.csidl;
    }
    char path[MAX_PATH];
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_PERSONAL, FALSE));  // not there yet
    EXPECT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_PERSONAL, TRUE));
    EXPECT_EQ(std::string(path), dir_ / "home/Documents");
}

TEST(TempFolderTest, TempPathFollowsTmpdir) {
    TempDir dir;
    ScopedEnv tmp("TMPDIR", dir.path() + "/");
    char path[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, path);
    EXPECT_EQ(std::string(path, length), dir.path() + "/");
    // Too small a buffer yields the size needed, terminator included. `path` is used again below,
    // so this call must leave its contents alone.
    EXPECT_EQ(GetTempPathA(2, path), length + 1);

    char name[MAX_PATH];
    // Passing 0 lets the function choose the number and create the file, which is why it must
    // exist afterwards. Only the first three letters of the prefix are used.
    const UINT unique = GetTempFileNameA(path, "vistrelle", 0, name);
    ASSERT_NE(unique, 0u);
    EXPECT_TRUE(PathFileExistsA(name));
    EXPECT_EQ(std::string(PathFindFileNameA(name)).substr(0, 3), "vis");
    EXPECT_STREQ(PathFindExtensionA(name), ".tmp");
}

}  // namespace
