// The local media cache folder: a cached medium is complete only at its exact size, a broken copy is
// deleted, the file name comes only from a key of a stored medium's form (never a path outside the folder),
// and emptying the folder refuses the root and the home folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "browse/model/MediaCacheFolder.h"
#include "tests/support/Env.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const std::string kMediaKey = "0123456789abcdef0123456789abcdef01234567";
const std::string kPrefixedKey = "u/" + std::string(40, 'e') + "/" + kMediaKey;

void WriteFile(const std::string& path, size_t size) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

class MediaCache : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(cache); }

    test_support::TempDir dir{"media-cache"};
    std::string cache = dir.File("Vistrelle.dirs/.cache");
};

TEST_F(MediaCache, CompleteOnlyAtTheExpectedSize) {
    struct Case {
        const char* what;
        std::optional<size_t> fileSize;  // none: no file
        std::int64_t expected;
        bool complete;
        bool fileLeft;
    };
    const Case cases[] = {
        {"exact size", 1000, 1000, true, true},      {"one byte short", 999, 1000, false, false},
        {"one byte long", 1001, 1000, false, false}, {"empty, expected 0", 0, 0, false, false},
        {"empty, expected 10", 0, 10, false, false}, {"no file", std::nullopt, 1000, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = cache + "/" + kMediaKey;
        fs::remove(file);
        if (c.fileSize) WriteFile(file, *c.fileSize);
        std::string path = "unchanged";
        EXPECT_EQ(FindInMediaCache(kPrefixedKey, &path, cache, c.expected), c.complete);
        EXPECT_EQ(path, c.complete ? file : file + ".sing");
        EXPECT_EQ(fs::exists(file), c.fileLeft);
    }
    // Without an out path the answer is the same.
    WriteFile(cache + "/" + kMediaKey, 10);
    EXPECT_TRUE(FindInMediaCache(kMediaKey, nullptr, cache, 10));
}

// A key read from a damaged or foreign cloud database that walks out of the cache folder names no file:
// the file it points at keeps its bytes, whatever its size.
TEST_F(MediaCache, KeysOfAnotherFormNeverReachOutsideTheFolder) {
    const std::string victim = dir.File("Vistrelle.dirs/victim");
    WriteFile(victim, 5);
    const std::string outside = dir.File("outside/" + kMediaKey);
    WriteFile(outside, 5);
    const std::string keys[] = {
        "u/" + std::string(40, 'e') + "/../victim",
        "../victim",
        "a/" + std::string(40, 'e') + "/../../outside/" + kMediaKey,
        dir.File("outside/" + kMediaKey),
        kMediaKey + "/../../victim",
    };
    for (const std::string& key : keys) {
        std::string path = "unchanged";
        EXPECT_FALSE(FindInMediaCache(key, &path, cache, 1000)) << key;
        EXPECT_EQ(path, "") << key;
    }
    EXPECT_EQ(fs::file_size(victim), 5u);
    EXPECT_EQ(fs::file_size(outside), 5u);
}

// A link in the cache folder under a medium's name is no cached copy: it is removed, never followed.
TEST_F(MediaCache, ALinkUnderAMediumsNameIsRemovedNotFollowed) {
    const std::string target = dir.File("elsewhere");
    WriteFile(target, 7);
    fs::create_symlink(target, cache + "/" + kMediaKey);
    EXPECT_FALSE(FindInMediaCache(kMediaKey, nullptr, cache, 7));
    EXPECT_FALSE(fs::exists(fs::symlink_status(cache + "/" + kMediaKey)));
    EXPECT_EQ(fs::file_size(target), 7u);
}

TEST_F(MediaCache, EmptyingTheFolderTakesEverythingInsideAndKeepsTheFolder) {
    const std::string outsideTarget = dir.File("kept/file");
    WriteFile(outsideTarget, 3);
    WriteFile(cache + "/" + kMediaKey, 10);
    WriteFile(cache + "/.hidden", 1);
    WriteFile(cache + "/sub/deeper/file.sing", 2);
    fs::create_symlink(dir.File("kept"), cache + "/link-to-kept");
    EXPECT_TRUE(DeleteFolderContents(cache));
    EXPECT_TRUE(fs::is_directory(cache));
    EXPECT_TRUE(fs::is_empty(cache));
    EXPECT_EQ(fs::file_size(outsideTarget), 3u);  // a link inside is removed, its target kept
}

// The folder name comes from settings and drive tables: an empty name, the root or the home folder (or one
// above it, or a link to it) is never emptied.
TEST_F(MediaCache, EmptyingRefusesEmptyRootAndHomeFolders) {
    const std::string home = dir.File("home/user");
    WriteFile(home + "/Documents/letter.txt", 4);
    const test_support::ScopedEnv homeEnv("HOME", home);
    const test_support::ScopedEnv programHome("VISTRELLE_HOME", std::nullopt);
    fs::create_symlink(home, dir.File("home-link"));
    for (const std::string& folder :
         {std::string(), home, home + "/", home + "/.", home + "/Documents/..", dir.File("home"),
          dir.File("home-link"), std::string("relative/folder")}) {
        EXPECT_FALSE(DeleteFolderContents(folder)) << folder;
        EXPECT_EQ(fs::file_size(home + "/Documents/letter.txt"), 4u) << folder;
    }
    // A folder inside home is emptied as any other.
    WriteFile(home + "/.cache-folder/file", 1);
    EXPECT_TRUE(DeleteFolderContents(home + "/.cache-folder"));
    EXPECT_TRUE(fs::is_empty(home + "/.cache-folder"));
    EXPECT_TRUE(fs::exists(home + "/Documents/letter.txt"));
}

// The root is checked by the refusal alone (the refusal is tested above with real files on folders that
// may be deleted): the root and names that come back to it are refused before anything is listed.
TEST(MediaCacheRoot, RootIsRefused) {
    for (const char* root : {"/", "//", "/.", "/tmp/..", "/../.."})
        EXPECT_TRUE(IsProtectedFolder(root)) << root;
    EXPECT_FALSE(IsProtectedFolder(fs::temp_directory_path().string() + "/vistrelle-some-cache"));
}

}  // namespace
