/*
 * Checks the conversions between calendar time, 100-nanosecond ticks, Unix time and local time.
 * The helpers turn a SYSTEMTIME into a FILETIME and back and print it as text, so most
 * expectations compare one string that also carries the weekday. The local-time tests set TZ
 * before they convert, because the result depends on the zone in force at the moment of the call.
 * The expected values are fixed instants, except in the last test, which reads the clock and
 * allows a margin.
 */
#include <gtest/gtest.h>

#include "platform/base/Win32.h"
#include "platform/base/tests/TestSupport.h"

namespace {

using platform::testing::ScopedEnv;

SYSTEMTIME Make(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second = 0, WORD ms = 0) {
    // The weekday stays 0 here, since the conversion to FILETIME ignores it. A printed weekday is
    // therefore meaningful only after a trip through ToFileTime and ToSystemTime.
    SYSTEMTIME st{};
    st.wYear = year, st.wMonth = month, st.wDay = day, st.wHour = hour, st.wMinute = minute,
    st.wSecond = second, st.wMilliseconds = ms;
    return st;
}

FILETIME ToFileTime(const SYSTEMTIME& st) {
    FILETIME ft{};
    // EXPECT is used because ASSERT can't be used in a function that returns a value. After a
    // failure the caller still gets a FILETIME, and the test goes on.
    EXPECT_TRUE(SystemTimeToFileTime(&st, &ft));
    return ft;
}

SYSTEMTIME ToSystemTime(const FILETIME& ft) {
    SYSTEMTIME st{};
    EXPECT_TRUE(FileTimeToSystemTime(&ft, &st));
    return st;
}

std::string Text(const SYSTEMTIME& st) {
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u dow%u", st.wYear, st.wMonth, st.wDay,
                  st.wHour, st.wMinute, st.wSecond, st.wMilliseconds, st.wDayOfWeek);
    return text;
}

TEST(FileTimeTest, KnownInstantsConvertBothWays) {
    // 1601-01-01 is tick 0 (a Monday); 1970-01-01 is the Unix epoch (a Thursday).
    EXPECT_EQ(platform::FileTimeToTicks(ToFileTime(Make(1601, 1, 1, 0, 0))), 0u);
    EXPECT_EQ(platform::FileTimeToTicks(ToFileTime(Make(1970, 1, 1, 0, 0))), platform::kFileTimeUnixEpoch);
    EXPECT_EQ(Text(ToSystemTime(platform::TicksToFileTime(0))), "1601-01-01 00:00:00.000 dow1");
    EXPECT_EQ(Text(ToSystemTime(platform::FileTimeFromUnix(0))), "1970-01-01 00:00:00.000 dow4");
    // 951782400 seconds is 11016 whole days after the Unix epoch, which lands on the leap day of
    // 2000. The second argument is in nanoseconds, and SYSTEMTIME keeps just its 123 whole
    // milliseconds.
    EXPECT_EQ(Text(ToSystemTime(platform::FileTimeFromUnix(951782400, 123'456'789))),
              "2000-02-29 00:00:00.123 dow2");
    EXPECT_EQ(platform::FileTimeToUnixSeconds(platform::FileTimeFromUnix(1700000000)), 1700000000);

    const SYSTEMTIME leap = Make(2024, 2, 29, 23, 59, 59, 999);
    EXPECT_EQ(Text(ToSystemTime(ToFileTime(leap))), "2024-02-29 23:59:59.999 dow4");
}

TEST(FileTimeTest, RejectsInvalidSystemTimes) {
    FILETIME ft{};
    // Each value breaks one limit: 29 February in a common year, month 13, 31 April, a date before
    // tick 0, hour 24 and minute 60.
    for (const SYSTEMTIME& st :
         {Make(2023, 2, 29, 0, 0), Make(2024, 13, 1, 0, 0), Make(2024, 4, 31, 0, 0), Make(1600, 12, 31, 0, 0),
          Make(2024, 1, 1, 24, 0), Make(2024, 1, 1, 0, 60)}) {
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << Text(st);
    }
    SYSTEMTIME st{};
    // The high half has its top bit set, so the tick count is 2^63, one past the largest signed
    // 64-bit value.
    const FILETIME tooLarge{0, 0x80000000u};
    EXPECT_FALSE(FileTimeToSystemTime(&tooLarge, &st));
}

