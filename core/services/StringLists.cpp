/*
 * Cuts texts at separators or quotes, either into owning lists of heap copies or into views of the
 * original text. The two list builders share NewList and AddCopy, and one failed allocation
 * discards the whole list, so callers get a complete result or null.
 */
#include "core/services/StringLists.h"

#include <cstring>
#include <new>
#include <string_view>

namespace {

constexpr int kListCapacity = 8;

bool AddCopy(CStringSlotArray& list, std::string_view part) {
    std::unique_ptr<char[]> copy(new (std::nothrow) char[part.size() + 1]);
    if (!copy) return false;
    std::memcpy(copy.get(), part.data(), part.size());
    copy[part.size()] = '\0';
    // A refused Add leaves the item with the caller, so the unique_ptr must keep it until the
    // index is known to be valid.
    if (list.Add(copy.get()) < 0) return false;
    copy.release();  // the list owns it now
    return true;
}

std::unique_ptr<CStringSlotArray> NewList() {
    auto list = std::unique_ptr<CStringSlotArray>(new (std::nothrow) CStringSlotArray(kListCapacity));
    // The array's constructor cannot report a failed slot table except by leaving slots null, so
    // that counts as a failure here.
    if (list && !list->slots) return nullptr;
    return list;
}

}  // namespace

std::unique_ptr<CStringSlotArray> SplitString(const char* text, char separator) {
    auto list = NewList();
    if (!list) return nullptr;
    const std::string_view whole = text ? text : "";
    size_t start = 0;
    // The body runs before the test, which gives an empty text its one empty part. For "a,b," the
    // start reaches 4, the text's size, after "b", and the loop ends without another part.
    do {
        const size_t end = whole.find(separator, start);
        const size_t partEnd = end == std::string_view::npos ? whole.size() : end;
        if (!AddCopy(*list, whole.substr(start, partEnd - start))) return nullptr;
        start = partEnd + 1;
    } while (start < whole.size());
    return list;
}

std::unique_ptr<CStringSlotArray> SplitFileNameList(const char* text) {
    auto list = NewList();
    if (!list) return nullptr;
    const std::string_view whole = text ? text : "";
    if (whole.find('"') != std::string_view::npos) {
        size_t open = whole.find('"');
        while (open != std::string_view::npos) {
            const size_t close = whole.find('"', open + 1);
            if (close == std::string_view::npos) break;
            if (!AddCopy(*list, whole.substr(open + 1, close - open - 1))) return nullptr;
            // The search resumes after the closing quote, so what lies between two quoted names is
            // skipped: "a b.jpg" "c.jpg" in quotes gives two names, and the space between them
            // gives none.
            open = whole.find('"', close + 1);
        }
        return list;
    }
    constexpr size_t kShortestName = 4;
    size_t start = 0;
    while (start <= whole.size()) {
        size_t end = whole.find(' ', start);
        if (end == std::string_view::npos) end = whole.size();
        const std::string_view part = whole.substr(start, end - start);
        // The length test also drops the empty parts that runs of spaces produce.
        if (part.size() >= kShortestName && !AddCopy(*list, part)) return nullptr;
        start = end + 1;
    }
    return list;
}

// The views point into the caller's text, which must outlive the result. For "a," the second
// search starts at index 2, the text's size, and adds the empty last part.
std::vector<std::string_view> SplitView(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}
