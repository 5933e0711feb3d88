/*
 * Checks CBlackList against a real ini file: numbered keys under [BlackName], lookup by exact
 * path, and an Add that writes to disk at once. The fixture points VISTRELLE_HOME at a temporary
 * folder and takes the default path from there. Tests mostly write ini text by hand, load a list
 * from it, then compare the index Find returns and the text left in the file. A second list on the
 * same path plays the part of a restart, since it can know only what the file holds.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/db/BlackList.h"
#include "core/db/MediaDb.h"
#include "core/tests/db_test_util.h"
#include "platform/base/Files.h"
#include "tests/support/Env.h"

namespace {

class BlackListTest : public ::testing::Test {
  protected:
    // Asked for here and not in an initializer list: by SetUp all members exist, so the
    // environment already names the temporary folder.
    void SetUp() override { ini = CBlackList::DefaultIniPath(); }
    void WriteIni(const std::string& text) {
        // An ofstream creates the file but no folders, so the parent has to be made first.
        std::filesystem::create_directories(std::filesystem::path(ini).parent_path());
        // The temporary stream closes at the end of this statement, so a list built on the next
        // line reads the complete text.
        std::ofstream(ini, std::ios::binary) << text;
    }
    std::string IniText() { return dbtest::ReadFile(ini); }

    // Must stay declared before `home`, whose initializer reads the folder's path.
    dbtest::TempFolder folder;
    test_support::ScopedEnv home{"VISTRELLE_HOME", folder.Path()};
    std::string ini;
};

TEST_F(BlackListTest, LivesInTheCommonDataFolder) {
    EXPECT_EQ(ini, folder.Path() + "/config/Vistrelle/BlackList.ini");
    CBlackList list(ini);
    EXPECT_EQ(list.Find("/a.jpg"), -1);  // never held an entry, and no file
    list.Add("/media/crash.mov");
    EXPECT_EQ(list.Find("/media/crash.mov"), 0);
    EXPECT_EQ(IniText(), "[BlackName]\n0=\"/media/crash.mov\"\n");
    CBlackList again(ini);
    EXPECT_EQ(again.Find("/media/crash.mov"), 0);
}

TEST_F(BlackListTest, LoadStopsAtTheFirstGapAndAddsAfterIt) {
    // Key 2 is missing, so loading ends after two entries and key 3 is not seen. The next Add then
    // takes key 2, the first free one.
    WriteIni("[BlackName]\n0=/p/a.jpg\n1=/p/b.jpg\n3=/p/d.jpg\n");
    CBlackList list(ini);
    EXPECT_EQ(list.Find("/p/a.jpg"), 0);
    EXPECT_EQ(list.Find("/p/b.jpg"), 1);
    EXPECT_EQ(list.Find("/p/d.jpg"), -1);
    list.Add("/p/c.jpg");
    EXPECT_NE(IniText().find("2=\"/p/c.jpg\""), std::string::npos);
}

TEST_F(BlackListTest, AddingWritesTheNextKeyOnlyForNewPaths) {
    WriteIni("[BlackName]\n0=/p/a.jpg\n1=/p/b.jpg\n2=/p/c.jpg\n");
    CBlackList list(ini);
    const std::string before = IniText();
    list.Add("/p/b.jpg");  // listed already
    EXPECT_EQ(IniText(), before);
    list.Add("/p/B.jpg");  // case matters
    EXPECT_EQ(IniText(), before + "3=\"/p/B.jpg\"\n");
    EXPECT_EQ(list.Find("/p/B.jpg"), 3);
}

TEST_F(BlackListTest, DuplicateLinesNeverMakeAddOverwriteAnEntry) {
    // Positions and keys differ here: the repeated path is held once, so b is found at 1 although
    // its key is 2. The next key has to be 3, after the last key read; counting the distinct
    // entries would give 2 and overwrite b.
    WriteIni("[BlackName]\n0=/p/a.jpg\n1=/p/a.jpg\n2=/p/b.jpg\n");
    CBlackList list(ini);
    EXPECT_EQ(list.Find("/p/a.jpg"), 0);
    EXPECT_EQ(list.Find("/p/b.jpg"), 1);
    list.Add("/p/c.jpg");
    CBlackList reloaded(ini);
    EXPECT_GE(reloaded.Find("/p/a.jpg"), 0);
    EXPECT_GE(reloaded.Find("/p/b.jpg"), 0);
    EXPECT_GE(reloaded.Find("/p/c.jpg"), 0);
    EXPECT_NE(IniText().find("3=\"/p/c.jpg\""), std::string::npos);
}

TEST_F(BlackListTest, AReadOnlyFileIsMadeWritable) {
    WriteIni("[BlackName]\n0=/p/a.jpg\n");
    ASSERT_EQ(chmod(ini.c_str(), 0444), 0);
    // Without this check the final one could pass on a file that was never read-only.
    ASSERT_NE(GetFileAttributesA(ini.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    CBlackList list(ini);
    list.Add("/p/b.jpg");
    EXPECT_EQ(GetFileAttributesA(ini.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_NE(IniText().find("1=\"/p/b.jpg\""), std::string::npos);
}

TEST_F(BlackListTest, AnUnwritableFileKeepsThePathForThisRun) {
    // No folder can be created under /proc, so the write fails whatever rights the test runs with,
    // and only the list in memory can answer Find.
    CBlackList unwritable("/proc/vistrelle-no-such/BlackList.ini");
    unwritable.Add("/p/a.jpg");
    EXPECT_EQ(unwritable.Find("/p/a.jpg"), 0);
}

TEST_F(BlackListTest, MediaDbOwnsTheList) {
    MediaDb db;
    EXPECT_EQ(db.GetBlackList(), nullptr);
    db.SetBlackList(std::make_unique<CBlackList>(ini));
    ASSERT_NE(db.GetBlackList(), nullptr);
    db.GetBlackList()->Add("/p/x.jpg");
    EXPECT_EQ(db.GetBlackList()->Find("/p/x.jpg"), 0);
}

// Paths that the file must keep exactly: longer than any fixed buffer, blanks at either end, quotes of their
// own. Each is found again after the list is loaded anew; entries written unquoted before still read.
TEST_F(BlackListTest, EveryPathComesBackExactlyAfterARestart) {
    const std::string paths[] = {
        "/media/" + std::string(300, 'a') + "/" + std::string(200, 'b') + "/crash.mov",
        "/media/" + std::string(250, 'c') + "/\xc3\xa9t\xc3\xa9 " + std::string(4000, 'd') + ".jpg",
        " /media/leading blank.jpg",
        "/media/trailing blank.jpg  ",
        "\t/media/tab.jpg\t",
        "\"/media/quoted.jpg\"",
        "'/media/single.jpg'",
        "/media/inner \"quote.jpg",
        "/media/line\nbreak.jpg",
        "/media/carriage\r\nreturn.jpg\n",
        "hex:2f61",  // reads as the encoded form would: kept apart from "/a"
        "/media/hex:41.jpg",
    };
    WriteIni("[BlackName]\n0=/p/old.jpg\n");
    {
        // This list is gone before the reload, and the reloaded one starts from the file alone.
        CBlackList list(ini);
        for (const std::string& path : paths)
            list.Add(path.c_str());
        list.Add("");  // nothing to list; it would end the list for the next load
    }
    CBlackList reloaded(ini);
    EXPECT_EQ(reloaded.Find("/p/old.jpg"), 0);
    // The old entry holds key 0, so path i sits at i + 1: twelve paths fill 1 to 12 and the next
    // key is 13. The ignored empty path must not use up a number.
    for (size_t i = 0; i < std::size(paths); ++i)
        EXPECT_EQ(reloaded.Find(paths[i].c_str()), static_cast<std::int64_t>(i + 1))
            << paths[i].substr(0, 40);
    EXPECT_EQ(reloaded.NextKey(), static_cast<int>(std::size(paths)) + 1);
}

}  // namespace
