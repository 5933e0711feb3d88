// Operations on a list of groups of media (the all-media list, the places list, the date list): finding,
// marking and removing a medium's entries, and adding one to a group.
#pragma once

#include <cstdint>

#include "core/db/TagTable.h"

// A cell of the grid: group index and index in the group; (-1, -1) is none.
struct GridPosition {
    int group = -1;
    int item = -1;
    bool operator==(const GridPosition&) const = default;
};

namespace browse {

// The first entry with the id, and where it is; null (position untouched) for an id not above 0, else the
// group index is -1 when not found.
CMedia* FindMediaInGroups(const CTagTable::NodeList* list, std::int64_t id, GridPosition* position);

// Sets or clears the has-place mark of the first entry with the id; true when found.
bool MarkMediaInGroups(CTagTable::NodeList* list, std::int64_t id, bool clear);

// Removes the first entry with the id from every group that holds it (or only from the first such group),
// lowering each group's count. Returns the groups changed.
enum class RemoveFrom { kFirstGroup, kEveryGroup };
int RemoveMediaFromGroups(CTagTable::NodeList* list, std::int64_t id, RemoveFrom scope);

// Appends the entry to the group, counting it; the index it got.
int AppendMediaToGroup(CTagTree* group, const CMedia& entry);

// The total of a list, kept in its first node.
void AddToListTotal(CTagTable::NodeList* list, std::int64_t delta);

}  // namespace browse
