// This program's own version and how an announced version compares with it.
#pragma once

inline constexpr const char* kOwnVersion = "1.2.0.125";

// 1 when `version` names a newer version than kOwnVersion, -1 an older one, 0 the same, none or a text that
// cannot be read. The text is read as up to four dot-separated decimal numbers; a text with fewer parts
// compares only the parts it has ("1.2" is the same, "2.0" newer).
int CompareWithOwnVersion(const char* version);
