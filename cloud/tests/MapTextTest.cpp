#include "cloud/layout/MapText.h"

#include "platform/system/Lzma.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Commands.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

using namespace cloud::layout;

TEST(MapText, ValidTexts) {
    struct Case {
        const char* text;
        MapText map;
    };
    const Case cases[] = {
        {"2,1000000|0:x,999000:1000,32768:x|32768:0",
         {2, {1000000}, {{0, 32768}, {999000, 1000}, {32768, 32768}}, {{32768, 0}}}},
        {"0,600,400|0:100", {0, {600, 400}, {{0, 100}}, {}}},
        {"1,5000000000|4999999000:1000|0:-2,90000:3003",
         {1, {5000000000}, {{4999999000, 1000}}, {{0, -2}, {90000, 3003}}}},
        // A read of 32,768 bytes written as a number is read the same as "x".
        {"1,10|0:32768", {1, {10}, {{0, 32768}}, {}}},
    };
    for (const Case& c : cases) {
        const auto map = ParseMapText(c.text);
        ASSERT_TRUE(map) << c.text;
        EXPECT_EQ(*map, c.map) << c.text;
    }
    // Formatting writes the short form back.
    EXPECT_EQ(FormatMapText(cases[0].map), cases[0].text);
    EXPECT_EQ(FormatMapText(cases[2].map), cases[2].text);
    EXPECT_EQ(FormatMapText(cases[3].map), "1,10|0:x");
}

TEST(MapText, RefusedTexts) {
    const char* const cases[] = {
        "",
        "2,1000",                      // no read ranges
        "2|0:x,5:x",                   // only the header count
        "1,10|",                       // empty read section
        "1,10|0:x,",                   // trailing comma
        "1,10|0:x|",                   // empty key frame section
        "1,10|0:x|5:0|6:0",            // a fourth section
        "3,10|0:x,5:x",                // more header reads than reads
        "-1,10|0:x",                   // negative header count
        "1,0|0:x",                     // empty piece
        "1,-10|0:x",                   // negative piece
        "1,10|0:0",                    // empty read
        "1,10|0:y",                    // a letter other than x
        "1,10|0",                      // range without colon
        "1,10|-5:x",                   // negative offset
        "1,10|0:x|7",                  // key frame without time
        "1,10 |0:x",                   // blank
        "1,10|0:x|5:+3",               // plus sign
        "1,99999999999999999999|0:x",  // beyond 64 bits
        "1,10|0:2147483648",           // read length beyond 32 bits
        "1,,10|0:x",                   // empty part
    };
    for (const char* text : cases)
        EXPECT_FALSE(ParseMapText(text)) << text;
}

TEST(MapText, CountedListTable) {
    struct Case {
        const char* text;
        bool valid;
        int32_t headerCount;
        std::vector<int32_t> values;
    };
    const Case cases[] = {
        {"2,1000000|0:x,999000:1000", true, 2, {1000000}},
        {"4,600,400,300|x", true, 4, {600, 400, 300}},
        {"2,1000000", false, 0, {}},
        {"2|0:x", false, 0, {}},
        {"|0:x", false, 0, {}},
        {"2,abc|0:x", false, 0, {}},
        {"2,3000000000|0:x", false, 0, {}},
    };
    for (const Case& c : cases) {
        const auto list = ParseCountedList(c.text);
        ASSERT_EQ(list.has_value(), c.valid) << c.text;
        if (!list) continue;
        EXPECT_EQ(list->headerCount, c.headerCount);
        EXPECT_EQ(list->values, c.values);
    }
}

TEST(MapText, PackedMapRoundTripsAndKeepsTheReaderLimits) {
    const std::string text = "2,1000000|0:x,999000:1000,32768:x|32768:0";
    const auto packed = PackMapText(text);
    ASSERT_TRUE(packed);
    EXPECT_EQ(UnpackMapText(packed->data(), packed->size()), text);
    // A map text must stay below 4 MiB, whether packing or unpacking.
    const std::string tooLong(kMaxMapTextBytes + 1, '7');
    EXPECT_FALSE(PackMapText(tooLong));
    const auto packedTooLong =
        platform::LzmaCompress(reinterpret_cast<const uint8_t*>(tooLong.data()), tooLong.size());
    ASSERT_TRUE(packedTooLong);
    EXPECT_FALSE(UnpackMapText(packedTooLong->data(), packedTooLong->size()));
    const std::string longest(kMaxMapTextBytes, '7');
    const auto packedLongest = PackMapText(longest);
    ASSERT_TRUE(packedLongest);
    EXPECT_EQ(UnpackMapText(packedLongest->data(), packedLongest->size()), longest);
}

TEST(MapText, UnpacksAMapPackedByPython) {
    test_support::TempDir dir("map");
    const std::string text = "1,5000|0:x,4000:1000|0:0";
    test_support::WriteFileText(dir / "text", text);
    const auto result = test_support::RunCommand(
        "python3 -c \"import sys,lzma; f={'id':lzma.FILTER_LZMA1,'preset':1,'dict_size':65536}; "
        "d=open(sys.argv[1],'rb').read(); open(sys.argv[2],'wb').write(lzma._encode_filter_properties(f)+"
        "lzma.compress(d,format=lzma.FORMAT_RAW,filters=[f]))\" " +
        test_support::Quote(dir / "text") + " " + test_support::Quote(dir / "text.map"));
    ASSERT_TRUE(result.Ok()) << result.errors;
    const auto packed = test_support::ReadFileBytes(dir / "text.map");
    EXPECT_EQ(UnpackMapText(packed.data(), packed.size()), text);
}

}  // namespace
