/*
 * Reads and writes the export dialog's choices as one section of an ini file. Loading repairs what
 * it reads, so callers get existing folders, a normalized width and flags of 0 or 1, while saving
 * writes the values as given.
 */
#include "import/export/ExportSettings.h"

#include <cstdlib>
#include <filesystem>

#include "import/export/ExportNames.h"
#include "platform/base/Folders.h"
#include "platform/base/Profile.h"

namespace {

constexpr const char* kSection = "ExportSetting";

bool IsFolder(const std::string& path) {
    std::error_code ignored;
    return !path.empty() && std::filesystem::is_directory(path, ignored);
}

void WriteInt(const std::string& iniPath, const char* key, int value) {
    WritePrivateProfileStringA(kSection, key, std::to_string(value).c_str(), iniPath.c_str());
}

}  // namespace

// Tries the pictures folder, then HOME, then "/", so the result is never empty.
std::string DefaultExportFolder() {
    char path[MAX_PATH] = {};
    if (SHGetFolderPathA(nullptr, CSIDL_MYPICTURES, nullptr, 0, path) == S_OK && IsFolder(path)) return path;
    const char* home = std::getenv("HOME");
    return home && IsFolder(home) ? home : "/";
}

ExportSettings LoadExportSettings(const std::string& iniPath) {
    ExportSettings settings;
    const auto readFolder = [&](const char* key) {
        char path[4096] = {};
        GetPrivateProfileStringA(kSection, key, "", path, sizeof path, iniPath.c_str());
        // The replacement is made in memory only; the file keeps the old path until
        // SaveExportSettings runs.
        return IsFolder(path) ? std::string(path) : DefaultExportFolder();
    };
    settings.exportPath = readFolder("ExportPath");
    settings.webExportPath = readFolder("WebExportPath");
    const auto read = [&](const char* key, int fallback) {
        return static_cast<int>(GetPrivateProfileIntA(kSection, key, fallback, iniPath.c_str()));
    };
    // A missing key gives 800, and NormalizeExportWidth then checks that value like a stored one.
    settings.imgWidth = NormalizeExportWidth(read("ImgWidth", kDefaultExportWidth));
    // Any non-zero number counts as 1, so a stored Location=5 loads as 1; the next two flags work
    // the same way.
    settings.location = read("Location", 1) ? 1 : 0;
    settings.imageSize = read("ImageSize", 1) ? 1 : 0;
    settings.movieSet = read("MovieSet", 1) ? 1 : 0;
    return settings;
}

void SaveExportSettings(const std::string& iniPath, const ExportSettings& settings) {
    WritePrivateProfileStringA(kSection, "ExportPath", settings.exportPath.c_str(), iniPath.c_str());
    WritePrivateProfileStringA(kSection, "WebExportPath", settings.webExportPath.c_str(), iniPath.c_str());
    WriteInt(iniPath, "ImgWidth", settings.imgWidth);
    WriteInt(iniPath, "Location", settings.location);
    WriteInt(iniPath, "ImageSize", settings.imageSize);
    WriteInt(iniPath, "MovieSet", settings.movieSet);
}
