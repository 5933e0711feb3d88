// The tag an import links its files to: the one named after the file's folder. Consecutive files of one
// folder reuse the last tag found; names are compared byte for byte, so "Trip" and "trip" are two tags.
#pragma once

#include <cstdint>
#include <string>

class CEventTable;

struct FolderTagCache {
    std::int64_t id = 0;  // 0: nothing cached
    std::string name;
};

// The last component of the file's folder ("b" of "/a/b/c.jpg") as it can be shown (DisplayNameOf: a name
// that is not UTF-8 has its stray bytes read as Latin-1); empty for a file at the root.
std::string FolderNameOf(const std::string& path);

// The id of the tag of that folder name in the table, made when missing; 0 on failure. Names are looked up
// as they are stored (cut to the name limit), so a long name finds its own tag again.
std::int64_t FindOrMakeFolderTag(CEventTable* events, FolderTagCache& cache, const std::string& folderName);
