/*
 * Holds the folders to scan in path order and thins out those that another entry already takes in.
 * The mixed overloads of the comparator allow a lookup by plain path.
 */
#include "import/folders/FolderSet.h"

#include "import/folders/FolderPaths.h"

bool FolderSetEntryLess::operator()(const FolderSetEntry& a, const FolderSetEntry& b) const {
    return FolderPathLess()(a.path, b.path);
}
bool FolderSetEntryLess::operator()(const FolderSetEntry& a, const std::string& b) const {
    return FolderPathLess()(a.path, b);
}
bool FolderSetEntryLess::operator()(const std::string& a, const FolderSetEntry& b) const {
    return FolderPathLess()(a, b.path);
}

std::pair<CFolderSet::const_iterator, bool> CFolderSet::Insert(FolderSetEntry entry) {
    return m_entries.insert(std::move(entry));
}

void CFolderSet::RemoveCoveredFolders() {
    for (auto covering = m_entries.begin(); covering != m_entries.end(); ++covering) {
        if (!covering->includeSubfolders) continue;
        auto covered = std::next(covering);
        // The order puts everything below a folder right behind it, so the first path outside ends
        // the run. With "/a" set, "/a/b" and "/a/c/d" go and "/a b" stays.
        while (covered != m_entries.end() && IsBelowFolder(covered->path, covering->path)) {
            ++covered;
        }
        // Erasing from a set leaves other iterators valid, so the loop can go on from the covering
        // entry.
        m_entries.erase(std::next(covering), covered);
    }
}
