#include "platform/base/FileTime.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "platform/base/Errors.h"

namespace {

constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::uint64_t kTicksPerMillisecond = 10'000;
constexpr std::int64_t kSecondsPerDay = 86'400;
// Days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kDaysFrom1601To1970 = 134'774;
// FILETIME values at or above this are rejected, as on Windows.
constexpr std::uint64_t kMaxFileTime = 0x8000000000000000ULL;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

constexpr CivilDate CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
}

bool IsLeapYear(unsigned year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned DaysInMonth(unsigned year, unsigned month) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

SYSTEMTIME SystemTimeFromTicks(std::uint64_t ticks) {
    const auto totalSeconds = static_cast<std::int64_t>(ticks / kTicksPerSecond);
    const std::int64_t days1601 = totalSeconds / kSecondsPerDay;
    const std::int64_t secondOfDay = totalSeconds % kSecondsPerDay;
    const CivilDate date = CivilFromDays(days1601 - kDaysFrom1601To1970);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(date.year);
    st.wMonth = static_cast<WORD>(date.month);
    st.wDay = static_cast<WORD>(date.day);
    st.wDayOfWeek = static_cast<WORD>((days1601 + 1) % 7);  // 1601-01-01 was a Monday
    st.wHour = static_cast<WORD>(secondOfDay / 3600);
    st.wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
    st.wSecond = static_cast<WORD>(secondOfDay % 60);
    st.wMilliseconds = static_cast<WORD>(ticks % kTicksPerSecond / kTicksPerMillisecond);
    return st;
}

std::uint64_t NowTicks() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks =
        std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>(now);
    return platform::kFileTimeUnixEpoch + static_cast<std::uint64_t>(ticks.count());
}

// Offset of local time from UTC, in seconds, at the given UTC instant.
std::int64_t LocalOffsetAt(std::int64_t unixSeconds) {
    // glibc locks inside tzset, but the lock is invisible to race checkers; our own keeps them quiet and
    // costs nothing next to the time zone lookup.
    static std::mutex timeZoneLock;
    const std::lock_guard guard(timeZoneLock);
    tzset();  // pick up a TZ changed since the last call
    const auto t = static_cast<time_t>(unixSeconds);
    tm local{};
    if (!localtime_r(&t, &local)) return 0;
    return local.tm_gmtoff;
}

}  // namespace

namespace platform {

FILETIME FileTimeFromUnix(std::int64_t seconds, long nanoseconds) {
    const std::int64_t minSeconds = -static_cast<std::int64_t>(kFileTimeUnixEpoch / kTicksPerSecond);
    if (seconds < minSeconds) return TicksToFileTime(0);
    const auto ticks =
        static_cast<std::int64_t>(kFileTimeUnixEpoch) + seconds * 10'000'000 + nanoseconds / 100;
    return TicksToFileTime(ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks));
}

FILETIME FileTimeFromTimespec(const timespec& ts) {
    return FileTimeFromUnix(ts.tv_sec, ts.tv_nsec);
}

std::int64_t FileTimeToUnixSeconds(const FILETIME& ft) {
    const auto ticks =
        static_cast<std::int64_t>(FileTimeToTicks(ft)) - static_cast<std::int64_t>(kFileTimeUnixEpoch);
    const std::int64_t seconds = ticks / 10'000'000;
    return ticks < 0 && ticks % 10'000'000 != 0 ? seconds - 1 : seconds;
}

}  // namespace platform

void GetSystemTimeAsFileTime(LPFILETIME fileTime) {
    if (fileTime) *fileTime = platform::TicksToFileTime(NowTicks());
}

void GetSystemTime(LPSYSTEMTIME systemTime) {
    if (systemTime) *systemTime = SystemTimeFromTicks(NowTicks());
}

void GetLocalTime(LPSYSTEMTIME systemTime) {
    if (!systemTime) return;
    const FILETIME utc = platform::TicksToFileTime(NowTicks());
    FILETIME local{};
    FileTimeToLocalFileTime(&utc, &local);
    *systemTime = SystemTimeFromTicks(platform::FileTimeToTicks(local));
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
    if (!fileTime || !systemTime || platform::FileTimeToTicks(*fileTime) >= kMaxFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *systemTime = SystemTimeFromTicks(platform::FileTimeToTicks(*fileTime));
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME fileTime) {
    if (!st || !fileTime || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
        st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 ||
        st->wSecond > 59 || st->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) + kDaysFrom1601To1970;
    const std::int64_t seconds = days * kSecondsPerDay + st->wHour * 3600 + st->wMinute * 60 + st->wSecond;
    *fileTime = platform::TicksToFileTime(static_cast<std::uint64_t>(seconds) * kTicksPerSecond +
                                          st->wMilliseconds * kTicksPerMillisecond);
    return TRUE;
}

// Local time uses the offset in force at that instant (daylight saving time included), so a summer
// photo keeps its summer hour whatever the season the conversion runs in.
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
    if (!fileTime || !localFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::uint64_t ticks = platform::FileTimeToTicks(*fileTime);
    const std::int64_t offset = LocalOffsetAt(platform::FileTimeToUnixSeconds(*fileTime));
    const auto shifted =
        static_cast<std::int64_t>(ticks) + offset * static_cast<std::int64_t>(kTicksPerSecond);
    *localFileTime = platform::TicksToFileTime(shifted < 0 ? 0 : static_cast<std::uint64_t>(shifted));
    return TRUE;
}

// A local time in the hour skipped when daylight saving time starts is read with the offset in force before
// the skip (02:30 becomes 03:30 summer time, as a clock would show); a repeated hour at its end reads as its
// standard-time occurrence.
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
    if (!localFileTime || !fileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::uint64_t ticks = platform::FileTimeToTicks(*localFileTime);
    const std::int64_t localSeconds = platform::FileTimeToUnixSeconds(*localFileTime);
    // Two steps converge on the offset valid at the resulting UTC instant.
    std::int64_t offset = LocalOffsetAt(localSeconds);
    const std::int64_t second = LocalOffsetAt(localSeconds - offset);
    if (second != offset) {
        const std::int64_t third = LocalOffsetAt(localSeconds - second);
        offset = third == second ? second : std::min(offset, second);
    }
    const auto shifted =
        static_cast<std::int64_t>(ticks) - offset * static_cast<std::int64_t>(kTicksPerSecond);
    *fileTime = platform::TicksToFileTime(shifted < 0 ? 0 : static_cast<std::uint64_t>(shifted));
    return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
    const std::uint64_t ta = platform::FileTimeToTicks(*a);
    const std::uint64_t tb = platform::FileTimeToTicks(*b);
    return ta < tb ? -1 : (ta > tb ? 1 : 0);
}
