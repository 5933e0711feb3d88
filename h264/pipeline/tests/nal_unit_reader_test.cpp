#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "h264/front/syntax/BitReader.h"
#include "h264/pipeline/NalUnitReader.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Extracted {
    int32_t result = 0;
    NalUnit unit;
    Bytes payload;  // the payload bytes as the reader left them
};

// Runs one call over the bytes from offset on; the buffer keeps the changes.
Extracted ExtractAt(Bytes& buffer, size_t offset) {
    Extracted e;
    e.unit.data = buffer.data() + offset;
    e.unit.bytesAvailable = static_cast<int32_t>(buffer.size() - offset);
    AnnexbNALU reader;
    e.result = reader.ExtractNext(e.unit);
    if (e.result > 0) e.payload.assign(e.unit.data, e.unit.data + e.unit.payloadSize);
    return e;
}

TEST(NalUnitReaderTest, CutsAStreamIntoUnits) {
    // Three-byte then four-byte start codes; the four-byte code's first zero stays behind the first payload.
    Bytes stream = {0, 0, 1, 0x67, 0x42, 0x80, 0, 0, 0, 1, 0x68, 0xCE, 0, 0, 1, 0x65, 0x88};
    Extracted first = ExtractAt(stream, 0);
    EXPECT_EQ(first.result, 7);
    EXPECT_EQ(first.unit.headerOffset, 3);
    EXPECT_EQ(first.unit.nal_unit_type, 7);
    EXPECT_EQ(first.unit.nal_ref_idc, 3);
    EXPECT_EQ(first.unit.forbidden_zero_bit, 0);
    EXPECT_EQ(first.payload, (Bytes{0x67, 0x42, 0x80, 0}));
    EXPECT_EQ(first.unit.data, stream.data());

    Extracted second = ExtractAt(stream, 7);
    EXPECT_EQ(second.result, 5);
    EXPECT_EQ(second.unit.headerOffset, 3);
    EXPECT_EQ(second.unit.nal_unit_type, 8);
    EXPECT_EQ(second.payload, (Bytes{0x68, 0xCE}));

    Extracted last = ExtractAt(stream, 12);
    EXPECT_EQ(last.result, 5);  // the rest of the buffer
    EXPECT_EQ(last.unit.nal_unit_type, 5);
    EXPECT_EQ(last.unit.nal_ref_idc, 3);
    EXPECT_EQ(last.payload, (Bytes{0x65, 0x88}));
    // Behind the last payload the bytes read as zeros.
    EXPECT_EQ(Bytes(stream.begin() + 14, stream.end()), (Bytes{0, 0, 0}));

    Bytes four = {0, 0, 0, 1, 0x65, 0x11};
    Extracted idr = ExtractAt(four, 0);
    EXPECT_EQ(idr.unit.headerOffset, 4);
    EXPECT_EQ(idr.unit.nal_unit_type, 5);
    EXPECT_EQ(idr.unit.nal_ref_idc, 3);
}

TEST(NalUnitReaderTest, RemovesEmulationPreventionBytes) {
    struct Case {
        Bytes in;
        Bytes payload;
        int32_t result;
    };
    const Case cases[] = {
        // 00 00 03 xx: the 03 goes.
        {{0, 0, 1, 0x41, 0, 0, 3, 0, 0xAA}, {0x41, 0, 0, 0, 0xAA}, 9},
        // 00 00 03 01: the 01 after a removed 03 does not start a unit (the zero count was reset).
        {{0, 0, 1, 0x41, 0, 0, 3, 1, 0xAA}, {0x41, 0, 0, 1, 0xAA}, 9},
        // Two prevention bytes in a row of zeros.
        {{0, 0, 1, 0x41, 0, 0, 3, 0, 0, 3, 2}, {0x41, 0, 0, 0, 0, 2}, 11},
        // 00 00 00 03 (not conforming): three zeros before the 03, which stays.
        {{0, 0, 1, 0x41, 0, 0, 0, 3, 7}, {0x41, 0, 0, 0, 3, 7}, 9},
        // A 03 as the last byte available ends the unit without reading past it.
        {{0, 0, 1, 0x41, 0x55, 0, 0, 3}, {0x41, 0x55, 0, 0}, 8},
        // Trailing zeros (cabac_zero_words) stay in the payload.
        {{0, 0, 1, 0x41, 0x80, 0, 0}, {0x41, 0x80, 0, 0}, 7},
        // 00 00 02 is accepted as a start code; 41 is the header.
        {{0, 0, 2, 0x41, 0x99}, {0x41, 0x99}, 5},
    };
    for (const Case& c : cases) {
        Bytes buffer = c.in;
        Extracted e = ExtractAt(buffer, 0);
        EXPECT_EQ(e.result, c.result);
        EXPECT_EQ(e.payload, c.payload);
        // Everything from the payload's end to the end of the buffer is zero.
        for (size_t i = c.payload.size(); i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], 0) << i;
    }
}

