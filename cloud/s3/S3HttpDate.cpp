/*
 * Formats a count of seconds since 1970 as a header date, with names taken from fixed tables
 * instead of the locale.
 */
#include "cloud/s3/S3HttpDate.h"

#include <chrono>
#include <cstdio>

namespace cloud::s3 {

std::string FormatHttpDate(int64_t secondsSince1970, std::string_view zone) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    using namespace std::chrono;
    const sys_seconds time{seconds{secondsSince1970}};
    // Rounds down, not towards zero, so times before 1970 work: second -1 is 23:59:59 on 31 Dec
    // 1969.
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    const weekday dayOfWeek{day};
    char text[64];
    // The precision keeps the read inside zone, which need not end in NUL; output past 63
    // characters is cut.
    std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d %.*s", kDays[dayOfWeek.c_encoding()],
                  static_cast<unsigned>(date.day()), kMonths[static_cast<unsigned>(date.month()) - 1],
                  static_cast<int>(date.year()), static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()),
                  static_cast<int>(zone.size()), zone.data());
    return text;
}

}  // namespace cloud::s3
