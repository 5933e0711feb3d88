// Splitting and joining the "/" paths the library stores: a folder once in Tbl_Path, the file name per
// medium in Tbl_Attrib.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dbpath {

// The folder of a file path without a trailing "/" ("/" itself for a file in the root); nothing when the
// path has no folder part.
std::optional<std::string> FolderOf(std::string_view path);

// The last element of a path.
std::string_view FileNameOf(std::string_view path);

// folder + "/" + name, without doubling a separator.
std::string Join(std::string_view folder, std::string_view name);

}  // namespace dbpath
