/*
 * Exercises the Win32-style file, folder, search and path calls on a POSIX system. The file tests
 * work on real files under the fixture's folder and check the results through the same calls,
 * through the standard library or with stat. Many steps build on what the previous one left on
 * disk or at the file position, so their order matters. Where an error code is checked,
 * GetLastError is read directly after the failing call, before another call can replace it. The
 * path tests mostly work on plain character buffers and need no files, apart from those that ask
 * for the running program's name.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "platform/base/Win32.h"
#include "platform/base/tests/TestSupport.h"
#include "tests/support/Env.h"
#include "tests/support/FileSizeLimit.h"

namespace {

using platform::testing::ReadText;
using platform::testing::TempDir;
using platform::testing::WriteText;

// Path builds a name inside dir_, which comes from the base fixture. Nothing is created by it, so
// it also serves for names that must not exist.
class FilesTest : public platform::testing::IsolatedHomeTest {
  protected:
    std::string Path(const std::string& name) const { return dir_ / name; }
};

TEST_F(FilesTest, CreateReadWriteSeekAndSize) {
    const std::string file = Path("data.bin");
    HANDLE h = CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // CREATE_ALWAYS reports ERROR_ALREADY_EXISTS when it overwrites a file. A success code here
    // shows that the file is new and that no older error was left standing.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &written, nullptr));
    EXPECT_EQ(written, 10u);

    // Four bytes back from the end of ten is offset 6. The read below asks for 8 bytes and gets
    // the 4 that remain, which is a success and not an error.
    EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
    char buffer[8] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "6789");
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(read, 0u);  // end of file: success with nothing read

    // The failure value is also a possible low half of a valid position, so callers need
    // GetLastError to tell the two apart.
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));

    // Past 4 GiB (a sparse file): the high half comes back through its pointer.
    LONG high = 1;
    // The high half is both input and output: 1 and 16 together mean offset 0x100000010. The one
    // byte written there makes the size 0x100000011, reported below as low 17 and high 1.
    EXPECT_EQ(SetFilePointer(h, 16, &high, FILE_BEGIN), 16u);
    EXPECT_EQ(high, 1);
    ASSERT_TRUE(WriteFile(h, "x", 1, &written, nullptr));
    DWORD sizeHigh = 0;
    EXPECT_EQ(GetFileSize(h, &sizeHigh), 17u);
    EXPECT_EQ(sizeHigh, 1u);
    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 0x100000011LL);
    LARGE_INTEGER position{};
    LARGE_INTEGER zero{};
    // Moving by zero from the current position is how the position is queried. The write has
    // advanced it by one byte to the end of the file.
    ASSERT_TRUE(SetFilePointerEx(h, zero, &position, FILE_CURRENT));
    EXPECT_EQ(position.QuadPart, 0x100000011LL);
    // With a null high pointer the result has to fit in 32 bits, and this position does not.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT),
              INVALID_SET_FILE_POINTER);  // no room for the high half

    ASSERT_TRUE(CloseHandle(h));
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ReadFile(h, buffer, 1, &read, nullptr));
}

TEST_F(FilesTest, DispositionsAndErrors) {
    const std::string file = Path("f.txt");
    // The steps form a sequence: the file is missing, CREATE_NEW makes it, a second CREATE_NEW is
    // refused, and OPEN_ALWAYS then opens the existing one.
    EXPECT_EQ(CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_EQ(CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    // OPEN_ALWAYS succeeds here and still sets ERROR_ALREADY_EXISTS, which is how a caller learns
    // that the file was not created. The code has to be read before CloseHandle.
    h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(h);
    // The missing part is the parent folder, so the error is ERROR_PATH_NOT_FOUND and not the
    // ERROR_FILE_NOT_FOUND given for a missing file in an existing folder.
    EXPECT_EQ(CreateFileA(Path("missing/f").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // A folder opens only with backup semantics.
    EXPECT_EQ(CreateFileA(dir_.path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    // The name stays visible while the handle is open and disappears when it is closed.
    h = CreateFileA(Path("temp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE,
                    nullptr);
    EXPECT_TRUE(PathFileExistsA(Path("temp").c_str()));
    CloseHandle(h);
    EXPECT_FALSE(PathFileExistsA(Path("temp").c_str()));
}

TEST_F(FilesTest, AttributesAndTimes) {
    std::filesystem::create_directories(Path("sub"));
    WriteText(Path("sub/.hidden"), "h");
    WriteText(Path("plain.jpg"), "12345");
    // The folder must have the directory bit and no other. The hidden file below is tested with a
    // mask, so further attribute bits on it do not matter.
    EXPECT_EQ(GetFileAttributesA(Path("sub").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_TRUE(GetFileAttributesA(Path("sub/.hidden").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(GetFileAttributesA(Path("nothing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExA(Path("plain.jpg").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 5u);

    // OPEN_EXISTING keeps the content. The time functions work on a handle, so the file has to be
    // open while its time is set and read.
    HANDLE h = CreateFileA(Path("plain.jpg").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // The half second equals 5,000,000 ticks. It makes the comparison fail if the time is stored
    // or read back in whole seconds.
    const FILETIME when = platform::FileTimeFromUnix(1'000'000'000, 500'000'000);
    // The null arguments are the creation and access times, which are left as they are.
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &when));
    FILETIME lastWrite{};
    ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &lastWrite));
    EXPECT_EQ(CompareFileTime(&when, &lastWrite), 0);
    CloseHandle(h);
}

TEST_F(FilesTest, CopyMoveDeleteAndFolders) {
    WriteText(Path("a.txt"), "alpha");
    WriteText(Path("b.txt"), "beta");
    // The last argument is the "fail if it exists" flag: TRUE protects b.txt, while the FALSE
    // below lets the copy replace it.
    EXPECT_FALSE(CopyFileA(Path("a.txt").c_str(), Path("b.txt").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    ASSERT_TRUE(CopyFileA(Path("a.txt").c_str(), Path("b.txt").c_str(), FALSE));
    EXPECT_EQ(ReadText(Path("b.txt")), "alpha");
    // Copying a file onto itself must not destroy it.
    EXPECT_FALSE(CopyFileA(Path("a.txt").c_str(), Path("a.txt").c_str(), FALSE));
    EXPECT_EQ(ReadText(Path("a.txt")), "alpha");

    // A refused move reports ERROR_ALREADY_EXISTS, whereas a refused copy reports
    // ERROR_FILE_EXISTS. Code that tests for a taken name has to know which call it made.
    EXPECT_FALSE(MoveFileA(Path("a.txt").c_str(), Path("b.txt").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    ASSERT_TRUE(MoveFileExA(Path("a.txt").c_str(), Path("b.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(PathFileExistsA(Path("a.txt").c_str()));
    ASSERT_TRUE(MoveFileA(Path("b.txt").c_str(), Path("c.txt").c_str()));
    EXPECT_EQ(ReadText(Path("c.txt")), "alpha");

    ASSERT_TRUE(CreateDirectoryA(Path("dir").c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryA(Path("dir").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CreateDirectoryA(Path("x/y").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // The backslashes must act as separators. If they were taken as part of a file name, dir would
    // stay empty and the removal below would succeed.
    ASSERT_TRUE(MoveFileA(Path("c.txt").c_str(), (dir_.path() + "\\dir\\c.txt").c_str()));
    EXPECT_FALSE(RemoveDirectoryA(Path("dir").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    // DeleteFileA works on files and refuses a folder, and RemoveDirectoryA needs the folder to be
    // empty. That is why c.txt goes first.
    EXPECT_FALSE(DeleteFileA(Path("dir").c_str()));
    ASSERT_TRUE(DeleteFileA(Path("dir/c.txt").c_str()));
    EXPECT_FALSE(DeleteFileA(Path("dir/c.txt").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    ASSERT_TRUE(RemoveDirectoryA(Path("dir").c_str()));
}

// A copy replaces the file a destination link names (the link stays), carries the source's mode and time, and
// a disk that fills up midway leaves the destination as it was with no temporary file.
TEST_F(FilesTest, CopyOntoALinkAndOntoAFullDisk) {
    // The content is far larger than the 1024-byte limit used below, so the copy fails after it
    // has begun and not at the start.
    WriteText(Path("source.jpg"), std::string(40000, 's'));
    // Owner, group and others each get different rights, so a mode that is carried over only in
    // part shows up in the check at the end.
    ASSERT_EQ(chmod(Path("source.jpg").c_str(), 0751), 0);
    // The first entry is the access time and the second the modification time.
    const timespec when[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path("source.jpg").c_str(), when, 0), 0);
    std::filesystem::create_directory(Path("real"));
    WriteText(Path("real/dest.jpg"), "old destination");
    // A relative link target is resolved from the folder that holds the link, so this names the
    // file in real.
    ASSERT_EQ(symlink("real/dest.jpg", Path("dest.jpg").c_str()), 0);

    {
        // The limit ends with this block, because the second copy has to write the full 40000
        // bytes.
        const test_support::FileSizeLimit full(1024);
        EXPECT_FALSE(CopyFileA(Path("source.jpg").c_str(), Path("dest.jpg").c_str(), FALSE));
    }
    EXPECT_EQ(ReadText(Path("real/dest.jpg")), "old destination");
    // A directory_iterator skips "." and "..", so a count of 1 means dest.jpg alone. A temporary
    // file left beside it would make 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("real")), {}), 1);

    ASSERT_TRUE(CopyFileA(Path("source.jpg").c_str(), Path("dest.jpg").c_str(), FALSE));
    EXPECT_TRUE(std::filesystem::is_symlink(Path("dest.jpg")));
    EXPECT_EQ(ReadText(Path("real/dest.jpg")), std::string(40000, 's'));
    struct stat st {};
    ASSERT_EQ(stat(Path("real/dest.jpg").c_str(), &st), 0);
    // The mask removes the file-type bits that st_mode also holds and keeps the permission, set-id
    // and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1'000'000'000);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("real")), {}), 1);
}

TEST_F(FilesTest, FindFilesWithWildcards) {
    std::filesystem::create_directories(Path("scan/sub"));
    WriteText(Path("scan/One.JPG"), "1");
    WriteText(Path("scan/two.jpg"), "22");
    WriteText(Path("scan/notes"), "333");
    // A set is used because the order in which a folder lists its entries is not fixed.
    std::set<std::string> names;
    WIN32_FIND_DATAA data{};
    // Under Windows rules "*.*" also matches names without a dot, so notes and sub are expected
    // along with the two dot entries.
    HANDLE find = FindFirstFileA((dir_.path() + "\\scan\\*.*").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    // FindFirstFileA has already filled data with the first match. A plain while loop on
    // FindNextFileA would skip it.
    do {
        names.insert(data.cFileName);
        if (std::string(data.cFileName) == "sub") {
            EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        }
        if (std::string(data.cFileName) == "notes") {
            EXPECT_EQ(data.nFileSizeLow, 3u);
        }
    } while (FindNextFileA(find, &data));
    // This code marks the normal end of a search, as opposed to a read failure. It is checked
    // before FindClose so that the value still belongs to the last FindNextFileA.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(find));
    EXPECT_EQ(names, (std::set<std::string>{".", "..", "One.JPG", "two.jpg", "notes", "sub"}));

    names.clear();
    // Matching ignores case, so the lower-case pattern must also find One.JPG.
    find = FindFirstFileA(Path("scan/*.jpg").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do
        names.insert(data.cFileName);
    while (FindNextFileA(find, &data));
    FindClose(find);
    EXPECT_EQ(names, (std::set<std::string>{"One.JPG", "two.jpg"}));

    // A pattern without wildcards finds the one entry of that name. Below, a pattern that matches
    // nothing and a missing folder both fail at once, with different error codes and no handle to
    // close.
    find = FindFirstFileA(Path("scan/notes").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "notes");
    FindClose(find);
    EXPECT_EQ(FindFirstFileA(Path("scan/*.png").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFileA(Path("nowhere/*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(PathsTest, RemoveFileSpec) {
    struct Case {
        const char* in;
        const char* out;
        BOOL changed;
    };
    // The cut falls at the last separator, but a root keeps its own: "/a" becomes "/" and "C:\\a"
    // becomes "C:\\". A bare root is left alone and returns FALSE. A trailing separator counts as
    // the cut point, so "/a/b/" loses just that, and a name without a folder becomes empty.
    for (const Case& c :
         {Case{"/a/b/c.jpg", "/a/b", TRUE}, Case{"/a", "/", TRUE}, Case{"/", "/", FALSE},
          Case{"C:\\a\\b", "C:\\a", TRUE}, Case{"C:\\a", "C:\\", TRUE}, Case{"C:\\", "C:\\", FALSE},
          Case{"name.txt", "", TRUE}, Case{"/a/b/", "/a/b", TRUE}}) {
        // The call edits its argument in place, so each case needs a writable copy of the literal.
        char path[MAX_PATH];
        std::strcpy(path, c.in);
        EXPECT_EQ(PathRemoveFileSpecA(path), c.changed) << c.in;
        EXPECT_STREQ(path, c.out) << c.in;
    }
}

TEST(PathsTest, CombineAppendAndComponents) {
    char out[MAX_PATH];
    // Joining also normalizes: "." and ".." are folded, ".." at the root stays there, backslashes
    // come out as slashes, and an absolute second part replaces the first.
    EXPECT_STREQ(PathCombineA(out, "/opt/vistrelle", "enRES"), "/opt/vistrelle/enRES");
    EXPECT_STREQ(PathCombineA(out, "/opt/vistrelle/", "../share/./x"), "/opt/share/x");
    EXPECT_STREQ(PathCombineA(out, "C:\\Vistrelle.dirs", ".lib"), "C:/Vistrelle.dirs/.lib");
    EXPECT_STREQ(PathCombineA(out, "/a", "/abs"), "/abs");
    EXPECT_STREQ(PathCombineA(out, "/", ".."), "/");
    // 300 characters do not fit in MAX_PATH. The call then returns null and empties the buffer, so
    // the "/" from the step before must not survive.
    EXPECT_EQ(PathCombineA(out, std::string(300, 'a').c_str(), "b"), nullptr);
    EXPECT_STREQ(out, "");

    char path[MAX_PATH] = "/home/u";
    EXPECT_TRUE(PathAppendA(path, "\\Vistrelle"));
    EXPECT_STREQ(path, "/home/u/Vistrelle");

    // The name is what follows the last separator, except that a trailing separator stays
    // attached, as in "b/". The extension starts at the last dot of that name, so the dot in a.dir
    // is ignored and .hidden counts as an extension from its first character.
    EXPECT_STREQ(PathFindFileNameA("/a/b/c.jpg"), "c.jpg");
    EXPECT_STREQ(PathFindFileNameA("C:\\a\\b.JPG"), "b.JPG");
    EXPECT_STREQ(PathFindFileNameA("/a/b/"), "b/");
    EXPECT_STREQ(PathFindExtensionA("/a.dir/file.tar.gz"), ".gz");
    EXPECT_STREQ(PathFindExtensionA("/a.dir/file"), "");
    EXPECT_STREQ(PathFindExtensionA("/a/.hidden"), ".hidden");

    // From here the steps share one buffer, each starting from the text the previous one left.
    std::strcpy(path, "/a/b.jpeg");
    EXPECT_TRUE(PathRenameExtensionA(path, ".jpg"));
    EXPECT_STREQ(path, "/a/b.jpg");
    PathRemoveExtensionA(path);
    EXPECT_STREQ(path, "/a/b");
    // The returned pointer addresses the terminating null, so one step back is the separator that
    // was added.
    EXPECT_STREQ(PathAddBackslashA(path) - 1, "/");
    EXPECT_STREQ(path, "/a/b/");
    PathRemoveBackslashA(path);
    EXPECT_STREQ(path, "/a/b");
    PathStripPathA(path);
    EXPECT_STREQ(path, "b");
    EXPECT_TRUE(PathIsRelativeA("a/b"));
    EXPECT_FALSE(PathIsRelativeA("C:\\a"));
}

TEST(PathsTest, ModuleFileNameIsTheExecutable) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(std::string(path), std::filesystem::canonical("/proc/self/exe").string());
    EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA(nullptr), path, MAX_PATH), length);
    // A result equal to the buffer size signals truncation: four bytes hold three characters and
    // the null.
    char small[4];
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 4u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::strlen(small), 3u);
}

TEST(PathsTest, ProgramFolderCanBeNamedForToolsAndTests) {
    // The variable supplies the folder and the call appends the program name. The space in the
    // folder must come through unchanged, and cutting off the name must give the folder back.
    const test_support::ScopedEnv programDir("VISTRELLE_PROGRAM_DIR", "/opt/vistrelle build");
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, path, MAX_PATH), 0u);
    EXPECT_STREQ(path, "/opt/vistrelle build/vistrelle");
    PathRemoveFileSpecA(path);
    EXPECT_STREQ(path, "/opt/vistrelle build");
}

}  // namespace
