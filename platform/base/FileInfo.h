// File facts in Windows terms (attributes, FILETIMEs, sizes) from statx, shared by the file functions.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/base/Files.h"

namespace platform {

FILETIME FileTimeFromStatx(const statx_timestamp& t);
// A dot name (other than "..") is hidden.
bool IsHiddenName(std::string_view name);
DWORD AttributesOf(const struct statx& st, std::string_view name, const std::string& path);
// stat with the birth time where the file system records it; follows symbolic links.
bool StatPath(const std::string& path, struct statx& st);
std::string_view BaseName(std::string_view path);
void FillAttributeData(const struct statx& st, std::string_view name, const std::string& path,
                       WIN32_FILE_ATTRIBUTE_DATA& data);
// True when something (even a dangling link) has that name.
bool PathExists(const std::string& path);

}  // namespace platform
