/*
 * Supplies the map pages with their provider settings and their library files. The providers start
 * as the public services, are overridden key by key from the settings file, and are written out as
 * a script that assigns one JavaScript object. Library files take another path: the query is cut
 * off, the name is checked, and only then is a path built from it and the file read whole into a
 * reply.
 */
#include "browse/web/MapAssets.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/base/Paths.h"
#include "platform/base/Profile.h"
#include "shell/app/AppFolders.h"

namespace {

// JSON string literal.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == '<') {
            constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[(c >> 4) & 15];
            out += kHex[c & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

bool IsSafeName(std::string_view name) {
    constexpr std::string_view kImages = "images/";
    if (name.substr(0, kImages.size()) == kImages) {
        // Removed once only. A second slash then fails the character test, so "images/a.png"
        // passes and "images/b/a.png" does not.
        name.remove_prefix(kImages.size());
    }
    // Refusing a leading dot rules out "..", also after "images/".
    if (name.empty() || name.front() == '.') {
        return false;
    }
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.';
        if (!plain) {
            return false;
        }
    }
    return true;
}

std::string_view TypeOf(std::string_view name) {
    const auto endsWith = [&](std::string_view suffix) {
        return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
    };
    if (endsWith(".js")) {
        return "text/javascript";
    }
    if (endsWith(".css")) {
        return "text/css";
    }
    if (endsWith(".png")) {
        return "image/png";
    }
    // Suffixes are compared with case, so "a.PNG" gets this general type too.
    return "application/octet-stream";
}

}  // namespace

MapProviders MapProviders::Public() {
    return {"https://tile.openstreetmap.org/{z}/{x}/{y}.png", "&copy; OpenStreetMap contributors",
            "https://nominatim.openstreetmap.org/search?format=json&limit=10&q="};
}

MapProviders MapProviders::FromSettings(const std::string& iniPath) {
    MapProviders providers = Public();
    const auto read = [&](const char* key, std::string& value) {
        char text[2048] = {};
        // With an empty default, a missing key and an empty one both leave text empty, and the
        // value from Public() stays. Longer values are cut to the 2047 characters that fit before
        // the terminating zero.
        GetPrivateProfileStringA("Map", key, "", text, sizeof text, iniPath.c_str());
        if (*text) value = text;
    };
    read("Tiles", providers.tiles);
    read("Attribution", providers.attribution);
    read("Geocoder", providers.geocoder);
    return providers;
}

MapProviders MapProviders::Configured() {
    return FromSettings(GetCommonDataFolder() + "/Option.ini");
}

std::string MapConfigScript(const MapProviders& providers) {
    return "var mapConfig = {\"tiles\": " + Quoted(providers.tiles) +
           ", \"attribution\": " + Quoted(providers.attribution) +
           ", \"geocoder\": " + Quoted(providers.geocoder) + "};\n";
}

std::optional<HttpReply> ServeMapLibraryFile(const std::string& folder, std::string_view name) {
    const std::size_t query = name.find('?');
    // "leaflet.js?v=2" becomes "leaflet.js"; without a query, npos keeps the whole name. This must
    // come before the name check, which refuses '?'.
    name = name.substr(0, query);
    if (folder.empty() || !IsSafeName(name)) {
        return std::nullopt;
    }
    const std::string path = folder + "/" + std::string(name);
    // A folder opens as a stream on this system but throws when read ("images" names one).
    std::error_code error;
    // The overload with an error code returns false for a missing file instead of throwing.
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return MakeContentReply(std::move(bytes), TypeOf(name));
}

std::string DefaultMapLibraryFolder() {
    char path[4096] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string program(path, length);
    const std::size_t slash = program.rfind('/');
    // If the program's path cannot be read, length is 0 and the result is empty, for which
    // ServeMapLibraryFile serves nothing.
    return slash == std::string::npos ? std::string() : program.substr(0, slash) + "/maplib";
}
