/*
 * Builds text in a buffer the caller owns and writes it out with plain system calls. The number
 * and time methods format into small local arrays or call each other, and all of them end in Add,
 * which alone appends to the buffer, enforces its size and keeps it terminated. Text that does not
 * fit is cut and remembered in a flag until Clear.
 */
#include "platform/system/SignalSafeText.h"

#include <unistd.h>

#include <cerrno>

namespace platform::signal_safe {

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            // Interrupted before any byte was written, so the same range is tried again.
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

std::size_t Length(const char* text) {
    std::size_t length = 0;
    while (text && text[length])
        ++length;
    return length;
}

void CopyText(char* destination, std::size_t size, const char* text) {
    if (size == 0) return;
    std::size_t i = 0;
    // "i + 1 < size" keeps one byte for the terminator: size 4 takes "abc" from "abcdef". A null
    // text gives an empty string.
    for (; text && text[i] && i + 1 < size; ++i)
        destination[i] = text[i];
    destination[i] = '\0';
}

void Text::Clear() {
    length_ = 0;
    truncated_ = false;
    if (size_ > 0) buffer_[0] = '\0';
}

Text& Text::Add(const char* text) {
    for (std::size_t i = 0; text && text[i]; ++i) {
        // The last byte is reserved for the terminator. With size 0 the test holds at once, so the
        // buffer is not touched.
        if (length_ + 1 >= size_) {
            truncated_ = true;
            break;
        }
        buffer_[length_++] = text[i];
    }
    if (size_ > 0) buffer_[length_] = '\0';
    return *this;
}

Text& Text::AddDecimal(std::int64_t value) {
    char digits[24];
    std::size_t count = 0;
    // Negated as unsigned so the most negative value does not overflow.
    std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // Digits come out lowest first and are reversed below: 120 is collected as 0, 2, 1. The do
    // loop makes zero yield one digit.
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    char text[26];
    std::size_t length = 0;
    if (value < 0) text[length++] = '-';
    while (count > 0)
        text[length++] = digits[--count];
    text[length] = '\0';
    return Add(text);
}

Text& Text::AddHex(std::uintptr_t value) {
    char text[2 + 2 * sizeof(value) + 1] = {'0', 'x'};
    char digits[2 * sizeof(value)];
    std::size_t count = 0;
    do {
        digits[count++] = "0123456789abcdef"[value & 0xf];
        value >>= 4;
    } while (value > 0);
    std::size_t length = 2;
    while (count > 0)
        text[length++] = digits[--count];
    text[length] = '\0';
    return Add(text);
}

// Higher digits are dropped: 123 gives "23".
Text& Text::AddTwoDigits(unsigned value) {
    const char text[3] = {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10),
                          '\0'};
    return Add(text);
}

Text& Text::AddUtcTime(std::int64_t secondsSinceEpoch, bool compact) {
    // Civil date from days since 1970-01-01 (proleptic Gregorian), without gmtime, which may lock.
    std::int64_t days = secondsSinceEpoch / 86400;
    std::int64_t seconds = secondsSinceEpoch % 86400;
    // Division rounds toward zero, so times before the epoch are moved to the previous day: -1
    // becomes day -1, second 86399.
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    // Days are now counted from 0000-03-01. Starting years in March puts the leap day last, so it
    // does not shift the other months.
    days += 719468;
    // An era is 400 years, 146097 days; the adjustment rounds down for negative days.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Month 0 is March. For the epoch, day 719468 gives era 4, year 369 and day 306 of that year,
    // so monthIndex is 10: January 1. The year is 369 + 1600, plus 1 because January and February
    // belong to the next calendar year: 1970.
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const auto day = static_cast<unsigned>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    AddDecimal(year);
    if (!compact) Add("-");
    AddTwoDigits(month);
    if (!compact) Add("-");
    AddTwoDigits(day);
    Add(compact ? "-" : "T");
    AddTwoDigits(static_cast<unsigned>(seconds / 3600));
    if (!compact) Add(":");
    AddTwoDigits(static_cast<unsigned>(seconds / 60 % 60));
    if (!compact) Add(":");
    AddTwoDigits(static_cast<unsigned>(seconds % 60));
    if (!compact) Add("Z");
    return *this;
}

}  // namespace platform::signal_safe