TEST(NalUnitReaderTest, RefusesBytesWithoutAStartCode) {
    struct Case {
        Bytes in;
        int32_t result;
    };
    const Case cases[] = {
        {{}, 0},
        {{0, 0, 0, 0}, -1},  // zeros only
        {{0, 1, 0x65}, -1},  // one zero byte
        {{0, 0, 1}, -1},     // the start code's end is the last byte
        {{0x65, 0x88}, -1},  // no zeros at all
    };
    for (const Case& c : cases) {
        Bytes buffer = c.in;
        NalUnit unit;
        unit.payloadSize = 1234;
        unit.data = buffer.data();
        unit.bytesAvailable = static_cast<int32_t>(buffer.size());
        AnnexbNALU reader;
        EXPECT_EQ(reader.ExtractNext(unit), c.result);
        EXPECT_EQ(unit.payloadSize, 1234);  // out fields left as they were
        EXPECT_EQ(buffer, c.in);            // nothing written
    }
}

// Bytes before the first start code (text, a cut-off unit) belong to no unit: the units after them are read.
TEST(NalUnitReaderTest, PassesOverBytesBeforeTheFirstStartCode) {
    struct Case {
        Bytes in;
        std::vector<int32_t> types;  // of the units read
    };
    const Case cases[] = {
        {{'h', 'e', 'a', 'd', 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x68, 0xce}, {7, 8}},
        {{0x65, 0x88, 0, 1, 0, 0, 1, 0x41, 0x9a}, {1}},  // one zero byte is no start code
        {{0x65, 0x88, 0, 0}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        Bytes buffer = c.in;
        std::vector<int32_t> types;
        ForEachNalUnit(buffer.data(), static_cast<int32_t>(buffer.size()),
                       [&](const NalUnit& unit) { types.push_back(unit.nal_unit_type); });
        EXPECT_EQ(types, c.types);
    }
}

TEST(NalUnitReaderTest, StaysInsideTheBytesAvailable) {
    // A unit that goes on past the bytes the caller says are available (a NAL unit longer than its buffer):
    // the reader stops at the limit, reads and writes nothing beyond it. Under the address sanitizer a
    // heap buffer of exactly the available size shows any stray access.
    const Bytes content = {0, 0, 1, 0x41, 0, 0, 3, 0, 0, 0, 1, 0x41};
    for (size_t limit = 0; limit <= content.size(); ++limit) {
        std::vector<uint8_t> exact(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(limit));
        NalUnit unit;
        unit.data = exact.empty() ? nullptr : exact.data();
        unit.bytesAvailable = static_cast<int32_t>(limit);
        AnnexbNALU reader;
        const int32_t result = reader.ExtractNext(unit);
        EXPECT_LE(result, static_cast<int32_t>(limit));
        if (result > 0) {
            EXPECT_LE(unit.payloadSize, result);
            EXPECT_GE(unit.payloadSize, 1);
        }
    }
    NalUnit negative;
    uint8_t byte = 0;
    negative.data = &byte;
    negative.bytesAvailable = -5;
    EXPECT_EQ(AnnexbNALU().ExtractNext(negative), -1);
}

TEST(NalUnitReaderTest, RbspEndsAtTheLastNonZeroByte) {
    Bytes stream = {0, 0, 1, 0x68, 0xCE, 0x38, 0x80, 0, 0, 0, 1, 0x65};
    Extracted e = ExtractAt(stream, 0);
    EXPECT_EQ(e.unit.payloadSize, 5);
    BitReader reader;
    ASSERT_TRUE(InitBitReaderOnNalPayload(reader, e.unit.data, e.unit.payloadSize));
    EXPECT_EQ(reader.size, 3);
    EXPECT_EQ(GetBits(16, reader), 0xCE38u);
    EXPECT_FALSE(MoreRbspData(reader));  // only the stop bit is left
    Bytes headerOnly = {0, 0, 1, 0x09, 0, 0};
    Extracted h = ExtractAt(headerOnly, 0);
    EXPECT_FALSE(InitBitReaderOnNalPayload(reader, h.unit.data, h.unit.payloadSize));
    EXPECT_EQ(reader.size, 0);
}

}  // namespace
