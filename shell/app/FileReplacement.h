// Putting a new file in the place of an existing one, and free names in the temporary folder.
#pragma once

#include <string>

#include "platform/base/Types.h"

// Puts the new file's content in the target's place and removes the new file. The target is replaced in one
// step (platform::ReplaceFile): on any failure it stays byte for byte as it was, and the new file stays too.
// 1 when the new content has taken the target's place.
BOOL ReplaceFileKeepingBackup(const char* target, const char* newFile);

// "<temporary folder>/<name><extension>" of the file, or "<name>(1)<extension>", "(2)", ... while the name
// is taken.
std::string MakeTempFileName(const char* filePath);
