// The entries of a folder as the import walks them, and the filter that decides which of them an import (and
// the folder tree) looks at.
#pragma once

#include <string>
#include <vector>

struct FolderEntry {
    std::string name;      // the entry's own name
    std::string fullPath;  // folder + "/" + name
    bool isFolder = false;
    bool isFile = false;    // a regular file (directly or through a link)
    bool isLink = false;    // the entry itself is a symbolic link
    bool isHidden = false;  // a dot name
    bool isSystem = false;  // the system's own: a dot name here, where no other mark exists
    bool isTemporary = false;
};

// The entries of the folder in a stable order ("." and ".." included, as the file finder lists them); empty
// when the folder cannot be read.
std::vector<FolderEntry> ListFolderEntries(const std::string& folder);

// Refuses "." and "..", temporary entries, entries both hidden and system, anything that is neither a folder
// nor a regular file (sockets, pipes, devices: reading them could block), folders reached through a symbolic
// link (a link to an ancestor would make the walk endless), and everything in the per-user application-data
// folder, the cache folder or the system's own file systems (/proc, /sys, /dev, /run). Dot names count as
// hidden and system: they are the programs' own here.
bool IsScannableEntry(const FolderEntry& entry);
