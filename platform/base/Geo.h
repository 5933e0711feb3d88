// The user's nation from the locale's territory (LC_ALL, LC_MESSAGES, LANG: "en_US.UTF-8" -> US) with the
// latitude and longitude of the nation's centre from a built-in table.
#pragma once

#include "platform/base/Types.h"

#define GEOCLASS_NATION 16
#define GEOCLASS_REGION 14
#define GEOID_NOT_AVAILABLE (-1)

#define GEO_NATION 0x0001
#define GEO_LATITUDE 0x0002
#define GEO_LONGITUDE 0x0003
#define GEO_ISO2 0x0004
#define GEO_ISO3 0x0005
#define GEO_FRIENDLYNAME 0x0008
#define GEO_OFFICIALNAME 0x0009

using GEOTYPE = DWORD;
using GEOCLASS = DWORD;

// The nation id (Windows' numbering), or GEOID_NOT_AVAILABLE.
GEOID GetUserGeoID(GEOCLASS geoClass);
// Text of one piece of information; returns the characters written with the null, 0 on failure. A zero size
// asks for the size needed.
int GetGeoInfoA(GEOID location, GEOTYPE type, LPSTR data, int size, LANGID language);
inline constexpr auto& GetGeoInfo = GetGeoInfoA;
