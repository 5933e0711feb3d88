// What a media record learns from its file and from EXIF texts: file size and times, the title, the time the
// picture was taken, GPS coordinates, and the date text of the properties page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/db/MediaRecord.h"

class CByteStream;

// A file or folder name as text that can be shown: valid UTF-8 stays as it is; each byte that does not start
// a valid UTF-8 sequence is read as Latin-1 (a name written under an older 8-bit locale, "caf\xE9", shows
// as "café"). The file keeps its real name; only the shown text changes.
std::string DisplayNameOf(std::string_view name);

// From an open file stream: the file size from the stream's length, the creation and modification times of
// the file (local time) when the stream is a file of the platform layer, and, when the record has no title
// yet, the file name without its extension as it is shown (DisplayNameOf) cut to 200 bytes.
void ReadFileInfo(CMediaRecord* record, CByteStream* stream);

// A FILETIME (local) counts as unset when its day is at most 1 and its hour, minute and milliseconds are 0
// (the zero FILETIME is one).
bool IsUnsetFileTime(std::int64_t fileTime);
// The picture time from the file times: the creation time when the modification time is unset, the
// modification time when the creation time is unset, else the earlier of the two.
void ChoosePictureTime(CMediaRecord* record);

// The date text of a FILETIME (calendar fields as stored, no time-zone conversion). Styles: 0 date and time
// with seconds, 1 date and minutes, 2 date only; month/day/year, or year-month-day on a Chinese system. Any
// other style gives an empty text.
std::string FormatFileTimeText(std::int64_t fileTime, int style);
// The same into a caller's buffer of bufferSize bytes (cut when too small; nothing for a null buffer).
void FormatFileTimeText(std::int64_t fileTime, int style, char* buffer, size_t bufferSize);

// Degrees from a coordinate text "d, m, s" and its reference (N/S/E/W): 0.0 for a null reference or an empty
// text, 360.0 (none) when the text holds a single number or a part that is no finite number; south and west
// are negative. Rounded to 6 decimals.
double ParseGpsCoordinate(const char* text, const char* reference);
