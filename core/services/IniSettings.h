// Typed access to INI settings files (full paths). Doubles are written with "%f" and "." as the decimal point
// whatever the user's locale, so files stay readable everywhere.
#pragma once
#include <cstdint>

// Section "Main": the decimal text as a 64-bit integer; 0 when the key is missing or empty.
int64_t ReadIniInt64(const char* key, const char* file);
void WriteIniInt64(const char* file, const char* key, int64_t value);

// Section "UIConfig": the value read as a number, or `defaultValue` when the key is missing.
double ReadIniDouble(double defaultValue, const char* file, const char* key);
void WriteIniDouble(double value, const char* file, const char* key);

// "%d" into the given section.
void WriteIniInt(const char* file, const char* section, const char* key, int value);
