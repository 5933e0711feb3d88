// What the map pages load besides themselves: the map library's files (installed beside the program at
// build time) and the provider settings script that tells the pages where tiles and addresses come from.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "browse/web/HttpReply.h"

struct MapProviders {
    std::string tiles;        // tile URL template with {z}, {x}, {y} (and optionally {s})
    std::string attribution;  // shown in the map's corner, as the tile provider asks
    std::string
        geocoder;  // URL the search text is appended to; answers a JSON array of {lat, lon, display_name}

    // The public services used unless the settings name others.
    static MapProviders Public();
    // [Map] Tiles, Attribution and Geocoder of the settings file; a key missing or empty keeps the public
    // service's value.
    static MapProviders FromSettings(const std::string& iniPath);
    // FromSettings of Option.ini in the common settings folder.
    static MapProviders Configured();
};

// "mapconfig.js": defines the page's `mapConfig` object.
std::string MapConfigScript(const MapProviders& providers);

// A file of the map library by its name below maplib/ ("leaflet.js", "images/marker-icon.png"); names with
// anything but letters, digits, '-', '_', '.' and one "images/" folder are refused. Nothing when refused or
// missing.
std::optional<HttpReply> ServeMapLibraryFile(const std::string& folder, std::string_view name);

// The program folder's maplib/.
std::string DefaultMapLibraryFolder();
