/*
 * Fills a media record from its open file and turns raw times, names and EXIF coordinate texts
 * into values fit to store or show. ReadFileInfo supplies size, local times and a title;
 * ChoosePictureTime then works on those two times, so it belongs after them. IsUnsetFileTime
 * decides which times count, and a failed time conversion ends up as unset or as empty text. The
 * functions share no state beyond the record passed in.
 */
#include "media/items/MediaRecordInfo.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/services/TextFormat.h"
#include "core/services/WinFileStream.h"
#include "platform/base/FileTime.h"
#include "platform/base/Files.h"
#include "platform/base/Locale.h"

namespace {

// A failed conversion gives 0, which IsUnsetFileTime later counts as unset.
std::int64_t LocalTicks(const FILETIME& utc) {
    FILETIME local{};
    if (!FileTimeToLocalFileTime(&utc, &local)) return 0;
    return std::int64_t(platform::FileTimeToTicks(local));
}

// The file name of a path without its folder and without its extension (from the last dot of the name).
std::string_view TitleOfPath(std::string_view path) {
    // Both slash kinds end a folder, so paths in either style work.
    const size_t slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Only the last dot counts: "a.tar.gz" gives "a.tar", and ".name" gives an empty title.
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    return name;
}

bool ToSystemTime(std::int64_t fileTime, SYSTEMTIME* out) {
    const FILETIME ft = platform::TicksToFileTime(std::uint64_t(fileTime));
    return FileTimeToSystemTime(&ft, out) != FALSE;
}

// atof's reading: blanks, then the longest number; `consumed` is 0 when there is no number.
double ReadNumber(const char* text, size_t* consumed) {
    const char* start = text;
    while (*start == ' ' || *start == '\t')
        ++start;
    // from_chars works on a range rather than on a terminated string, so the end is needed.
    const char* end = start + std::strlen(start);
    const char* first = start;
    if (*first == '+') ++first;  // from_chars takes no plus sign
    double value = 0.0;
    const auto result = std::from_chars(first, end, value);
    if (result.ec != std::errc()) {
        *consumed = 0;
        return 0.0;
    }
    *consumed = size_t(result.ptr - text);
    // The count starts at the original text, so skipped blanks and a plus sign are part of it and
    // the caller can simply add it to its pointer.
    return value;
}

}  // namespace

// Goes through the name once, copying whole valid sequences and widening other bytes one at a
// time, so a bad byte does not affect the valid text after it. The result can be up to twice as
// long as the name.
std::string DisplayNameOf(std::string_view name) {
    // The length of the valid UTF-8 sequence at `at` (no overlong forms, surrogates or values past
    // U+10FFFF); 0 when none starts there.
    auto sequenceLength = [&](size_t at) -> size_t {
        const auto byte = [&](size_t i) { return static_cast<unsigned char>(name[i]); };
        const unsigned char lead = byte(at);
        if (lead < 0x80) return 1;
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // After 0xE0 a second byte below 0xA0 would be an overlong form; after 0xED one above
            // 0x9F would be a surrogate.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // After 0xF0 a second byte below 0x90 would be overlong; after 0xF4 one above 0x8F
            // would pass U+10FFFF.
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            // Continuation bytes, the overlong leads 0xC0 and 0xC1, and 0xF5 and above.
            return 0;
        }
        // The size test has to come first, as it keeps the byte reads inside the name when a
        // sequence is cut off at the end.
        if (at + length > name.size() || byte(at + 1) < low || byte(at + 1) > high) return 0;
        for (size_t i = 2; i < length; ++i)
            if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
        return length;
    };
    std::string shown;
    shown.reserve(name.size());
    for (size_t at = 0; at < name.size();) {
        if (const size_t length = sequenceLength(at)) {
            shown.append(name.substr(at, length));
            at += length;
            continue;
        }
        const auto latin1 = static_cast<unsigned char>(name[at++]);  // 0x80 to 0xFF: two UTF-8 bytes
        // 0xE9 becomes 0xC3 0xA9: the top two bits go into the first byte, the low six into the
        // second.
        shown += char(0xC0 | latin1 >> 6);
        shown += char(0x80 | (latin1 & 0x3F));
    }
    return shown;
}

// Other kinds of stream, and a file whose times cannot be read, leave the record's times as they
// were.
void ReadFileInfo(CMediaRecord* record, CByteStream* stream) {
    if (!record || !stream) return;
    const std::int64_t length = stream->GetLength();
    record->fileSize = length > 0 ? length : 0;
    if (auto* file = dynamic_cast<CWinFileStream*>(stream)) {
        FILETIME created{}, written{};
        if (GetFileTime(file->GetFileHandle(), &created, nullptr, &written)) {
            record->createTime = LocalTicks(created);
            record->modifyTime = LocalTicks(written);
        }
    }
    // The name is converted before it is cut, because the conversion can lengthen it and the limit
    // applies to the stored text.
    if (record->title.empty())
        record->title = CutUtf8(DisplayNameOf(TitleOfPath(record->path)), CMediaRecord::kMaxTitle);
}

