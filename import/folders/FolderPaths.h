// How the import compares and nests folder paths. Paths are "/"-separated and compared byte for byte, as the
// file system names them; "/" sorts before every other character, so the folders below a folder follow it
// directly in an ordered set ("a", "a/b", "a/c/d", "a b", "a-b").
#pragma once

#include <string>
#include <string_view>

// Strict order of folder paths for the folder set: byte order with "/" lowest.
struct FolderPathLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// Order in which a scan visits sub-folders: names without case first, byte order between names that differ
// only in case.
struct FolderNameOrder {
    bool operator()(std::string_view a, std::string_view b) const;
};

// True when `path` lies below `folder` (not the folder itself).
bool IsBelowFolder(std::string_view path, std::string_view folder);

// `folder` joined with `name` by one "/" (the root "/" gives "/name").
std::string JoinFolderPath(std::string_view folder, std::string_view name);

// The path without its last component and without a trailing "/" ("/a/b.jpg" gives "/a", "/b.jpg" gives "/").
std::string ParentFolderOf(std::string_view path);