TEST(FileTimeTest, CompareFileTimeOrders) {
    const FILETIME a = platform::TicksToFileTime(5);
    // This value has a high half of 1 and a low half of 0. Comparing low halves first would put it
    // before 5.
    const FILETIME b = platform::TicksToFileTime(0x100000000ULL);
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
    EXPECT_EQ(CompareFileTime(&b, &a), 1);
    EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

struct LocalCase {
    const char* tz;
    SYSTEMTIME utc;
    const char* local;
};

TEST(FileTimeTest, LocalConversionFollowsTheZoneAtThatInstant) {
    // In these POSIX zone strings the offset counts hours west of UTC, so EST5 is UTC-5 and CET-1
    // is UTC+1. The two Central European rows are an hour apart in UTC yet print the same local
    // time: 00:30 plus 2 hours and 01:30 plus 1 hour are both 02:30.
    const LocalCase cases[] = {
        // New York: standard time in January, daylight saving time in July.
        {"EST5EDT,M3.2.0,M11.1.0", Make(2023, 1, 15, 12, 0), "2023-01-15 07:00:00.000 dow0"},
        {"EST5EDT,M3.2.0,M11.1.0", Make(2023, 7, 15, 12, 0), "2023-07-15 08:00:00.000 dow6"},
        // Central Europe across the end of summer time (01:00 UTC on 2023-10-29).
        {"CET-1CEST,M3.5.0,M10.5.0/3", Make(2023, 10, 29, 0, 30), "2023-10-29 02:30:00.000 dow0"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", Make(2023, 10, 29, 1, 30), "2023-10-29 02:30:00.000 dow0"},
        {"UTC0", Make(2023, 6, 1, 10, 20, 30, 400), "2023-06-01 10:20:30.400 dow4"},
        // A zone east of the date line crosses into the next day.
        {"NZST-12NZDT,M9.5.0,M4.1.0/3", Make(2023, 12, 31, 12, 0), "2024-01-01 01:00:00.000 dow1"},
    };
    for (const auto& c : cases) {
        ScopedEnv tz("TZ", c.tz);
        const FILETIME utc = ToFileTime(c.utc);
        FILETIME local{};
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        EXPECT_EQ(Text(ToSystemTime(local)), c.local) << c.tz << " " << Text(c.utc);
    }
}

TEST(FileTimeTest, LocalTimesReadBackToUtc) {
    ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        SYSTEMTIME local;
        SYSTEMTIME utc;
    };
    const Case cases[] = {
        {Make(2023, 1, 10, 9, 0), Make(2023, 1, 10, 8, 0)},
        {Make(2023, 7, 10, 9, 0), Make(2023, 7, 10, 7, 0)},
        // 02:30 on 2023-03-26 does not exist: it reads as 03:30 summer time.
        {Make(2023, 3, 26, 2, 30), Make(2023, 3, 26, 1, 30)},
        // 02:30 on 2023-10-29 happens twice: the standard-time one is taken.
        {Make(2023, 10, 29, 2, 30), Make(2023, 10, 29, 1, 30)},
    };
    for (const auto& c : cases) {
        const FILETIME local = ToFileTime(c.local);
        FILETIME utc{};
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
        // The expected UTC value takes the same trip through FILETIME so that its weekday gets
        // filled in. Text of the bare c.utc would print dow0.
        EXPECT_EQ(Text(ToSystemTime(utc)), Text(ToSystemTime(ToFileTime(c.utc)))) << Text(c.local);
    }
    // Round trip away from the transitions.
    const FILETIME start = ToFileTime(Make(2023, 8, 1, 13, 14, 15, 16));
    FILETIME local{}, back{};
    FileTimeToLocalFileTime(&start, &local);
    LocalFileTimeToFileTime(&local, &back);
    EXPECT_EQ(CompareFileTime(&start, &back), 0);
}

TEST(FileTimeTest, CurrentTimesAgree) {
    // This zone is nine hours ahead of UTC with no daylight saving rule, so the expected
    // difference holds on each day of the year.
    ScopedEnv tz("TZ", "JST-9");
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    SYSTEMTIME utc{}, local{};
    GetSystemTime(&utc);
    GetLocalTime(&local);
    EXPECT_GE(utc.wYear, 2024);
    const FILETIME utcFt = ToFileTime(utc);
    const FILETIME localFt = ToFileTime(local);
    // The subtraction is unsigned and wraps if local time is behind UTC. The cast turns such a
    // result back into a negative difference.
    const auto diff =
        static_cast<std::int64_t>(platform::FileTimeToTicks(localFt) - platform::FileTimeToTicks(utcFt));
    // 1e7 ticks make one second, so the target is 32400 seconds. The minute of tolerance covers
    // the time between the two clock reads.
    EXPECT_NEAR(static_cast<double>(diff) / 1e7, 9 * 3600.0, 60.0);
    // The first reading is older but finer: SYSTEMTIME drops what lies below a millisecond, so
    // utcFt can come out slightly smaller than now. The added 60 seconds absorb that.
    EXPECT_LE(platform::FileTimeToTicks(now), platform::FileTimeToTicks(utcFt) + 10'000'000ULL * 60);
}

}  // namespace
