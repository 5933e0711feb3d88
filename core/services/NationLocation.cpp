/*
 * Looks up the user's nation and parses its latitude and longitude from the text that the Win32
 * geo calls return.
 */
#include "core/services/NationLocation.h"

#include "core/services/TextFormat.h"
#include "platform/base/Win32.h"

namespace {

constexpr int kGeoTextSize = 50;

bool ReadCoordinate(GEOID nation, GEOTYPE type, double* value) {
    // Null means the caller does not want this coordinate, which counts as success.
    if (!value) return true;
    char text[kGeoTextSize] = {};
    if (GetGeoInfoA(nation, type, text, kGeoTextSize, 0) == 0) return false;
    *value = ParseDouble(text);
    return true;
}

}  // namespace

bool GetNationLocation(double* latitude, double* longitude) {
    const GEOID nation = GetUserGeoID(GEOCLASS_NATION);
    if (nation == GEOID_NOT_AVAILABLE) return false;
    // Latitude is already written if longitude then fails.
    return ReadCoordinate(nation, GEO_LATITUDE, latitude) && ReadCoordinate(nation, GEO_LONGITUDE, longitude);
}
