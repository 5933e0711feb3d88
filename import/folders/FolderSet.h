// The ordered set of folders an import scans, each with or without its sub-folders. Ordered by
// FolderPathLess, so a folder's sub-folders follow it directly; a path already present is not entered twice.
#pragma once

#include <set>
#include <string>
#include <utility>

struct FolderSetEntry {
    std::string path;
    int includeSubfolders = 0;
};

struct FolderSetEntryLess {
    using is_transparent = void;
    bool operator()(const FolderSetEntry& a, const FolderSetEntry& b) const;
    bool operator()(const FolderSetEntry& a, const std::string& b) const;
    bool operator()(const std::string& a, const FolderSetEntry& b) const;
};

class CFolderSet {
  public:
    using Entries = std::set<FolderSetEntry, FolderSetEntryLess>;
    using const_iterator = Entries::const_iterator;

    // The position of the entry with that path and whether it was inserted (false: the set already had it).
    std::pair<const_iterator, bool> Insert(FolderSetEntry entry);
    void Clear() { m_entries.clear(); }
    // Drops every entry that lies below an entry with include-sub-folders set.
    void RemoveCoveredFolders();

    bool Empty() const { return m_entries.empty(); }
    std::size_t Size() const { return m_entries.size(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }

  private:
    Entries m_entries;
};
