#include "cloud/layout/FileDigests.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/Commands.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

using cloud::layout::ComputeFileContentMd5;
using cloud::layout::ComputeMediaKey;
using test_support::Quote;
using test_support::RunCommand;
using test_support::TempDir;

constexpr int64_t kMiB = 1 << 20;
constexpr int64_t kGiB = 1LL << 30;

// A sparse file of the given size with a marker (its own offset, as text) at each listed offset inside it,
// so that hashing a block from the wrong place gives another key.
void MakeMarkedFile(const std::string& path, int64_t size, const std::vector<int64_t>& markers) {
    const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    for (int64_t at : markers) {
        const std::string mark = "@" + std::to_string(at) + "#";
        if (at < 0 || at >= size) continue;
        const auto length =
            static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(mark.size()), size - at));
        ASSERT_EQ(pwrite(fd, mark.data(), length, at), static_cast<ssize_t>(length));
    }
    close(fd);
}

// sha1sum over the size (8 bytes, least significant first), the first min(size, 50 MiB) bytes and, when
// given, the 16,384 bytes (or fewer at the end) at tailOffset.
std::string Sha1sumKey(const std::string& path, int64_t size, int64_t tailOffset) {
    std::string command =
        "{ printf \"$(python3 -c 'import struct,sys; print(\"\".join(\"\\\\%03o\" % b for b in "
        "struct.pack(\"<q\", int(sys.argv[1]))))' " +
        std::to_string(size) + ")\"; head -c " + std::to_string(std::min(size, 50 * kMiB)) + " " +
        Quote(path) + ";";
    if (tailOffset >= 0)
        command += " dd if=" + Quote(path) +
                   " bs=16384 count=1 iflag=skip_bytes skip=" + std::to_string(tailOffset) + " 2>/dev/null;";
    command += " } | sha1sum | cut -c1-40";
    const auto result = RunCommand(command);
    EXPECT_TRUE(result.Ok()) << result.errors;
    return result.output.substr(0, 40);
}

struct KeyCase {
    const char* name;
    int64_t size;
    int64_t tailOffset;  // -1: no extra block
};

void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

class MediaKeyTable : public testing::TestWithParam<KeyCase> {};

TEST_P(MediaKeyTable, EqualsSha1sumOverTheSameBytes) {
    const KeyCase& c = GetParam();
    TempDir dir("mediakey");
    const std::string path = dir / "medium";
    MakeMarkedFile(path, c.size,
                   {0, 16383, 10 * kMiB, 50 * kMiB - 20, 50 * kMiB, 2 * kGiB - 40 * kMiB, 2 * kGiB + 5,
                    4 * kGiB + 10 * kMiB, c.size - 10});
    std::string key;
    ASSERT_EQ(ComputeMediaKey(path, key), c.size);
    EXPECT_EQ(key, Sha1sumKey(path, c.size, c.tailOffset));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, MediaKeyTable,
    testing::Values(KeyCase{"OneByte", 1, -1}, KeyCase{"OneBlockAndABit", 16385, -1},
                    KeyCase{"Exactly50MiB", 50 * kMiB, -1},
                    KeyCase{"FiftyMiBAndOne", 50 * kMiB + 1, 1},  // offset 1: the block starting at byte 1
                    KeyCase{"SixtyMiB", 60 * kMiB, 10 * kMiB},
                    // Low 32 bits less 50 MiB still positive: the block at 2 GiB - 40 MiB.
                    KeyCase{"TwoGiBAndTen", 2 * kGiB + 10 * kMiB, 2 * kGiB - 40 * kMiB},
                    // The signed 32-bit offset is negative: the block after the first 50 MiB.
                    KeyCase{"ThreeGiB", 3 * kGiB, 50 * kMiB},
                    // Past 4 GiB only the low 32 bits count: the block at 10 MiB.
                    KeyCase{"FourGiBAndSixty", 4 * kGiB + 60 * kMiB, 10 * kMiB}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(MediaKey, EmptyAndMissingFiles) {
    TempDir dir("mediakey");
    test_support::WriteFileText(dir / "empty", "");
    std::string key = "untouched";
    EXPECT_EQ(ComputeMediaKey(dir / "empty", key), 0);
    EXPECT_EQ(ComputeMediaKey(dir / "missing", key), -1);
    EXPECT_EQ(key, "untouched");
}

std::string OpensslMd5(const std::string& path) {
    const auto result = RunCommand("openssl dgst -md5 -binary " + Quote(path) + " | base64");
    EXPECT_TRUE(result.Ok()) << result.errors;
    return result.output.substr(0, result.output.find('\n'));
}

TEST(ContentMd5, EqualsOpensslOverTheWholeFile) {
    TempDir dir("md5");
    for (int64_t size : {int64_t{1}, int64_t{16384}, int64_t{16385}, 3 * kMiB + 7}) {
        const std::string path = dir / ("f" + std::to_string(size));
        MakeMarkedFile(path, size, {0, 16380, kMiB, size - 10});
        const auto md5 = ComputeFileContentMd5(path);
        ASSERT_TRUE(md5) << size;
        EXPECT_EQ(md5->size(), 24u);
        EXPECT_EQ(*md5, OpensslMd5(path)) << size;
    }
    EXPECT_FALSE(ComputeFileContentMd5(dir / "missing"));
}

// A file the program may read but not write: a read-only file, and the running test program itself (which
// not even the superuser may open for writing).
TEST(ContentMd5, ReadsFilesItMayNotWrite) {
    TempDir dir("md5");
    const std::string readOnly = dir / "readonly";
    MakeMarkedFile(readOnly, 100000, {0, 5000});
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    for (const std::string& path : {readOnly, std::string(self)}) {
        const auto md5 = ComputeFileContentMd5(path);
        ASSERT_TRUE(md5) << path;
        EXPECT_EQ(*md5, OpensslMd5(path)) << path;
    }
}

}  // namespace
