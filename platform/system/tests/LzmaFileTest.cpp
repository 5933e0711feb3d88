// The LZMA file codec against xz's ".lzma" format: our packed files unpack with xz, xz's unpack with ours,
// and broken, cut or oversized streams leave no target behind.
#include "platform/system/LzmaFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/support/Commands.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

using test_support::Quote;
using test_support::TempDir;

// A file that cannot be opened reads as an empty string, so tests that expect no file ask the file
// system instead of comparing the content.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A text that packs well, with some noise so the stream spans several chunks.
std::string SampleText(size_t size) {
    // The seed is fixed and the standard defines the output of mt19937, so each run packs the same
    // text and the size checks below stay stable.
    std::mt19937 random(7);
    std::string text;
    while (text.size() < size)
        text += "row " + std::to_string(random() % 1000) + " of the library\n";
    // The loop stops after the row that reaches the size, so the text may run a few bytes over.
    // The cut makes it exact, which the limits of 99999 and 100000 bytes below depend on.
    return text.substr(0, size);
}

TEST(LzmaFileTest, PackedFilesAreXzLzmaFiles) {
    const TempDir dir("lzmafile");
    const std::string text = SampleText(300000);
    WriteFile(dir / "webdb", text);
    ASSERT_TRUE(platform::LzmaFileCompress(dir / "webdb", dir / "webdb.zzz"));
    EXPECT_LT(std::filesystem::file_size(dir / "webdb.zzz"), text.size() / 4);
    // With -dc xz writes to its standard output and leaves the packed file alone, so the text
    // comes back in the command's output.
    const auto unpacked = test_support::RunCommand("xz --format=lzma -dc " + Quote(dir / "webdb.zzz"));
    ASSERT_TRUE(unpacked.Ok()) << unpacked.errors;
    EXPECT_EQ(unpacked.output, text);
}

TEST(LzmaFileTest, UnpacksXzLzmaFiles) {
    const TempDir dir("lzmafile");
    const std::string text = SampleText(200000);
    WriteFile(dir / "plain", text);
    const auto packed = test_support::RunCommand("xz --format=lzma -c " + Quote(dir / "plain"));
    ASSERT_TRUE(packed.Ok()) << packed.errors;
    WriteFile(dir / "packed", packed.output);
    // The last argument is the most bytes the unpacked file may have, here 1048576 for a text of
    // 200000.
    ASSERT_TRUE(platform::LzmaFileUncompress(dir / "packed", dir / "out", 1 << 20));
    EXPECT_EQ(ReadFile(dir / "out"), text);
}

TEST(LzmaFileTest, RefusesCutBrokenAndOversizedStreams) {
    const TempDir dir("lzmafile");
    WriteFile(dir / "plain", SampleText(100000));
    ASSERT_TRUE(platform::LzmaFileCompress(dir / "plain", dir / "packed"));
    const std::string packed = ReadFile(dir / "packed");

    // Half a stream still begins with a valid header, so the failure shows up only after some text
    // has been decoded. The target must be missing even then.
    WriteFile(dir / "cut", packed.substr(0, packed.size() / 2));
    EXPECT_FALSE(platform::LzmaFileUncompress(dir / "cut", dir / "out", 1 << 20));
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));

    std::string broken = packed;
    broken[0] = static_cast<char>(0xff);  // properties no decoder accepts
    WriteFile(dir / "broken", broken);
    EXPECT_FALSE(platform::LzmaFileUncompress(dir / "broken", dir / "out", 1 << 20));

    // The limit is inclusive: the text has 100000 bytes, so 99999 is refused and 100000 passes.
    // The refused run comes first, so that the check for a missing target is not met by the output
    // of the good one.
    EXPECT_FALSE(platform::LzmaFileUncompress(dir / "packed", dir / "out", 99999));
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    EXPECT_TRUE(platform::LzmaFileUncompress(dir / "packed", dir / "out", 100000));

    EXPECT_FALSE(platform::LzmaFileUncompress(dir / "missing", dir / "out2", 1 << 20));
    EXPECT_FALSE(std::filesystem::exists(dir / "out2"));
}

// The target is often the local copy of the library: a failed pack or unpack over it leaves it as it was,
// with nothing beside it.
TEST(LzmaFileTest, AFailedRunLeavesTheOldTargetAsItWas) {
    const TempDir dir("lzmafile");
    WriteFile(dir / "plain", SampleText(100000));
    ASSERT_TRUE(platform::LzmaFileCompress(dir / "plain", dir / "packed"));
    // The first 2000 bytes hold the header and the start of the data, so decoding begins properly
    // and then runs out of input.
    WriteFile(dir / "cut", ReadFile(dir / "packed").substr(0, 2000));
    const std::string old = "the library as it was";
    const struct {
        const char* name;
        // The runs are stored as functions and called in the loop, because each needs the old
        // target written afresh just before it starts.
        std::function<bool()> run;
    } failures[] = {
        {"cut stream", [&] { return platform::LzmaFileUncompress(dir / "cut", dir / "target", 1 << 20); }},
        {"over the limit",
         [&] { return platform::LzmaFileUncompress(dir / "packed", dir / "target", 99999); }},
        {"full disk",
         [&] {
             // The limit lives only as long as this call. It is gone before the loop reads the
             // target back and before the next round writes it again.
             const test_support::FileSizeLimit fullDisk(1000);
             return platform::LzmaFileCompress(dir / "plain", dir / "target");
         }},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.name);
        WriteFile(dir / "target", old);
        EXPECT_FALSE(failure.run());
        EXPECT_EQ(ReadFile(dir / "target"), old);
        // The whole folder is listed and not just the target, so a temporary file left beside it
        // would show up as a fifth name.
        EXPECT_EQ(test_support::FolderEntries(dir.Path()),
                  (std::vector<std::string>{"cut", "packed", "plain", "target"}));
    }
}

TEST(LzmaFileTest, EmptyFileRoundTrips) {
    const TempDir dir("lzmafile");
    WriteFile(dir / "empty", "");
    ASSERT_TRUE(platform::LzmaFileCompress(dir / "empty", dir / "packed"));
    // A limit of 0 still allows an empty result, as nothing is written beyond it.
    ASSERT_TRUE(platform::LzmaFileUncompress(dir / "packed", dir / "out", 0));
    EXPECT_EQ(ReadFile(dir / "out"), "");
}

}  // namespace
