/*
 * Checks a text builder that writes into a buffer given by its caller and formats numbers and UTC
 * times by itself. Each time is formatted twice, by the builder and through gmtime_r and strftime,
 * and the two must agree in the long and the compact form. The other tests cover the largest
 * numbers and a buffer that is too small.
 */
#include "platform/system/SignalSafeText.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using platform::signal_safe::Text;

// Returning a std::string copies the text before the local buffer goes away.
std::string Format(std::int64_t seconds, bool compact) {
    char buffer[64];
    Text text(buffer, sizeof buffer);
    text.AddUtcTime(seconds, compact);
    return text.Data();
}

std::string WithStrftime(std::int64_t seconds, const char* format) {
    const time_t value = static_cast<time_t>(seconds);
    tm parts{};
    gmtime_r(&value, &parts);
    char buffer[64];
    strftime(buffer, sizeof buffer, format, &parts);
    return buffer;
}

// The crash path's own calendar against the C library's, across leap days, centuries and the epoch.
TEST(SignalSafeText, UtcTimeMatchesTheCLibrary) {
    // 951782400 and 951868799 are the first and last second of 29 February 2000, and 4107542399 is
    // the last second of 28 February 2100, a year without a leap day. The value -1 is
    // 1969-12-31T23:59:59, where rounding towards zero would give the wrong day. The last value
    // ends the year 9999.
    for (const std::int64_t seconds : {0LL, 59LL, 86399LL, 951782400LL, 951868799LL, 4107542399LL,
                                       1796500800LL, -1LL, -86401LL, 253402300799LL}) {
        EXPECT_EQ(Format(seconds, false), WithStrftime(seconds, "%Y-%m-%dT%H:%M:%SZ")) << seconds;
        EXPECT_EQ(Format(seconds, true), WithStrftime(seconds, "%Y%m%d-%H%M%S")) << seconds;
    }
}

TEST(SignalSafeText, NumbersAtTheirLimits) {
    char buffer[128];
    Text text(buffer, sizeof buffer);
    // The smallest value has no positive counterpart in 64 bits, so its digits cannot be had by
    // simply negating it first.
    text.AddDecimal(std::numeric_limits<std::int64_t>::min()).Add(" ").AddDecimal(0).Add(" ").AddHex(0);
    text.Add(" ").AddHex(std::numeric_limits<std::uintptr_t>::max());
    EXPECT_STREQ(text.Data(), "-9223372036854775808 0 0x0 0xffffffffffffffff");
    EXPECT_FALSE(text.Truncated());
}

TEST(SignalSafeText, CutsAtTheBufferAndSaysSo) {
    // Six bytes hold five characters and the closing NUL. "abc" leaves room for two digits, so
    // 12345 is cut to "12" and Truncated() reports it.
    char buffer[6];
    Text text(buffer, sizeof buffer);
    text.Add("abc").AddDecimal(12345);
    EXPECT_STREQ(text.Data(), "abc12");
    EXPECT_EQ(text.Size(), 5u);
    EXPECT_TRUE(text.Truncated());
}

}  // namespace
