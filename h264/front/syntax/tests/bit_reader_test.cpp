/*
 * Checks the bit reader against bit strings that are written out by hand or built by BitWriter.
 * ReaderOver ties a reader to a buffer without spare bytes, so reads near the end meet the real
 * end of the data. The tests go from fixed-width reads and Exp-Golomb codes to truncated input,
 * byte alignment, zero counting and the search for the stop bit.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "h264/front/syntax/BitReader.h"
#include "h264/front/syntax/tests/BitWriter.h"

namespace {

// A reader over exactly the writer's bytes: the buffer ends where the bits end (rounded up to a byte).
struct ReaderOver {
    // The bytes are copied into the struct before the reader is set up on them, so the buffer
    // outlives the writer and lasts as long as the reader.
    explicit ReaderOver(const BitWriter& writer) : bytes(writer.Bytes()) {
        InitBitReader(reader, bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    std::vector<uint8_t> bytes;
    BitReader reader;
};

TEST(BitReaderTest, FixedWidthReadsKeepTheWindowFilled) {
    BitWriter w;
    // The first 32 bits hold the value 1, so the two 16-bit reads give 0 and 1; the tail 10110
    // then splits into a single 1 and 0110.
    w.Pattern("00000000 00000000 00000000 00000001 10110");
    ReaderOver r(w);
    EXPECT_EQ(GetBits(16, r.reader), 0u);
    EXPECT_GE(r.reader.bits, 16);
    EXPECT_EQ(GetBits(16, r.reader), 1u);
    EXPECT_GE(r.reader.bits, 16);
    EXPECT_EQ(GetBit(r.reader), 1u);
    EXPECT_EQ(GetBits(4, r.reader), 0b0110u);
    // A read of zero bits returns 0 and consumes nothing, so the total below is 16 + 16 + 1 + 4 =
    // 37.
    EXPECT_EQ(GetBits(0, r.reader), 0u);
    EXPECT_EQ(BitsConsumed(r.reader), 37);
}

TEST(BitReaderTest, ExpGolombCodesOfTheStandard) {
    // ue(v) bit strings of 9.1 and Table 9-2, and the se(v) mapping of Table 9-3.
    struct Case {
        const char* bits;
        uint32_t ue;
        int32_t se;
    };
    // For example 00101 has two leading zeros and the info bits 01, so ue is 2^2 - 1 + 1 = 4, and
    // an even code maps to a negative value, here -2.
    const Case cases[] = {
        {"1", 0, 0},
        {"010", 1, 1},
        {"011", 2, -1},
        {"00100", 3, 2},
        {"00101", 4, -2},
        {"00111", 6, -3},
        {"0001000", 7, 4},
        {"000010000", 15, 8},
        {"000011111", 30, -15},
        {"0000010000 0", 31, 16},
        {"00000000 1 11111111", 510, -255},
    };
    for (const Case& c : cases) {
        for (int padding : {0, 3, 13}) {  // the code at different window positions
            BitWriter w;
            w.Bits(0x5A5A, padding);
            w.Pattern(c.bits);
            // These four bits follow the code, so reading them back shows that exactly the code
            // was consumed.
            w.Pattern("1010");
            ReaderOver ue(w);
            GetBits(padding, ue.reader);
            EXPECT_EQ(ReadUE(ue.reader), c.ue) << c.bits << " after " << padding;
            EXPECT_EQ(GetBits(4, ue.reader), 0b1010u) << c.bits;
            ReaderOver se(w);
            GetBits(padding, se.reader);
            EXPECT_EQ(ReadSE(se.reader), c.se) << c.bits;
            ReaderOver shortForm(w);
            GetBits(padding, shortForm.reader);
            // The short form has to agree with ReadUE on the whole table, whose longest code has
            // eight leading zeros.
            EXPECT_EQ(ReadUEShort(shortForm.reader), c.ue) << c.bits;
            EXPECT_FALSE(ReaderOverrun(se.reader));
        }
    }
}

TEST(BitReaderTest, LongCodesUpToTheLargest32BitValue) {
    // The values surround changes of code length: 65534 has 15 leading zeros and 65535 has 16,
    // while 0xFFFFFFFE needs 31.
    const uint64_t values[] = {16,     47,       48,         65534,      65535,     65536,
                               131071, 1u << 20, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE};
    for (uint64_t value : values) {
        BitWriter w;
        w.Bits(1, 5);
        w.UE(value);
        // Inverts the se(v) mapping, so the signed code has the same bits as the unsigned one: 47
        // becomes 24 and 48 becomes -24.
        w.SE(value & 1 ? int64_t((value + 1) / 2) : -int64_t(value / 2));
        w.Pattern("11");
        ReaderOver r(w);
        GetBits(5, r.reader);
        EXPECT_EQ(ReadUE(r.reader), value);
        const int32_t expectedSe = value & 1 ? int32_t((value + 1) / 2) : -int32_t(value / 2);
        EXPECT_EQ(ReadSE(r.reader), expectedSe) << value;
        EXPECT_EQ(GetBits(2, r.reader), 3u) << value;
        EXPECT_FALSE(ReaderOverrun(r.reader)) << value;
    }
}

TEST(BitReaderTest, CodeLongerThan32BitsIsFlagged) {
    BitWriter w;
    // With 32 leading zeros the code takes 65 bits, and the buffer has 72. The overrun is
    // therefore expected because of the code's length, not because the bytes run out.
    w.Bits(0, 32);
    w.Pattern("1 0000000000000000 0000000000000000 1");
    ReaderOver r(w);
    EXPECT_EQ(ReadUE(r.reader), 0xFFFFFFFFu);
    EXPECT_TRUE(ReaderOverrun(r.reader));
}

TEST(BitReaderTest, TruncatedInputReadsZerosAndIsReportedWithoutReadingPastTheBuffer) {
    // The buffer holds only the start of a long code; everything past it reads as zero bits, and the
    // reader says that it ran over.
    const std::vector<uint8_t> cut = {0x00, 0x01};  // 15 zeros, then 1: needs 15 more bits
    BitReader r;
    InitBitReader(r, cut.data(), 2);
    // The 15 info bits are absent and read as zeros, which leaves 2^15 - 1 + 0.
    EXPECT_EQ(ReadUE(r), (1u << 15) - 1);
    EXPECT_TRUE(ReaderOverrun(r));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(GetBits(16, r), 0u);

    const uint8_t one = 0xFF;
    InitBitReader(r, &one, 1);
    // Using up the last bit is not yet an overrun; the first bit beyond it is. Setting the reader
    // up again also has to clear the flag left by the reads above.
    EXPECT_EQ(GetBits(8, r), 0xFFu);
    EXPECT_FALSE(ReaderOverrun(r));
    EXPECT_EQ(GetBit(r), 0u);
    EXPECT_TRUE(ReaderOverrun(r));

    // An empty buffer reads as endless zeros, so ReadUE gives its result for an overlong code.
    InitBitReader(r, nullptr, 0);
    EXPECT_EQ(ReadUE(r), 0xFFFFFFFFu);
    EXPECT_TRUE(ReaderOverrun(r));
}

TEST(BitReaderTest, ByteAlignSkipsToTheNextBoundary) {
    BitWriter w;
    w.Pattern("101 00000 11001100 1 0000000 10101010 11110000 00001111");
    ReaderOver r(w);
    // At a boundary the call must not move. After 3 bits it goes to 8, and after the 17th bit to
    // 24, where 0xAA starts.
    ByteAlign(r.reader);
    EXPECT_EQ(BitsConsumed(r.reader), 0);
    GetBits(3, r.reader);
    ByteAlign(r.reader);
    EXPECT_EQ(BitsConsumed(r.reader), 8);
    EXPECT_EQ(GetBits(8, r.reader), 0xCCu);
    GetBit(r.reader);
    ByteAlign(r.reader);
    EXPECT_EQ(GetBits(16, r.reader), 0xAAF0u);
    ByteAlign(r.reader);  // aligned after an odd number of two-byte loads
    EXPECT_EQ(GetBits(8, r.reader), 0x0Fu);
}

TEST(BitReaderTest, CountLeadingZerosCountsAtMostSixteen) {
    EXPECT_EQ(CountLeadingZeros(0x80000000u), 0);
    EXPECT_EQ(CountLeadingZeros(0x10000u), 15);
    EXPECT_EQ(CountLeadingZeros(0x1FFFFu), 15);
    EXPECT_EQ(CountLeadingZeros(0x00FFFFFFu), 8);
    // A result of 16 means 16 or more: 0xFFFF and 0 cannot be told apart by it.
    EXPECT_EQ(CountLeadingZeros(0xFFFFu), 16);
    EXPECT_EQ(CountLeadingZeros(0u), 16);
}

TEST(BitReaderTest, MoreRbspDataStopsAtTheStopBit) {
    BitWriter w;
    w.Pattern("1 01");
    w.Trailing();  // 1 01 1 0000
    ReaderOver r(w);
    EXPECT_TRUE(MoreRbspData(r.reader));
    GetBit(r.reader);
    EXPECT_TRUE(MoreRbspData(r.reader));
    // Only the stop bit and its padding are left now, which do not count as data.
    GetBits(2, r.reader);
    EXPECT_FALSE(MoreRbspData(r.reader));

    // Data that spans more bytes than the first load: more remains while bytes are unloaded.
    BitWriter longer;
    longer.Bits(0, 40);
    longer.Trailing();
    ReaderOver l(longer);
    GetBits(16, l.reader);
    GetBits(16, l.reader);
    // Eight zero data bits are still ahead of the stop bit here, so zeros alone must not be taken
    // for the end.
    EXPECT_TRUE(MoreRbspData(l.reader));
    GetBits(8, l.reader);
    EXPECT_FALSE(MoreRbspData(l.reader));
}

}  // namespace
