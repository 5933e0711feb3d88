// What the earth pane keeps of the map's markers, without the window: the ids of the places inside the map's
// view, the markers shown (copies of the tag model's place nodes, at most 50), the paging through the ids
// 50 at a time, and the texts the page's `adjustMarker` takes. Every count and name length fits: the texts
// grow as they need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/TagTable.h"

namespace earth {

inline constexpr int kMaxMarkers = 50;

using MarkerList = std::vector<std::unique_ptr<CTagTree>>;
using PlaceList = CTagTable::NodeList;
using IdList = CTagTable::IdList;

bool HasMedia(const CTagTree* node);
// The place node of that id among the places (null when none or no places).
CTagTree* FindPlace(const PlaceList* places, std::int64_t id);

// A marker update after the map moved: the new markers to add, the ids of the markers taken away and
// whether the page is to be cleared first (no marker was kept).
struct MarkerUpdate {
    MarkerList added;
    std::vector<std::int64_t> removed;
    bool clearFirst = true;
};

// Walks the ids from the start until the end or 50 markers: an id of a marker already shown (with media)
// keeps it; any other id whose place has media gives a new marker; an id whose place has no media is taken
// out of the ids; an id without a place is passed over. The markers not kept are deleted from markers and
// their ids reported. The new markers are not yet appended.
MarkerUpdate UpdateMarkers(MarkerList& markers, IdList& ids, const PlaceList* places);

// Frees the markers and fills them from ids[start] on, as a first fill does; the number of markers.
int FillPage(MarkerList& markers, IdList& ids, std::size_t start, const PlaceList* places);

// Where the previous page starts (nothing when the shown page starts at the first id) and where the next
// one starts (nothing at the end of the ids).
std::optional<std::size_t> PreviousPageStart(std::size_t nextIndex, std::size_t markerCount);
std::optional<std::size_t> NextPageStart(std::size_t nextIndex, std::size_t idCount);
bool PreviousPageEnabled(std::size_t nextIndex, std::size_t markerCount);
bool NextPageEnabled(std::size_t nextIndex, std::size_t idCount);

// The arguments of `adjustMarker`: "id,latitude,longitude" per marker (ids as 64-bit decimals, coordinates
// with 6 decimals) joined by ","; the names joined by CR (a CR or LF inside a name becomes a space, so the
// names stay in step with the markers); the removed ids joined by ",".
std::string MarkersText(const MarkerList& markers);
std::string NamesText(const MarkerList& markers);
std::string RemovedIdsText(const std::vector<std::int64_t>& ids);

}  // namespace earth
