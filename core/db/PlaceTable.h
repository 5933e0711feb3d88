// Tbl_Place: named map positions to which media are attached through Tbl_Media.place_id.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/db/TagTable.h"

// A place as the import and cloud paths hand it over.
struct PlaceInfo {
    static constexpr size_t kMaxName = 200;

    std::int64_t id = 0;
    std::string name;           // at most kMaxName bytes
    std::int64_t position = 0;  // -1: after the current maximum
    double longitude = 360.0;   // 360.0 = none
    double latitude = 360.0;
    int zoomLevel = -1;  // -1: stored without a zoom level
    int status = 0;
};

// A map rectangle in radians; it crosses the 180th meridian when west > east.
struct PlaceBounds {
    double west = 0.0;
    double east = 0.0;
    double south = 0.0;
    double north = 0.0;
};

// The tag model's place nodes by place id (not owned).
using PlaceMediaMap = std::map<std::int64_t, CTagTree*>;

class CPlaceTable : public CTagTable {
  public:
    CPlaceTable(CppSQLite3DB* db, CLibraryContext* library = nullptr) : CTagTable(db, "Tbl_Place", library) {}

    BOOL Create() override;
};

class CWebPlaceTable : public CPlaceTable {
  public:
    using CPlaceTable::CPlaceTable;
};

// Inserts the node's place (position -1: after the current maximum, written back); the node gets the new id.
BOOL InsertPlace(CTagTree* node, CPlaceTable* table);

// The first place stored at these coordinates (compared as six-decimal texts); 0 when none.
std::int64_t FindIdByCoordinates(CPlaceTable* table, double longitude, double latitude);

// Sets place->id to the place at the record's coordinates, inserting the record when there is none.
BOOL GetOrInsertPlace(PlaceInfo* place, CPlaceTable* table);

// Reads id, name, coordinates (360.0 when missing) and zoom level (13 when missing) of a place.
BOOL GetPlaceInfo(PlaceInfo* place, CPlaceTable* table, std::int64_t id);
// A new node with children vector for the first place of that name; null when none.
std::unique_ptr<CTagTree> FindPlaceByName(CPlaceTable* table, const char* name);
// Appends the ids of the places inside the rectangle (bounds inclusive).
BOOL GetPlaceIdsInBounds(const PlaceBounds& bounds, CPlaceTable* table, CTagTable::IdList* ids);
BOOL GetPlaceCoordinates(CPlaceTable* table, std::int64_t id, double* longitude, double* latitude);
// Replaces the node's children by the media of its place.
BOOL LoadPlaceMedia(CPlaceTable* table, CTagTree* node);
// Gives the place to every medium of the event that has none yet.
BOOL AssignPlaceToTagMedia(CPlaceTable* table, std::int64_t placeId, std::int64_t eventId);
// Moves the node's place to the node's coordinates (and zoom level when >= 0).
BOOL UpdateLocation(CTagTree* node, CPlaceTable* table);
// Attaches every medium with a place to that place's node in the map; the number attached. The first node
// of places gets the total.
std::int64_t LoadAllPlaceMedia(CPlaceTable* table, const PlaceMediaMap* map, CTagTable::NodeList* places);
// Copies a local place into the cloud library (or finds it there by its coordinates); placeId goes in as
// the local id and comes out as the cloud id.
BOOL ImportLocalPlace(CWebPlaceTable* table, std::int64_t* placeId);
