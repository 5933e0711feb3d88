// The earth pane's markers without the window: the update after the map moved (kept, added up to 50,
// removed), the paging through the ids 50 at a time, places without media, and the texts of
// `adjustMarker` for any count and name length with 64-bit ids.
#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "browse/host/EarthMarkers.h"

namespace {

using namespace earth;

// Places 1..count, each with one medium unless listed as empty.
PlaceList MakePlaces(int count, const std::vector<std::int64_t>& withoutMedia = {}) {
    PlaceList places;
    for (int id = 1; id <= count; ++id) {
        auto node = std::make_unique<CTagTree>(TRUE);
        node->id = id;
        node->SetName(("Place " + std::to_string(id)).c_str());
        // Each place gets its own position, so no two coincide: id 120 lies at 40.12, -3.12.
        node->latitude = 40 + id / 1000.0;
        node->longitude = -3 - id / 1000.0;
        // A listed id still becomes a place, but its `children` list stays empty, which is what
        // makes `UpdateMarkers` pass it over.
        if (std::find(withoutMedia.begin(), withoutMedia.end(), id) == withoutMedia.end())
            node->children->push_back(new CTag());
        places.push_back(std::move(node));
    }
    return places;
}

// Both ends are included, so Ids(21, 50) holds 30 ids. `last` must not be below `first` - 1, or
// the negative size would wrap to a huge one.
IdList Ids(std::int64_t first, std::int64_t last) {
    IdList ids(static_cast<std::size_t>(last - first + 1));
    std::iota(ids.begin(), ids.end(), first);
    return ids;
}

std::vector<std::int64_t> IdsOf(const MarkerList& markers) {
    std::vector<std::int64_t> ids;
    for (const auto& marker : markers)
        ids.push_back(marker->id);
    return ids;
}

// `UpdateMarkers` leaves only the kept markers in the list, so a test must append the new ones
// before the next update. The nodes are moved out and `update.added` then holds null pointers, so
// it has to be checked before this call.
void Append(MarkerList& markers, MarkerUpdate& update) {
    for (auto& marker : update.added)
        markers.push_back(std::move(marker));
}

TEST(EarthMarkers, AFirstFillTakesFiftyAndDoesNotClear) {
    const PlaceList places = MakePlaces(120);
    MarkerList markers;
    IdList ids = Ids(1, 120);
    MarkerUpdate update = UpdateMarkers(markers, ids, &places);
    EXPECT_FALSE(update.clearFirst);
    EXPECT_TRUE(update.removed.empty());
    ASSERT_EQ(update.added.size(), 50u);
    EXPECT_EQ(update.added.front()->id, 1);
    EXPECT_EQ(update.added.back()->id, 50);
    // Copies that share the model's media list and own none of it.
    EXPECT_FALSE(update.added.front()->ownsMembers);
    // This compares the list pointers, not their contents, so `places` must outlive the markers
    // made from it.
    EXPECT_EQ(update.added.front()->children, places.front()->children);
}

TEST(EarthMarkers, MovingALittleKeepsThirtyAndSendsOnlyTheChange) {
    const PlaceList places = MakePlaces(200);
    MarkerList markers;
    IdList ids = Ids(1, 50);
    MarkerUpdate first = UpdateMarkers(markers, ids, &places);
    Append(markers, first);
    // Of the 80 ids now in view, 30 already have markers. That leaves room for 50 - 30 = 20 new
    // ones, 51 to 70, and 71 to 100 get none.
    ids = Ids(21, 100);  // 21..50 stay in view, 51.. come in
    MarkerUpdate update = UpdateMarkers(markers, ids, &places);
    EXPECT_FALSE(update.clearFirst);
    EXPECT_EQ(update.removed, Ids(1, 20));
    EXPECT_EQ(IdsOf(update.added), Ids(51, 70));
    EXPECT_EQ(IdsOf(markers), Ids(21, 50));
    EXPECT_EQ(RemovedIdsText(update.removed), "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20");
}

TEST(EarthMarkers, MovingAwayFromEveryMarkerClearsFirst) {
    const PlaceList places = MakePlaces(200);
    MarkerList markers;
    IdList ids = Ids(1, 10);
    MarkerUpdate first = UpdateMarkers(markers, ids, &places);
    Append(markers, first);
    ids = Ids(100, 105);
    MarkerUpdate update = UpdateMarkers(markers, ids, &places);
    // No old marker is in the new view, so the whole page can be cleared. The ids that left are
    // still reported in `removed`.
    EXPECT_TRUE(update.clearFirst);
    EXPECT_EQ(update.removed, Ids(1, 10));
    EXPECT_EQ(IdsOf(update.added), Ids(100, 105));
    EXPECT_TRUE(markers.empty());
}

TEST(EarthMarkers, PlacesWithoutMediaLeaveTheIdsAndTheRestKeepTheirOrder) {
    const PlaceList places = MakePlaces(60, {3, 4, 10});
    MarkerList markers;
    IdList ids = Ids(1, 60);
    ids.push_back(999);  // no such place: passed over, kept
    MarkerUpdate update = UpdateMarkers(markers, ids, &places);
    ASSERT_EQ(update.added.size(), 50u);
    // With 3 and 4 passed over the markers run 1, 2, 5, 6, 7, 8, 9, 11, so index 2 is id 5 and
    // index 7 is id 11. Three skipped places push the fiftieth marker to id 53.
    EXPECT_EQ(IdsOf(update.added)[2], 5);
    EXPECT_EQ(IdsOf(update.added)[7], 11);
    EXPECT_EQ(update.added.back()->id, 53);
    // Only the ids walked are examined: 3, 4 and 10 are gone, the ids behind the fiftieth stay.
    IdList expected = Ids(1, 60);
    expected.erase(std::remove_if(expected.begin(), expected.end(),
                                  [](std::int64_t id) { return id == 3 || id == 4 || id == 10; }),
                   expected.end());
    expected.push_back(999);
    EXPECT_EQ(ids, expected);
}

TEST(EarthMarkers, PagingThroughAHundredAndTwentyPlaces) {
    const PlaceList places = MakePlaces(120);
    MarkerList markers;
    IdList ids = Ids(1, 120);
    MarkerUpdate first = UpdateMarkers(markers, ids, &places);
    Append(markers, first);
    // `next` is the index in `ids` just behind the last one shown. Subtracting the number of
    // markers gives the start of the current page.
    std::size_t next = markers.size();
    EXPECT_EQ(next, 50u);
    EXPECT_FALSE(PreviousPageEnabled(next, markers.size()));
    EXPECT_TRUE(NextPageEnabled(next, ids.size()));
    EXPECT_FALSE(PreviousPageStart(next, markers.size()).has_value());

    // `FillPage` replaces the markers and returns how many it made, so the start plus that count
    // is the new `next`. The assertion guards the dereference of an empty start.
    auto page = [&](std::optional<std::size_t> start) {
        ASSERT_TRUE(start.has_value());
        next = *start + static_cast<std::size_t>(FillPage(markers, ids, *start, &places));
    };
    page(NextPageStart(next, ids.size()));
    EXPECT_EQ(IdsOf(markers), Ids(51, 100));
    EXPECT_EQ(next, 100u);
    // The last page is short: it starts at 100 and gets 20 markers, so `next` ends at 120, the
    // size of `ids`.
    page(NextPageStart(next, ids.size()));
    EXPECT_EQ(IdsOf(markers), Ids(101, 120));
    EXPECT_EQ(next, 120u);
    EXPECT_FALSE(NextPageEnabled(next, ids.size()));
    EXPECT_FALSE(NextPageStart(next, ids.size()).has_value());
    EXPECT_TRUE(PreviousPageEnabled(next, markers.size()));
    // The current page starts at 120 - 20 = 100, so the previous one starts at 50. Going back by
    // 50 from `next` itself would land at 70.
    page(PreviousPageStart(next, markers.size()));
    EXPECT_EQ(IdsOf(markers), Ids(51, 100));
    page(PreviousPageStart(next, markers.size()));
    EXPECT_EQ(IdsOf(markers), Ids(1, 50));
    // Here 50 - 50 = 0: the first page is showing and nothing lies before it.
    EXPECT_FALSE(PreviousPageStart(next, markers.size()).has_value());
}

TEST(EarthMarkers, AViewWithoutPlacesGivesNoMarkers) {
    const PlaceList places = MakePlaces(5);
    MarkerList markers;
    IdList ids;
    MarkerUpdate update = UpdateMarkers(markers, ids, &places);
    EXPECT_TRUE(update.added.empty());
    EXPECT_FALSE(PreviousPageEnabled(0, 0));
    EXPECT_FALSE(NextPageEnabled(0, 0));
    EXPECT_EQ(MarkersText(markers), "");
    EXPECT_EQ(UpdateMarkers(markers, ids, nullptr).added.size(), 0u);
}

// Fifty markers with long names and ids beyond 32 bits: nothing is cut, and the names stay in step.
TEST(EarthMarkers, TextsHoldAnyCountAndNameLength) {
    MarkerList markers;
    const std::string longName(400, 'n');
    for (int i = 0; i < kMaxMarkers; ++i) {
        auto node = std::make_unique<CTagTree>(FALSE);
        node->id = 5'000'000'000LL + i;
        // Names are joined with '\r', so a line break inside a name would look like an extra name
        // and shift all later ones against their markers. Each of the two characters comes out as
        // a space, hence the double space in "3  split" below.
        node->SetName((longName + std::to_string(i) + (i == 3 ? "\r\nsplit" : "")).c_str());
        node->latitude = -33.8688197;
        node->longitude = 151.2092957;
        markers.push_back(std::move(node));
    }
    const std::string text = MarkersText(markers);
    // Coordinates are rounded to six decimals: -33.8688197 becomes -33.868820. The 36 characters
    // cover the first marker and the start of the second id.
    EXPECT_EQ(text.substr(0, 36), "5000000000,-33.868820,151.209296,500");
    EXPECT_NE(text.find(",5000000049,-33.868820,151.209296"), std::string::npos);
    // Fifty markers of three fields make 150 values, so 149 commas and none at the end.
    EXPECT_EQ(std::count(text.begin(), text.end(), ','), 3 * kMaxMarkers - 1);
    const std::string names = NamesText(markers);
    EXPECT_GT(names.size(), 20000u);
    EXPECT_EQ(std::count(names.begin(), names.end(), '\r'), kMaxMarkers - 1);
    EXPECT_NE(names.find(longName + "3  split\r" + longName + "4"), std::string::npos);
    // The last 402 characters are the 400 letters and "49", so no separator follows the last name.
    EXPECT_EQ(names.substr(names.size() - 402), longName + "49");
    std::vector<std::int64_t> removed(400);
    std::iota(removed.begin(), removed.end(), 9'000'000'000LL);
    const std::string removedText = RemovedIdsText(removed);
    // That is 400 ids of ten digits with 399 commas between them, 4399 characters.
    EXPECT_EQ(removedText.size(), 400u * 10 + 399);
    EXPECT_EQ(removedText.substr(removedText.size() - 10), "9000000399");
}

}  // namespace
