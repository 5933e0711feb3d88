/*
 * Checks the text helpers for file sizes, durations, rounding, coordinates and number parsing. The
 * table tests feed fixed inputs and compare the results with exact expected values. Where a helper
 * has two forms, such as a returned string and a caller's buffer, each row runs through both so
 * that they cannot drift apart. One test formats coordinates on four threads at once to show that
 * callers do not see each other's text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/services/TextFormat.h"

namespace {

// The unit changes at exact powers of 1024 and is chosen before rounding: 1048575 / 1024 is
// 1023.999, which prints as 1024.0KB and not as 1.0MB.
TEST(ServicesTextTest, FileSizes) {
    const struct {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0B"},
        {1023, "1023B"},
        {1024, "1.0KB"},
        {1536, "1.5KB"},
        {1048575, "1024.0KB"},
        {1048576, "1.0MB"},
        {1073741823, "1024.0MB"},
        {5LL * 1073741824, "5.0GB"},
        {-1, "17179869184.0GB"},  // taken as unsigned
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFileSize(c.bytes), c.text) << c.bytes;
        char buffer[32];
        FormatFileSize(c.bytes, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.text);
    }
    // Four bytes hold three characters and the terminator, so 1.5KB must be cut to 1.5 and still
    // end properly.
    char small[4];
    FormatFileSize(1536, small, sizeof small);
    EXPECT_STREQ(small, "1.5");
}

// Part seconds round up: 3599001 ms counts as 3600 s, which is one full hour.
TEST(ServicesTextTest, Durations) {
    const struct {
        uint32_t ms;
        const char* text;
        int hours, minutes, seconds;
    } cases[] = {
        {0, "00:00", 0, 0, 0},
        {1, "00:01", 0, 0, 1},
        {59999, "01:00", 0, 1, 0},
        {3599001, "01:00:00", 1, 0, 0},
        {3600000, "01:00:00", 1, 0, 0},
        {3661000, "01:01:01", 1, 1, 1},
        {4294967295u, "1193:02:48", 1193, 2, 48},  // rounding up does not wrap
    };
    for (const auto& c : cases) {
        // No row expects -1, so a part that SplitDuration leaves unwritten fails the test.
        int h = -1, m = -1, s = -1;
        SplitDuration(c.ms, &h, &m, &s);
        EXPECT_EQ(h, c.hours) << c.ms;
        EXPECT_EQ(m, c.minutes) << c.ms;
        EXPECT_EQ(s, c.seconds) << c.ms;
        EXPECT_EQ(FormatDuration(c.ms), c.text);
        char buffer[16];
        FormatDuration(buffer, sizeof buffer, c.ms);
        EXPECT_STREQ(buffer, c.text);
    }
}

TEST(ServicesTextTest, RoundTo6DecimalsHalfAwayFromZero) {
    const struct {
        double value;
        double rounded;
    } cases[] = {
        {0.0000016, 0.000002}, {-0.0000016, -0.000002},    {0.0000014, 0.000001},       {0.0, 0.0},
        {37.4419, 37.4419},    {-122.14190049, -122.1419}, {5000.0000005, 5000.000001},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RoundTo6Decimals(c.value), c.rounded) << c.value;
}

// The arguments take longitude first while the text puts latitude first. Zero counts as north and
// east, the limits 90 and 180 are still valid, and one coordinate out of range empties the whole
// text.
TEST(ServicesTextTest, Coordinates) {
    const struct {
        double longitude;
        double latitude;
        const char* text;
    } cases[] = {
        {-122.1419, 37.4419, "37.442N, 122.142W"},
        {151.2093, -33.8688, "33.869S, 151.209E"},
        {0.0, 0.0, "0.000N, 0.000E"},
        {180.0, 90.0, "90.000N, 180.000E"},
        {-180.0, -90.0, "90.000S, 180.000W"},
        {10.0, 90.5, ""},
        {180.5, 10.0, ""},
        {360.0, 360.0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(FormatCoordinates(c.longitude, c.latitude), c.text);
        EXPECT_EQ(FormatCoordinatesText(c.longitude, c.latitude), c.text);
    }
}

TEST(ServicesTextTest, CoordinatesFromSeveralThreadsDoNotMix) {
    std::vector<std::thread> threads;
    // Each thread counts in its own element and the vector never grows, so no lock is needed; the
    // counts are read after the joins.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &mismatches] {
            // Latitudes 10 to 13 differ by thread, so text taken from another thread shows up as a
            // mismatch.
            const double latitude = 10.0 + t;
            const std::string expected = FormatCoordinatesText(20.0, latitude);
            for (int i = 0; i < 2000; ++i) {
                if (expected != FormatCoordinates(20.0, latitude)) ++mismatches[t];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int count : mismatches)
        EXPECT_EQ(count, 0);
}

TEST(ServicesTextTest, ParseDoubleReadsLikeAtof) {
    const struct {
        const char* text;
        double value;
    } cases[] = {{"1.5", 1.5}, {"  -3.25", -3.25}, {"+7", 7.0},  {"12abc", 12.0},
                 {"", 0.0},    {"abc", 0.0},       {"--5", 0.0}, {"1e3", 1000.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ParseDouble(c.text), c.value) << c.text;
    EXPECT_DOUBLE_EQ(ParseDouble(nullptr), 0.0);
}

}  // namespace
