// Texts of file sizes, play times and map coordinates for the status line and the properties sheets.
// Numbers are formatted with "." as the decimal point whatever the user's locale.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// "%lldB" under 1024 bytes, else one decimal of KB, MB or GB (1024-based), chosen by the integer part of the
// quotient: 1023 -> "1023B", 1024 -> "1.0KB", 1048575 -> "1024.0KB". The count is taken as unsigned.
std::string FormatFileSize(int64_t byteCount);
// The same into a caller's buffer of `bufferSize` bytes (cut when too small).
void FormatFileSize(int64_t byteCount, char* buffer, size_t bufferSize);

// Whole seconds rounded up, split into hours, minutes and seconds.
void SplitDuration(uint32_t milliseconds, int* hours, int* minutes, int* seconds);
// "hh:mm:ss" with hours, else "mm:ss".
std::string FormatDuration(uint32_t milliseconds);
void FormatDuration(char* buffer, size_t bufferSize, uint32_t milliseconds);

// Rounds half away from zero to 6 decimals (map coordinates).
double RoundTo6Decimals(double value);

// "37.442N, 122.142W" (latitude first); empty when latitude is outside -90..90 or longitude outside
// -180..180.
std::string FormatCoordinatesText(double longitude, double latitude);
// The same in a buffer of the calling thread, overwritten by that thread's next call.
const char* FormatCoordinates(double longitude, double latitude);

// Locale-independent number texts shared with the settings helpers.
std::string FormatFixed(double value, int decimals);
// atof's reading of a text: leading blanks, then the longest number prefix; 0.0 when there is none.
double ParseDouble(const char* text);
