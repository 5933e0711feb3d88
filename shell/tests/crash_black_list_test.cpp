#include "shell/crash/CrashBlackList.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "core/db/BlackList.h"
#include "media/files/raw/FileRAW.h"
#include "media/files/raw/RawOpenGuard.h"
#include "shell/crash/RawBlackList.h"
#include "tests/support/Deadline.h"
#include "tests/support/TempDir.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct BlackListCase {
    const char* name;
    const char* before;  // null: no file
    const char* after;
};

class CrashBlackListFile : public ::testing::TestWithParam<BlackListCase> {};

// The entry lands where the program's own reader finds it, and every other byte stays.
TEST_P(CrashBlackListFile, AddsThePathUnderTheFirstFreeKey) {
    test_support::TempDir dir("crash-black-list");
    const std::string ini = dir / "BlackList.ini";
    if (GetParam().before) std::ofstream(ini, std::ios::binary) << GetParam().before;
    ASSERT_TRUE(crash::AddToBlackListFile(ini.c_str(), "/photos/bad one.jpg"));
    EXPECT_EQ(ReadAll(ini), GetParam().after);
    CBlackList reader(ini);
    EXPECT_GE(reader.Find("/photos/bad one.jpg"), 0);
    EXPECT_FALSE(std::filesystem::exists(ini + ".crash"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, CrashBlackListFile,
    ::testing::Values(BlackListCase{"NoFile", nullptr, "[BlackName]\n0=\"/photos/bad one.jpg\"\n"},
                      BlackListCase{"Empty", "", "[BlackName]\n0=\"/photos/bad one.jpg\"\n"},
                      BlackListCase{"Appended", "[BlackName]\n0=\"/a.jpg\"\n",
                                    "[BlackName]\n0=\"/a.jpg\"\n1=\"/photos/bad one.jpg\"\n"},
                      BlackListCase{
                          "SectionInTheMiddle", "[BlackName]\n0=\"/a.jpg\"\n\n[Other]\nkeep=yes\n",
                          "[BlackName]\n0=\"/a.jpg\"\n1=\"/photos/bad one.jpg\"\n\n[Other]\nkeep=yes\n"},
                      BlackListCase{"GapInTheKeys", "[blackname]\n0=/a.jpg\n2=/c.jpg\n",
                                    "[blackname]\n0=/a.jpg\n2=/c.jpg\n1=\"/photos/bad one.jpg\"\n"},
                      BlackListCase{"CarriageReturns", "[BlackName]\r\n0=\"/a.jpg\"\r\n",
                                    "[BlackName]\r\n0=\"/a.jpg\"\r\n1=\"/photos/bad one.jpg\"\r\n"},
                      BlackListCase{"NoLastLineEnd", "[Other]\nkeep=yes",
                                    "[Other]\nkeep=yes\n[BlackName]\n0=\"/photos/bad one.jpg\"\n"},
                      BlackListCase{"AlreadyListed", "[BlackName]\n0=\"/photos/bad one.jpg\"\n",
                                    "[BlackName]\n0=\"/photos/bad one.jpg\"\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A path with a line break (a legal file name) must not break the INI line: the crash writer and the
// program's own writer store it alike, and the list finds it after a restart.
TEST(CrashBlackList, APathWithALineBreakIsFoundAfterARestart) {
    test_support::TempDir dir("crash-black-list-newline");
    const std::string ini = dir / "BlackList.ini";
    const std::string path = "/photos/two\nlines.jpg";
    ASSERT_TRUE(crash::AddToBlackListFile(ini.c_str(), path.c_str()));
    ASSERT_TRUE(crash::AddToBlackListFile(ini.c_str(), path.c_str()));  // listed once
    ASSERT_TRUE(crash::AddToBlackListFile(ini.c_str(), "/photos/after.jpg"));
    CBlackList reader(ini);
    EXPECT_EQ(reader.Find(path.c_str()), 0);
    EXPECT_EQ(reader.Find("/photos/after.jpg"), 1);
    EXPECT_EQ(reader.Find("/photos/two"), -1);
    EXPECT_EQ(reader.NextKey(), 2);
}

TEST(CrashBlackList, RefusesWhatItCannotDoWithoutHarm) {
    test_support::TempDir dir("crash-black-list-refuse");
    EXPECT_FALSE(crash::AddToBlackListFile((dir / "missing-folder/BlackList.ini").c_str(), "/a.jpg"));
    EXPECT_FALSE(crash::AddToBlackListFile((dir / "BlackList.ini").c_str(), ""));
    const std::string big = dir / "Big.ini";
    std::ofstream(big) << "[BlackName]\n" << std::string(300 * 1024, ';') << "\n";
    EXPECT_FALSE(crash::AddToBlackListFile(big.c_str(), "/a.jpg"));
    EXPECT_EQ(ReadAll(big).size(), 12u + 300 * 1024 + 1) << "a file too large to read whole is left alone";
}

// A RAW file that makes LibRaw loop for minutes while reading its sizes: the child reading them is ended at
// the time limit and the file goes on the black list, as a crash would put it there. A sound file still
// opens.
TEST(CrashBlackList, RawFilesThatHangLibRawAreEndedAndBlackListed) {
    test_support::TempDir dir("raw-black-list");
    const std::string ini = dir / "BlackList.ini";
    crash::BlackListUnreadableRawFiles(ini, std::chrono::seconds(2));
    const std::string hang = std::string(VISTRELLE_SOURCE_DIR) + "/fuzz/seeds/raw/libraw-phaseone-hang.dng";
    const std::string sound = std::string(VISTRELLE_SOURCE_DIR) + "/fuzz/seeds/raw/upright.dng";
    // A deadline far past the limit only ends a test that hangs.
    const std::optional<int> opened = test_support::RunWithDeadline<int>(std::chrono::minutes(3), [hang] {
        CFileRAW file;
        return file.Open(hang.c_str(), kMediaFileRead, nullptr);
    });
    ASSERT_TRUE(opened.has_value()) << "opening the file did not end";
    EXPECT_EQ(*opened, 0);
    EXPECT_GE(CBlackList(ini).Find(hang.c_str()), 0);
    CFileRAW file;
    EXPECT_EQ(file.Open(sound.c_str(), kMediaFileRead, nullptr), 1);
    EXPECT_LT(CBlackList(ini).Find(sound.c_str()), 0);
    rawdecode::SetOpenGuardSettings({});
}

}  // namespace
