// Shared pieces of the tests of the English skin set: the built skin folder and one class table holding what
// every window over a container asks for.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/skin/SkinClassTables.h"

namespace skinctest {

inline std::string BuiltSkinFolder() {
    return std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI";
}

// The entries of all tables of the container in order (the first entry of a name wins, as in a layout), ended
// by an empty entry.
inline std::vector<SkinElementClass> MergedTable(const SkinContainerTables& container) {
    std::vector<SkinElementClass> merged;
    for (const SkinElementClass* table : container.tables)
        for (const SkinElementClass* entry = table; entry->name[0]; ++entry)
            merged.push_back(*entry);
    merged.push_back(SkinElementClass{});
    return merged;
}

// Runs the check on the layout of every container of the set, read with the names of all its windows.
template <typename Check>
void ForEachShippedLayout(Check check) {
    SetSkinFolder(BuiltSkinFolder());
    for (const SkinContainerTables& container : AllSkinContainerTables()) {
        SCOPED_TRACE(container.container);
        const std::vector<SkinElementClass> table = MergedTable(container);
        CSkinLayout layout(container.container, table.data());
        check(layout);
    }
    SetSkinFolder("");
}

}  // namespace skinctest
