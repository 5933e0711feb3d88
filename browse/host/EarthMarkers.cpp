/*
 * Chooses which places the earth pane marks and turns them into text. Ids are looked up in the
 * place list, and places with media are copied as markers, up to kMaxMarkers. UpdateMarkers works
 * out the difference from the markers shown, while FillPage builds one page afresh and the page
 * functions compute where its neighbours start. Both fills may shorten the caller's id list, so
 * indexes and counts taken before a fill can be out of date after it.
 */
#include "browse/host/EarthMarkers.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace earth {

namespace {

std::unique_ptr<CTagTree> CopyOf(const CTagTree* node) {
    return std::unique_ptr<CTagTree>(node->Clone());
}

// The first-fill rule for the id at ids[index]: a copy of its place with media goes to out (true), a place
// without media takes its id out of the ids (the next id moves up), an id without a place is passed over.
// Returns the index of the id to look at next.
std::size_t TakeId(IdList& ids, std::size_t index, const PlaceList* places, MarkerList& out) {
    const CTagTree* node = FindPlace(places, ids[index]);
    if (!node) return index + 1;
    // With ids 4, 9, 6 and no media at 9, index 1 is returned again and now holds 6. Each call
    // thus raises the index or shortens the list, which is what ends the callers' loops.
    if (!HasMedia(node)) {
        ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(index));
        return index;
    }
    out.push_back(CopyOf(node));
    return index + 1;
}

std::string Joined(const std::vector<std::string>& texts, const char* separator) {
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i) joined += separator;
        joined += texts[i];
    }
    return joined;
}

// "%.6f" of any double, however long.
std::string SixDecimals(double value) {
    const int length = std::snprintf(nullptr, 0, "%.6f", value);
    // The extra byte takes the terminator snprintf writes and is cut off again below: 12.5 needs 9
    // characters, so 10 are reserved.
    std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.6f", value);
    text.resize(text.size() - 1);
    return text;
}

}  // namespace

bool HasMedia(const CTagTree* node) {
    return node && node->children && !node->children->empty();
}

CTagTree* FindPlace(const PlaceList* places, std::int64_t id) {
    if (!places) return nullptr;
    for (const auto& node : *places)
        if (node && node->id == id) return node.get();
    return nullptr;
}

// New markers go only to update.added; the markers list itself just loses those no longer wanted,
// so adding the new ones is left to the caller. On a first fill it stays empty here.
MarkerUpdate UpdateMarkers(MarkerList& markers, IdList& ids, const PlaceList* places) {
    MarkerUpdate update;
    const bool firstFill = markers.empty();
    if (firstFill) update.clearFirst = false;
    // Holds addresses of markers in the list, valid because nothing is erased from it until the
    // last loop.
    std::set<const CTagTree*> kept;
    std::size_t index = 0;
    int count = 0;
    while (index < ids.size() && count < kMaxMarkers) {
        if (!firstFill) {
            const auto shown = std::find_if(markers.begin(), markers.end(), [&](const auto& marker) {
                // A shown copy without media does not count as shown; its id goes on to TakeId,
                // which looks at the place list.
                return marker->id == ids[index] && HasMedia(marker.get());
            });
            if (shown != markers.end()) {
                kept.insert(shown->get());
                ++count;
                ++index;
                continue;
            }
        }
        const std::size_t before = update.added.size();
        index = TakeId(ids, index, places, update.added);
        count += static_cast<int>(update.added.size() - before);
    }
    if (firstFill) return update;
    for (auto marker = markers.begin(); marker != markers.end();) {
        if (kept.count(marker->get())) {
            // One kept marker is enough to rule out clearing the whole map first.
            update.clearFirst = false;
            ++marker;
        } else {
            update.removed.push_back((*marker)->id);
            marker = markers.erase(marker);
        }
    }
    return update;
}

int FillPage(MarkerList& markers, IdList& ids, std::size_t start, const PlaceList* places) {
    markers.clear();
    std::size_t index = start;
    while (index < ids.size() && static_cast<int>(markers.size()) < kMaxMarkers)
        index = TakeId(ids, index, places, markers);
    return static_cast<int>(markers.size());
}

std::optional<std::size_t> PreviousPageStart(std::size_t nextIndex, std::size_t markerCount) {
    // Signed, because the result may fall below zero. Were kMaxMarkers 10, nextIndex 25 with 5
    // markers gives 10; 13 with 10 gives -7, raised to 0; 10 with 10 gives -10, meaning the first
    // page is shown and none precedes it.
    const long long start =
        static_cast<long long>(nextIndex) - static_cast<long long>(markerCount) - kMaxMarkers;
    if (start <= -kMaxMarkers) return std::nullopt;
    return static_cast<std::size_t>(std::max(start, 0LL));
}

std::optional<std::size_t> NextPageStart(std::size_t nextIndex, std::size_t idCount) {
    if (nextIndex >= idCount) return std::nullopt;
    return nextIndex;
}

bool PreviousPageEnabled(std::size_t nextIndex, std::size_t markerCount) {
    // The same condition under which PreviousPageStart has an answer.
    return nextIndex > markerCount;
}

bool NextPageEnabled(std::size_t nextIndex, std::size_t idCount) {
    return nextIndex < idCount;
}

std::string MarkersText(const MarkerList& markers) {
    std::vector<std::string> entries;
    for (const auto& marker : markers) {
        // Fields and markers share the comma, so the text is read in threes: id 7 at 1.5 and 2
        // gives 7,1.500000,2.000000.
        entries.push_back(std::to_string(marker->id) + "," + SixDecimals(marker->latitude) + "," +
                          SixDecimals(marker->longitude));
    }
    return Joined(entries, ",");
}

std::string NamesText(const MarkerList& markers) {
    std::vector<std::string> names;
    for (const auto& marker : markers) {
        // A nameless marker still adds an empty entry, which keeps the names in step with the
        // entries of MarkersText.
        std::string name = marker->name ? marker->name : "";
        // A carriage return separates the names, so one inside a name would split it in two.
        std::replace_if(
            name.begin(), name.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
        names.push_back(std::move(name));
    }
    return Joined(names, "\r");
}

std::string RemovedIdsText(const std::vector<std::int64_t>& ids) {
    std::vector<std::string> texts;
    for (const std::int64_t id : ids)
        texts.push_back(std::to_string(id));
    return Joined(texts, ",");
}

}  // namespace earth
