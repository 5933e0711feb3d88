/*
 * Checks that a library database survives packing and unpacking byte for byte, and that bad packed
 * files are refused. Both tests build a fresh SQLite file in their own temporary folder and pack
 * it, so expected bytes come from that file and not from constants. The first also lets the xz and
 * sqlite3 command line tools judge the results, which is why both must be installed. The second
 * damages copies of one good packed file and sends each to the same output path.
 */
#include "cloud/layout/LibraryPack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/Commands.h"
#include "tests/support/TempDir.h"

namespace {

using namespace cloud::layout;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The recursive query counts i from 1 to 3000, one row each. The blobs are random, so the file
// differs between runs and must be compared with itself, never with a stored digest. A failing
// sqlite3 is recorded but the path is still returned.
std::string SampleDatabase(const test_support::TempDir& dir) {
    const std::string path = dir.File("webdb");
    const auto made = test_support::RunCommand(
        "sqlite3 " + test_support::Quote(path) +
        " \"create table t(k text, v blob); with recursive n(i) as (select 1 union all select i+1 from n "
        "where i<3000) insert into t select 'key'||i, randomblob(i % 50) from n;\"");
    EXPECT_TRUE(made.Ok()) << "sqlite3: " << made.errors;
    return path;
}

TEST(LibraryPack, RoundTripsADatabaseThatXzReadsToo) {
    const test_support::TempDir dir("pack");
    const std::string database = SampleDatabase(dir);
    ASSERT_TRUE(PackLibraryFile(database, dir.File("webdb.zzz")));
    EXPECT_LT(std::filesystem::file_size(dir.File("webdb.zzz")), std::filesystem::file_size(database));
    // The classic single-file LZMA container: xz unpacks it to the same bytes.
    const auto xz =
        test_support::RunCommand("xz --format=lzma -dc " + test_support::Quote(dir.File("webdb.zzz")) +
                                 " > " + test_support::Quote(dir.File("by-xz")));
    ASSERT_TRUE(xz.Ok()) << xz.errors;
    EXPECT_EQ(ReadText(dir.File("by-xz")), ReadText(database));
    ASSERT_TRUE(UnpackLibraryFile(dir.File("webdb.zzz"), dir.File("back")));
    EXPECT_EQ(ReadText(dir.File("back")), ReadText(database));
    EXPECT_EQ(test_support::CommandOutput("sqlite3 " + test_support::Quote(dir.File("back")) +
                                          " 'select count(*) from t;'"),
              "3000\n");
}

TEST(LibraryPack, RefusesDamagedAndOversizedFiles) {
    const test_support::TempDir dir("pack");
    const std::string database = SampleDatabase(dir);
    const std::string packed = dir.File("webdb.zzz");
    ASSERT_TRUE(PackLibraryFile(database, packed));
    const std::string whole = ReadText(packed);
    const std::string target = dir.File("out");

    // The classic LZMA header takes 13 bytes: 5 of properties, then 8 of unpacked size, so 12
    // bytes end inside it.
    WriteText(dir.File("short"), whole.substr(0, 12));
    EXPECT_FALSE(UnpackLibraryFile(dir.File("short"), target)) << "shorter than the header";
    WriteText(dir.File("cut"), whole.substr(0, whole.size() / 2));
    EXPECT_FALSE(UnpackLibraryFile(dir.File("cut"), target)) << "stream cut in the middle";
    std::string bigger = whole;
    // Byte 5 is the lowest byte of the little-endian size. A database is a whole number of pages,
    // so that byte goes from 0 to 1 and the header promises one byte more than the stream holds.
    bigger[5] = static_cast<char>(bigger[5] + 1);  // the recorded size no longer matches
    WriteText(dir.File("size"), bigger);
    EXPECT_FALSE(UnpackLibraryFile(dir.File("size"), target));
    // The packed file is intact here, so the limit, one byte below the real size, is what must
    // refuse it.
    EXPECT_FALSE(UnpackLibraryFile(packed, target, std::filesystem::file_size(database) - 1))
        << "above the caller's limit";
    // Every refused unpacking above wrote to this one path, so a single check covers them.
    EXPECT_FALSE(std::filesystem::exists(target)) << "nothing half written stays";
    EXPECT_FALSE(PackLibraryFile(dir.File("missing"), dir.File("never")));
}

}  // namespace
