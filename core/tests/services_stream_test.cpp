/*
 * Checks the three byte streams: a file stream on descriptors, a read-only one on Win32 handles,
 * and one in memory. All three share an interface, so one test runs them side by side through base
 * pointers, while the others pin down where they differ, above all in what they return at the end
 * of data or on failure. File tests write and read in separate scopes, so the writer is closed
 * before the content is checked. The memory tests also fix the exact growth arithmetic, since
 * GetLength reports the block's size rather than the bytes written.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/services/FileStream.h"
#include "core/services/MemStream.h"
#include "core/services/WinFileStream.h"
#include "services_temp_dir.h"
#include "tests/support/Require.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

class ServicesStreamTest : public ::testing::Test {
  protected:
    ServicesTempDir dir_;
};

TEST_F(ServicesStreamTest, FileStreamWritesLittleEndianAndReadsBack) {
    const std::string path = dir_.File("values.bin");
    {
        CFileStream out(path.c_str(), kFileOpenWrite);
        ASSERT_TRUE(out.IsOpen());
        EXPECT_GE(out.GetHandle(), 0);
        EXPECT_EQ(out.WriteByte(0x1AB), 1);  // only the low 8 bits
        EXPECT_EQ(out.WriteUInt16(0x12345678), 2);
        EXPECT_EQ(out.WriteUInt32(0x89ABCDEF), 4);
        EXPECT_EQ(out.WriteDouble(1.5), 8);
        EXPECT_EQ(out.Write("xyz", 3), 3);
        // 1 + 2 + 4 + 8 + 3 bytes: each write advances the position by its own size.
        EXPECT_EQ(out.Tell(), 18);
    }
    const std::string bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), 18u);
    // The low byte comes first: 0x12345678 is cut to 0x5678 and stored as 78 56. The explicit
    // length keeps the comparison at seven bytes.
    EXPECT_EQ(bytes.substr(0, 7), std::string("\xAB\x78\x56\xEF\xCD\xAB\x89", 7));

    CFileStream in(path.c_str(), kFileOpenRead);
    EXPECT_EQ(in.GetLength(), 18);
    EXPECT_EQ(in.ReadByte(), 0xAB);
    EXPECT_EQ(in.ReadUInt16(), 0x5678);
    EXPECT_EQ(in.ReadUInt32(), 0x89ABCDEFu);
    EXPECT_EQ(in.ReadDouble(), 1.5);
    char text[8] = {};
    // Fifteen of the 18 bytes are consumed, so a request for 8 gets the 3 that are left. The
    // zeroed buffer supplies the terminator for the comparison below.
    EXPECT_EQ(in.Read(text, 8), 3);
    EXPECT_STREQ(text, "xyz");
    EXPECT_EQ(in.Read(text, 8), 0);
}

// Typed reads have no separate error result. The integers start with all bits set and the double
// as -1.0, and bytes that do arrive replace the low end, so a real 0xFF looks the same as the end
// of the file.
TEST_F(ServicesStreamTest, FileStreamTypedReadsAtEndGivePresets) {
    const std::string path = dir_.File("short.bin");
    WriteAll(path, std::string("\x01", 1));
    CFileStream in(path.c_str(), kFileOpenRead);
    EXPECT_EQ(in.ReadUInt16(), 0xFF01);  // one byte read, 0xFF above it
    EXPECT_EQ(in.ReadUInt16(), 0xFFFF);
    EXPECT_EQ(in.ReadUInt32(), 0xFFFFFFFFu);
    EXPECT_EQ(in.ReadByte(), 0xFF);
    EXPECT_EQ(in.ReadDouble(), -1.0);
}

TEST_F(ServicesStreamTest, FailedOpenIsReportedAsNotOpen) {
    CFileStream missing(dir_.File("missing").c_str(), kFileOpenRead);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.GetHandle(), -1);
    char byte;
    EXPECT_EQ(missing.Read(&byte, 1), -1);
    EXPECT_EQ(missing.Write("a", 1), -1);
    EXPECT_EQ(missing.WriteUInt32(7), -1);
    EXPECT_EQ(missing.Seek(0, kSeekFromStart), -1);
    EXPECT_EQ(OpenFileDescriptor(kFileOpenRead, dir_.File("missing").c_str()), -1);
    // Mode 7 is none of the known open modes and is refused, like the null path below. This
    // function takes the mode before the path, the reverse of the constructor.
    EXPECT_EQ(OpenFileDescriptor(7, dir_.File("x").c_str()), -1);
    EXPECT_EQ(OpenFileDescriptor(kFileOpenRead, nullptr), -1);
}

TEST_F(ServicesStreamTest, DescriptorZeroCountsAsOpen) {
    // With standard input closed the next open gets descriptor 0; that is a valid file.
    const std::string path = dir_.File("zero.bin");
    WriteAll(path, "Z");
    // Keeps standard input alive under another descriptor so it can be put back; the result is -1
    // if it was closed to begin with.
    const int savedInput = ::dup(0);
    ::close(0);
    {
        CFileStream stream(path.c_str(), kFileOpenRead);
        EXPECT_EQ(stream.GetHandle(), 0);
        EXPECT_TRUE(stream.IsOpen());
        EXPECT_EQ(stream.ReadByte(), 'Z');
    }
    if (savedInput >= 0) {
        ::dup2(savedInput, 0);
        ::close(savedInput);
    }
}

TEST_F(ServicesStreamTest, FileStreamWritesReportAFullDisk) {
    // Writes to this device fail for lack of space although the open succeeds. The error must come
    // from the very call that writes, so data cannot sit in a buffer until the close.
    CFileStream full("/dev/full", kFileOpenWriteKeep);
    if (!full.IsOpen()) VISTRELLE_FAIL_MISSING("/dev/full is not available");
    EXPECT_EQ(full.WriteUInt32(4), -1);
    EXPECT_EQ(full.WriteByte(1), -1);
    EXPECT_EQ(full.WriteUInt16(1), -1);
    EXPECT_EQ(full.WriteDouble(2.0), -1);
    EXPECT_EQ(full.Write("abc", 3), -1);
}

TEST_F(ServicesStreamTest, OpenModesTruncateOrKeep) {
    const std::string path = dir_.File("modes.txt");
    WriteAll(path, "abcdef");
    {
        CFileStream keep(path.c_str(), kFileOpenWriteKeep);
        // Writing starts at offset 0 and replaces only two bytes; the remaining "cdef" stays.
        keep.Write("XY", 2);
    }
    EXPECT_EQ(ReadAll(path), "XYcdef");
    {
        CFileStream both(path.c_str(), kFileOpenReadWrite);
        // In six bytes, 2 before the end is offset 4. Reading and writing share one position, so
        // after the read of 'e' the write lands on offset 5 and replaces 'f'.
        EXPECT_EQ(both.Seek(-2, kSeekFromEnd), 4);
        EXPECT_EQ(both.ReadByte(), 'e');
        both.Write("!", 1);
    }
    EXPECT_EQ(ReadAll(path), "XYcde!");
    { CFileStream truncate(path.c_str(), kFileOpenWrite); }
    EXPECT_EQ(ReadAll(path), "");
    {
        // Read-write mode creates a file that does not exist yet.
        CFileStream created(dir_.File("new.txt").c_str(), kFileOpenReadWrite);
        EXPECT_TRUE(created.IsOpen());
    }
}

TEST_F(ServicesStreamTest, SeekFromEndOnEveryStream) {
    std::string content(2000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i % 251);
    const std::string path = dir_.File("palette.bin");
    WriteAll(path, content);

    CFileStream file(path.c_str(), kFileOpenRead);
    CWinFileStream win(path.c_str());
    CMemStream memory(content.data(), static_cast<int>(content.size()));
    CByteStream* streams[] = {&file, &win, &memory};
    for (CByteStream* stream : streams) {
        EXPECT_EQ(stream->Seek(-768, kSeekFromEnd), 2000 - 768);
        EXPECT_EQ(stream->Tell(), 2000 - 768);
        // Offset 1232 holds 1232 % 251 = 228, so a seek to a wrong place would most likely read a
        // different byte.
        EXPECT_EQ(stream->ReadByte(), static_cast<uint8_t>((2000 - 768) % 251));
        // The byte just read moved the position on by one, hence 11 rather than 10.
        EXPECT_EQ(stream->Seek(10, kSeekFromCurrent), 2000 - 768 + 11);
        EXPECT_EQ(stream->GetLength(), 2000);
    }
}

TEST_F(ServicesStreamTest, PositionsBeyond4GiBAre64Bit) {
    const std::string path = dir_.File("sparse.bin");
    // 5368709123, which is above 2^32; cut to 32 bits it would be 1073741827, so a truncated
    // position cannot pass. Seeking there and writing one byte sets the length without writing the
    // bytes in between.
    const int64_t far = (int64_t{5} << 30) + 3;
    {
        CFileStream out(path.c_str(), kFileOpenWrite);
        ASSERT_EQ(out.Seek(far, kSeekFromStart), far);
        ASSERT_EQ(out.WriteByte(0x42), 1);
        EXPECT_EQ(out.Tell(), far + 1);
    }
    CFileStream file(path.c_str(), kFileOpenRead);
    EXPECT_EQ(file.GetLength(), far + 1);
    CWinFileStream win(path.c_str());
    ASSERT_TRUE(win.IsOpen());
    EXPECT_EQ(win.GetLength(), far + 1);
    EXPECT_EQ(win.Seek(far, kSeekFromStart), far);
    EXPECT_EQ(win.Tell(), far);  // the full position, not its low 32 bits
    EXPECT_EQ(win.ReadByte(), 0x42);
}

TEST_F(ServicesStreamTest, WinFileStreamReadsAndRefusesWrites) {
    const std::string path = dir_.File("win.bin");
    WriteAll(path, std::string("\x34\x12\x78\x56\x34\x12\x09", 7));
    CWinFileStream stream(path.c_str());
    ASSERT_TRUE(stream.IsOpen());
    EXPECT_GT(stream.GetHandle(), 0);
    EXPECT_EQ(stream.ReadUInt16(), 0x1234);
    EXPECT_EQ(stream.ReadUInt32(), 0x12345678u);
    EXPECT_EQ(stream.ReadByte(), 0x09);
    // Here the double's preset is 0.0, whereas the file and memory streams give -1.0; the integer
    // presets are the same.
    EXPECT_EQ(stream.ReadDouble(), 0.0);  // at the end
    EXPECT_EQ(stream.ReadUInt32(), 0xFFFFFFFFu);
    // Writes are refused with 0 bytes rather than -1, and the file keeps its 7 bytes.
    EXPECT_EQ(stream.Write("a", 1), 0);
    EXPECT_EQ(stream.WriteUInt32(1), 0);
    EXPECT_EQ(ReadAll(path).size(), 7u);

    CWinFileStream missing(dir_.File("none").c_str());
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.GetHandle(), -1);
    char byte;
    // Reading an unopened stream gives 0 here but -1 on CFileStream, so the result alone cannot
    // separate failure from the end of data.
    EXPECT_EQ(missing.Read(&byte, 1), 0);
}

// The step is three quarters of the capacity, rounded down and capped at 8: 10 gives 7, 11 gives
// 8, and 100 also gives 8. It has no lower limit, so capacities 0 and 1 give 0.
TEST(ServicesMemStreamTest, GrowStepFromCapacity) {
    const struct {
        int capacity;
        int growStep;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {4, 3}, {8, 6}, {10, 7}, {11, 8}, {100, 8}};
    for (const auto& c : cases) {
        CMemStream stream(nullptr, c.capacity);
        EXPECT_EQ(stream.growStep, c.growStep) << c.capacity;
        EXPECT_EQ(stream.size, c.capacity);
        EXPECT_EQ(stream.owned, 1);
        EXPECT_EQ(stream.position, 0);
    }
}

TEST(ServicesMemStreamTest, WriteThatExactlyFillsStillGrows) {
    CMemStream stream(nullptr, 100);
    const std::vector<char> data(100, 'a');
    EXPECT_EQ(stream.Write(data.data(), 100), 100);
    // Growth adds the length of the write plus the step: 100 + 100 + 8 = 208. Only Tell shows how
    // many bytes were written.
    EXPECT_EQ(stream.GetLength(), 208);
    EXPECT_EQ(stream.Tell(), 100);
    EXPECT_EQ(std::memcmp(stream.GetData(), data.data(), 100), 0);
}

TEST(ServicesMemStreamTest, TypedWritesReserveEightBytes) {
    CMemStream empty(nullptr, 0);
    EXPECT_EQ(empty.WriteByte(0x7F), 1);
    // The step is 0 here, so the block grows by just the eight reserved bytes; without them a
    // typed write to an empty stream would have no room.
    EXPECT_EQ(empty.GetLength(), 8);

    CMemStream stream(nullptr, 16);  // step 8
    EXPECT_EQ(stream.WriteUInt32(0x01020304), 4);
    EXPECT_EQ(stream.WriteUInt32(0x05060708), 4);
    EXPECT_EQ(stream.GetLength(), 16);  // positions 0 and 4 are below 16 - 8: no growth
    EXPECT_EQ(stream.WriteUInt16(0x0A0B), 2);
    EXPECT_EQ(stream.GetLength(), 32);  // position 8 >= 16 - 8: grows by 8 + 8 although 2 bytes would fit
    EXPECT_EQ(stream.WriteDouble(-2.5), 8);
    // The double starts at 10, below 32 - 8, so it fits without more growth and ends at 18.
    EXPECT_EQ(stream.Tell(), 18);

    EXPECT_EQ(stream.Seek(0, kSeekFromStart), 0);
    EXPECT_EQ(stream.ReadUInt32(), 0x01020304u);
    EXPECT_EQ(stream.ReadUInt32(), 0x05060708u);
    EXPECT_EQ(stream.ReadUInt16(), 0x0A0B);
    EXPECT_EQ(stream.ReadDouble(), -2.5);
}

TEST(ServicesMemStreamTest, ReadsStopAtTheEnd) {
    char block[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    CMemStream stream(block, 10);
    EXPECT_EQ(stream.owned, 0);
    EXPECT_EQ(stream.GetHandle(), -1);
    stream.Seek(6, kSeekFromStart);
    char out[10];
    // Four bytes lie between position 6 and the end at 10, so the read is cut to 4.
    EXPECT_EQ(stream.Read(out, 10), 4);
    EXPECT_EQ(stream.Read(out, 10), 0);
    EXPECT_EQ(stream.ReadUInt16(), 0xFFFF);
    EXPECT_EQ(stream.ReadUInt32(), 0xFFFFFFFFu);
    EXPECT_EQ(stream.ReadByte(), 0xFF);
    EXPECT_EQ(stream.ReadDouble(), -1.0);
    // Reads that find nothing leave the position where it was.
    EXPECT_EQ(stream.Tell(), 10);
    stream.Seek(9, kSeekFromStart);
    // One byte is left: 9 becomes the low byte and the preset 0xFF stays above it.
    EXPECT_EQ(stream.ReadUInt16(), 0xFF09);
    stream.Seek(50, kSeekFromStart);
    EXPECT_EQ(stream.Read(out, 1), 0);
}

TEST(ServicesMemStreamTest, SeekRules) {
    CMemStream stream(nullptr, 20);
    EXPECT_EQ(stream.Seek(5, kSeekFromStart), 5);
    EXPECT_EQ(stream.Seek(3, kSeekFromCurrent), 8);
    EXPECT_EQ(stream.Seek(-4, kSeekFromEnd), 16);
    EXPECT_EQ(stream.Seek(1, 7), 16);  // an unknown origin leaves the position
    // A target before the start is refused with -1, and the position stays at 16.
    EXPECT_EQ(stream.Seek(-1, kSeekFromStart), -1);
    EXPECT_EQ(stream.Tell(), 16);
    const int64_t far = int64_t{3} << 32;
    EXPECT_EQ(stream.Seek(far, kSeekFromStart), far);  // positions are 64-bit
    EXPECT_EQ(stream.Tell(), far);
}

TEST(ServicesMemStreamTest, CallersBlockNeverGrows) {
    char block[8] = {};
    CMemStream stream(block, 8);
    // An owned block would have grown at an exact fit; a caller's block only needs the bytes to
    // fit.
    EXPECT_EQ(stream.Write("12345678", 8), 8);  // exactly fits
    EXPECT_EQ(stream.GetLength(), 8);
    EXPECT_EQ(std::memcmp(block, "12345678", 8), 0);
    EXPECT_EQ(stream.WriteByte(1), -1);
    EXPECT_EQ(stream.Write("9", 1), -1);
    EXPECT_EQ(stream.GetData(), reinterpret_cast<uint8_t*>(block));
    stream.Seek(4, kSeekFromStart);
    // Four bytes remain and four are enough: the eight-byte reserve of owned blocks does not apply
    // here. Low byte first, the value spells "ABCD".
    EXPECT_EQ(stream.WriteUInt32(0x44434241), 4);
    EXPECT_EQ(std::memcmp(block, "1234ABCD", 8), 0);
}

TEST(ServicesMemStreamTest, WriteAfterSeekPastEndFillsGapWithZeros) {
    CMemStream stream(nullptr, 4);
    // Seeking past the end is allowed; the write then has to extend the block from 4 bytes to at
    // least 11.
    stream.Seek(10, kSeekFromStart);
    EXPECT_EQ(stream.Write("x", 1), 1);
    EXPECT_GE(stream.GetLength(), 11);
    // Offsets 4 to 9 were skipped by the seek and must read as zero, with 'x' right after them at
    // offset 10.
    stream.Seek(4, kSeekFromStart);
    char gap[6];
    EXPECT_EQ(stream.Read(gap, 6), 6);
    for (char c : gap)
        EXPECT_EQ(c, 0);
    EXPECT_EQ(stream.ReadByte(), 'x');
}

}  // namespace