// A value that cannot be converted to calendar fields also counts as unset.
bool IsUnsetFileTime(std::int64_t fileTime) {
    SYSTEMTIME st{};
    if (!ToSystemTime(fileTime, &st)) return true;
    // The zero FILETIME is 1 January 1601, 00:00, so it passes all these tests.
    return st.wDay <= 1 && st.wHour == 0 && st.wMinute == 0 && st.wMilliseconds == 0;
}

// With both times unset the creation time is taken. Of two set times the earlier wins: a copy
// created in 2020 of a file last modified in 2015 gets the 2015 time.
void ChoosePictureTime(CMediaRecord* record) {
    if (!record) return;
    if (IsUnsetFileTime(record->modifyTime)) {
        record->pictureTime = record->createTime;
    } else if (IsUnsetFileTime(record->createTime)) {
        record->pictureTime = record->modifyTime;
    } else {
        record->pictureTime = std::min(record->createTime, record->modifyTime);
    }
}

std::string FormatFileTimeText(std::int64_t fileTime, int style) {
    SYSTEMTIME st{};
    if (style < 0 || style > 2 || !ToSystemTime(fileTime, &st)) return {};
    const bool chinese = PRIMARYLANGID(GetSystemDefaultLangID()) == LANG_CHINESE;
    // The longest text, style 0 with a five-digit year, has 21 characters.
    char text[64];
    switch (style) {
        case 0:
            if (chinese) {
                std::snprintf(text, sizeof text, "%d-%02d-%02d  %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay,
                              st.wHour, st.wMinute, st.wSecond);
            } else {
                std::snprintf(text, sizeof text, "%02d/%02d/%04d  %02d:%02d:%02d", st.wMonth, st.wDay,
                              st.wYear, st.wHour, st.wMinute, st.wSecond);
            }
            break;
        case 1:
            if (chinese) {
                std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d", st.wYear, st.wMonth, st.wDay,
                              st.wHour, st.wMinute);
            } else {
                std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d", st.wMonth, st.wDay, st.wYear,
                              st.wHour, st.wMinute);
            }
            break;
        default:
            if (chinese) {
                std::snprintf(text, sizeof text, "%d-%02d-%02d", st.wYear, st.wMonth, st.wDay);
            } else {
                std::snprintf(text, sizeof text, "%02d/%02d/%04d", st.wMonth, st.wDay, st.wYear);
            }
            break;
    }
    return text;
}

// An unknown style leaves the buffer untouched, while a time that cannot be converted writes an
// empty string.
void FormatFileTimeText(std::int64_t fileTime, int style, char* buffer, size_t bufferSize) {
    if (!buffer || bufferSize == 0) return;
    if (style < 0 || style > 2) return;  // other styles write nothing
    const std::string text = FormatFileTimeText(fileTime, style);
    std::snprintf(buffer, bufferSize, "%s", text.c_str());
}

// "40, 26, 46" with "N" gives 40 + (26 + 46 / 60) / 60 = 40.446111; with "S" the same value is
// negative.
double ParseGpsCoordinate(const char* text, const char* reference) {
    if (!reference || !text || !*text) return 0.0;
    size_t used = 0;
    const double degrees = ReadNumber(text, &used);
    const char* rest = text + used;
    if (!*rest) return CMediaRecord::kNoCoordinate;
    // One character of any kind is passed over; blanks after it are skipped by ReadNumber.
    ++rest;  // the separator after the degrees
    const double minutes = ReadNumber(rest, &used);
    rest += used;
    double seconds = 0.0;
    // The seconds are optional: "40, 26" gives 40.433333.
    if (*rest) {
        ++rest;
        seconds = ReadNumber(rest, &used);
    }
    double value = degrees + (minutes + seconds / 60.0) / 60.0;
    // Only the first letter counts, and anything but S or W leaves the value positive.
    const char hemisphere = reference[0];
    if (hemisphere == 'S' || hemisphere == 's' || hemisphere == 'W' || hemisphere == 'w') value = -value;
    // "nan", "inf" and overflowing parts read as numbers; none of them is a place.
    const double rounded = RoundTo6Decimals(value);
    return std::isfinite(rounded) ? rounded : CMediaRecord::kNoCoordinate;
}
