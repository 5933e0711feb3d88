/*
 * Copies, clones and frees tag and tree nodes, removes children by id, and offers two helpers that
 * build a like pattern and split a file time into a date. A tag frees its own name, while a tree
 * node frees its other members only when ownsMembers is set. A clone borrows those members from
 * its source, so it must not outlive the source.
 */
#include "core/db/MediaEntries.h"

#include <algorithm>
#include <cstring>

namespace {

char* CopyText(const char* text) {
    if (!text) return nullptr;
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

}  // namespace

CTag::CTag(const CTag& other)
    : CLibraryEntry(other),
      id(other.id),
      name(CopyText(other.name)),
      nameWidth(other.nameWidth),
      status(other.status) {}

CTag::~CTag() {
    delete[] name;
}

void CTag::SetName(const char* text) {
    // Copying before freeing lets text point into the current name.
    char* copy = CopyText(text);
    delete[] name;
    name = copy;
}

CTagTree::CTagTree(BOOL withChildren) {
    if (withChildren) children = new EntryList();
}

// Copies every field; the copy's name is its own (made by CTag's copy) and it owns no other member.
CTagTree::CTagTree(const CTagTree& other) = default;

CTagTree* CTagTree::Clone() const {
    auto* clone = new CTagTree(*this);
    // The copied flag may be TRUE, and then both nodes would delete the same members.
    clone->ownsMembers = FALSE;
    return clone;
}

CTagTree::~CTagTree() {
    // The name is still freed on this path, because ~CTag runs afterwards.
    if (!ownsMembers) return;
    delete subNodes;
    delete image;
    delete[] textBuffer;
    if (children) {
        for (CLibraryEntry* child : *children)
            delete child;
        delete children;
    }
}

BOOL CTagTree::RemoveChild(CTagTree* node, std::int64_t id) {
    if (!node || !node->children) return FALSE;
    auto& list = *node->children;
    const auto it = std::find_if(list.begin(), list.end(),
                                 [id](const CLibraryEntry* e) { return e && e->EntryId() == id; });
    if (it == list.end()) return FALSE;
    CLibraryEntry* child = *it;
    // The count below drops only when a child was really removed.
    list.erase(it);
    delete child;
    --node->childCount;
    return TRUE;
}

void CTagTree::DeleteChildren(CTagTree* node) {
    if (!node) return;
    if (node->children) {
        for (CLibraryEntry* child : *node->children)
            delete child;
        delete node->children;
        // Without this the destructor would delete the vector a second time.
        node->children = nullptr;
    }
    node->childCount = 0;
}

char* MakeLikePattern(const char* text) {
    if (!text) return nullptr;
    const size_t length = std::strlen(text);
    // Worst case is every character escaped, plus two '%' and the terminator: "a_b" becomes
    // "%a#_b%" and uses 7 of 9 bytes.
    char* pattern = new char[2 * length + 3];
    size_t j = 0;
    pattern[j++] = '%';
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '%' || c == '_' || c == '#') pattern[j++] = '#';
        pattern[j++] = c;
    }
    pattern[j++] = '%';
    pattern[j] = 0;
    return pattern;
}

SYSTEMTIME CalendarOfFileTime(std::int64_t fileTime) {
    const auto ticks = static_cast<std::uint64_t>(fileTime);
    const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME date{};
    FileTimeToSystemTime(&time, &date);
    return date;
}
