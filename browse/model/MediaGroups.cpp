/*
 * Finds, marks, removes and appends media entries in a list of groups by walking the groups in
 * order. Marking goes through the finder, so it touches the first match only. The group counts and
 * the list total are stored numbers: appending raises the group's count, but the total changes
 * only when the caller adjusts it.
 */
#include "browse/model/MediaGroups.h"

#include <algorithm>

namespace browse {

namespace {

// Index of the first media entry with the id in the group; -1 when none.
int IndexInGroup(const CTagTree& group, std::int64_t id) {
    if (!group.children) return -1;
    const auto& entries = *group.children;
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [id](const CLibraryEntry* e) { return e && e->EntryId() == id; });
    return it == entries.end() ? -1 : static_cast<int>(it - entries.begin());
}

}  // namespace

CMedia* FindMediaInGroups(const CTagTable::NodeList* list, std::int64_t id, GridPosition* position) {
    if (id <= 0) return nullptr;
    if (position) *position = {};
    if (!list) return nullptr;
    for (size_t g = 0; g < list->size(); ++g) {
        const CTagTree& group = *(*list)[g];
        const int item = IndexInGroup(group, id);
        if (item < 0) continue;
        if (position) *position = {static_cast<int>(g), item};
        // The cast gives null for an entry that is not a CMedia, although position is already
        // filled in.
        return dynamic_cast<CMedia*>((*group.children)[item]);
    }
    return nullptr;
}

bool MarkMediaInGroups(CTagTable::NodeList* list, std::int64_t id, bool clear) {
    CMedia* entry = FindMediaInGroups(list, id, nullptr);
    if (!entry) return false;
    if (clear)
        entry->status &= ~CMedia::kHasPlace;
    else
        entry->status |= CMedia::kHasPlace;
    return true;
}

int RemoveMediaFromGroups(CTagTable::NodeList* list, std::int64_t id, RemoveFrom scope) {
    if (!list) return 0;
    int changed = 0;
    for (auto& group : *list) {
        if (!CTagTree::RemoveChild(group.get(), id)) continue;
        ++changed;
        if (scope == RemoveFrom::kFirstGroup) break;
    }
    return changed;
}

int AppendMediaToGroup(CTagTree* group, const CMedia& entry) {
    if (!group->children) group->children = new CTagTree::EntryList();
    // The group gets its own copy, so one CMedia is never shared between the caller and the list.
    group->children->push_back(new CMedia(entry));
    ++group->childCount;
    return static_cast<int>(group->children->size()) - 1;
}

void AddToListTotal(CTagTable::NodeList* list, std::int64_t delta) {
    // The first node's position field holds the total: 40 with a delta of -1 becomes 39. An empty
    // list has no node to hold it and is left alone.
    if (list && !list->empty()) list->front()->position += delta;
}

}  // namespace browse
