// The start-at-logon value and other registry texts (the platform layer keeps the registry store and turns
// the Run value into the desktop's autostart entry).
#pragma once
#include "platform/base/Types.h"

// Size of the buffer ReadRunAtStartup fills.
inline constexpr DWORD kRunValueBufferSize = 261;

// Reads the "Vistrelle" value of the Run key into `buffer` (kRunValueBufferSize bytes, emptied first; may be
// null); true when the value exists.
bool ReadRunAtStartup(char* buffer);

// Opens (or creates) the key and writes the text as REG_SZ with its terminating null; true on success.
bool WriteRegistryString(HKEY root, const char* subKey, const char* valueName, const char* text);
