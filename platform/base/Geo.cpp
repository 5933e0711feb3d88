/*
 * Turns the territory of the current locale into a numeric nation id and answers questions about a
 * nation from a built-in table. GetUserGeoID cuts the territory out of the locale name and
 * searches the table by ISO code. GetGeoInfoA takes such an id, finds the row again and formats
 * one of its fields as text. Both depend on the same constant table, so a nation without a row is
 * unknown to either call.
 */
#include "platform/base/Geo.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/Errors.h"
#include "platform/base/Locale.h"

namespace {

struct Nation {
    GEOID id;  // Windows' nation number
    // Must be upper case, because the territory is upper-cased and then compared exactly.
    const char* iso2;
    const char* name;
    // Degrees, with south and west negative.
    double latitude;  // approximate geographic centre
    double longitude;
};

// Both lookups scan from the start and stop at the first hit, so ids and codes must stay unique,
// while the order of rows does not matter. A name has to fit the 64-byte buffer in GetGeoInfoA
// with its terminator, or it is cut short.
constexpr Nation kNations[] = {
    {11, "AR", "Argentina", -34.0, -64.0},     {12, "AU", "Australia", -25.0, 133.0},
    {14, "AT", "Austria", 47.5, 14.5},         {21, "BE", "Belgium", 50.8, 4.5},
    {32, "BR", "Brazil", -10.0, -52.0},        {39, "CA", "Canada", 60.0, -96.0},
    {45, "CN", "China", 35.0, 103.0},          {46, "CL", "Chile", -33.0, -71.0},
    {51, "CO", "Colombia", 4.0, -72.0},        {61, "DK", "Denmark", 56.0, 10.0},
    {67, "EG", "Egypt", 26.8, 30.8},           {68, "IE", "Ireland", 53.4, -8.2},
    {75, "CZ", "Czech Republic", 49.8, 15.5},  {77, "FI", "Finland", 64.0, 26.0},
    {84, "FR", "France", 46.6, 2.4},           {94, "DE", "Germany", 51.2, 10.4},
    {98, "GR", "Greece", 39.1, 22.0},          {104, "HK", "Hong Kong SAR", 22.3, 114.2},
    {109, "HU", "Hungary", 47.2, 19.5},        {110, "IS", "Iceland", 64.9, -18.6},
    {111, "ID", "Indonesia", -2.5, 118.0},     {113, "IN", "India", 21.0, 78.0},
    {117, "IL", "Israel", 31.0, 34.9},         {118, "IT", "Italy", 42.8, 12.6},
    {122, "JP", "Japan", 36.2, 138.3},         {134, "KR", "Korea", 36.5, 127.8},
    {166, "MX", "Mexico", 23.6, -102.6},       {167, "MY", "Malaysia", 4.2, 102.0},
    {176, "NL", "Netherlands", 52.1, 5.3},     {177, "NO", "Norway", 64.6, 12.0},
    {183, "NZ", "New Zealand", -41.0, 174.0},  {187, "PE", "Peru", -9.2, -75.0},
    {191, "PL", "Poland", 52.0, 19.1},         {193, "PT", "Portugal", 39.6, -8.0},
    {200, "RO", "Romania", 45.9, 24.97},       {201, "PH", "Philippines", 12.9, 122.0},
    {203, "RU", "Russia", 61.5, 105.3},        {205, "SA", "Saudi Arabia", 23.9, 45.1},
    {209, "ZA", "South Africa", -29.0, 24.0},  {215, "SG", "Singapore", 1.35, 103.8},
    {217, "ES", "Spain", 40.2, -3.7},          {221, "SE", "Sweden", 62.2, 17.6},
    {223, "CH", "Switzerland", 46.8, 8.2},     {224, "AE", "United Arab Emirates", 23.4, 53.8},
    {227, "TH", "Thailand", 15.9, 100.99},     {235, "TR", "Turkey", 39.0, 35.2},
    {237, "TW", "Taiwan", 23.7, 121.0},        {241, "UA", "Ukraine", 48.4, 31.2},
    {242, "GB", "United Kingdom", 54.0, -2.0}, {244, "US", "United States", 39.8, -98.6},
    {251, "VN", "Vietnam", 16.0, 107.8},
};

// The territory of the locale in force ("de_AT.UTF-8@euro" -> "AT").
std::string LocaleTerritory() {
    const std::string name = platform::MessagesLocaleName();
    const auto underscore = name.find('_');
    // Names such as "C" or "POSIX" carry no territory; the empty result matches no row.
    if (underscore == std::string::npos) return {};
    std::string territory;
    // The codeset after "." and the modifier after "@" are left out, so "pt_br.UTF-8" gives "BR".
    for (std::size_t i = underscore + 1; i < name.size() && name[i] != '.' && name[i] != '@'; ++i) {
        territory += static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    }
    return territory;
}

const Nation* FindNation(GEOID id) {
    for (const auto& nation : kNations) {
        // The pointer refers to the static table, so it stays valid for the life of the program.
        if (nation.id == id) return &nation;
    }
    return nullptr;
}

}  // namespace

GEOID GetUserGeoID(GEOCLASS geoClass) {
    if (geoClass != GEOCLASS_NATION) return GEOID_NOT_AVAILABLE;
    const std::string territory = LocaleTerritory();
    for (const auto& nation : kNations) {
        if (territory == nation.iso2) return nation.id;
    }
    return GEOID_NOT_AVAILABLE;
}

int GetGeoInfoA(GEOID location, GEOTYPE type, LPSTR data, int size, LANGID language) {
    const Nation* nation = FindNation(location);
    // GEOID_NOT_AVAILABLE has no row, so passing on a failed GetUserGeoID result ends here as
    // well.
    if (!nation || size < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    char text[64];
    switch (type) {
        case GEO_NATION:
            std::snprintf(text, sizeof text, "%d", static_cast<int>(nation->id));
            break;
        case GEO_LATITUDE:
            // "%g" drops trailing zeros: 60.0 becomes "60" and 39.8 stays "39.8".
            std::snprintf(text, sizeof text, "%g", nation->latitude);
            break;
        case GEO_LONGITUDE:
            std::snprintf(text, sizeof text, "%g", nation->longitude);
            break;
        case GEO_ISO2:
            std::snprintf(text, sizeof text, "%s", nation->iso2);
            break;
        // The table has a single name per nation, so both types return the same text.
        case GEO_FRIENDLYNAME:
        case GEO_OFFICIALNAME:
            std::snprintf(text, sizeof text, "%s", nation->name);
            break;
        default:
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
    }
    // Counts the terminator: "US" needs 3 bytes.
    const int needed = static_cast<int>(std::strlen(text)) + 1;
    // Tested before `data`, so a caller may pass null while asking for the size.
    if (size == 0) return needed;
    // A buffer that is too small gets nothing at all rather than a shortened text: "US" with a
    // size of 2 returns 0.
    if (!data || size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(data, text, static_cast<std::size_t>(needed));
    return needed;
}
