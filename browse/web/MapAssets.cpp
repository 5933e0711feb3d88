#include "browse/web/MapAssets.h"

#include <array>
#include <filesystem>
#include <fstream>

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
        name.remove_prefix(kImages.size());
    }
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
    name = name.substr(0, query);
    if (folder.empty() || !IsSafeName(name)) {
        return std::nullopt;
    }
    // Only a regular file: a folder ("images") opens as a stream whose reading fails.
    const std::string path = folder + "/" + std::string(name);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    std::string bytes;
    std::array<char, 64 * 1024> buffer;
    // istream::read turns a failing read into badbit instead of letting it throw.
    while (file.read(buffer.data(), buffer.size()) || file.gcount() > 0) {
        bytes.append(buffer.data(), static_cast<std::size_t>(file.gcount()));
    }
    if (file.bad() || !file.eof()) {
        return std::nullopt;
    }
    return MakeContentReply(std::move(bytes), TypeOf(name));
}

std::string DefaultMapLibraryFolder() {
    char path[4096] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string program(path, length);
    const std::size_t slash = program.rfind('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash) + "/maplib";
}
