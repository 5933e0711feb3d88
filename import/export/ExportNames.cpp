/*
 * Holds the naming and sizing rules of an export as functions without shared state. Folder names
 * are cleaned and, when too long, cut before they are joined to a base; file names get a free
 * number or a .jpg ending; picture sizes are tested against a box and fitted to it.
 */
#include "import/export/ExportNames.h"

#include <cstdio>
#include <filesystem>

#include "core/services/StorableName.h"
#include "import/device/DeviceSourceChoice.h"
#include "media/image/BlockBlit.h"

namespace {

bool Exists(const std::string& path) {
    std::error_code ignored;
    // Asks about the link itself, so a dangling symbolic link counts as an existing path.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

// The first `count` characters of UTF-8 text, never cutting a character in two.
std::string FirstCharacters(const std::string& text, std::size_t count) {
    std::size_t end = 0, characters = 0;
    while (end < text.size() && characters < count) {
        ++end;
        // Bytes of the form 10xxxxxx continue a character: é, stored as C3 A9, advances end by two
        // and counts once.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
        ++characters;
    }
    return text.substr(0, end);
}

}  // namespace

int NormalizeExportWidth(int width) {
    // 200 and 1600 themselves are kept; 199 and 1601 become 640.
    return width < 200 || width > 1600 ? 640 : width;
}

std::string ExportWidthLabel(int width) {
    char label[64];
    // Divides first, so 1024 gives 256 and then 768.
    std::snprintf(label, sizeof label, "%d x %d Pixels", width, width / 4 * 3);
    return label;
}

std::string CleanExportName(const std::string& text) {
    std::string clean;
    for (const char c : text)
        if (IsTagNameCharacter(static_cast<unsigned char>(c))) clean += c;
    return clean;
}

std::string ExportFolderName(const std::string& selectionTagName) {
    // Trims after cleaning, because removing a character can leave a blank at the edge.
    const std::string clean = TrimBlanks(CleanExportName(selectionTagName));
    return clean.empty() ? kDefaultExportName : FirstCharacters(clean, kExportNameLimit);
}

std::string ComposeExportDestination(const std::string& base, const std::string& name) {
    std::string clean = CleanExportName(name);
    if (clean.empty()) return base;
    if (base.size() + clean.size() > kExportPathLimit) clean = FirstCharacters(clean, kExportShortName);
    // A base of "/" already ends in the separator, so adding another would double it.
    return base == "/" ? "/" + clean : base + "/" + clean;
}

std::string MakeUniqueExportPath(const std::string& path) {
    if (!Exists(path)) return path;
    const std::filesystem::path original(path);
    const std::string stem = original.stem().string();
    const std::string extension = FirstCharacters(original.extension().string(), 100);
    for (int n = 1;; ++n) {
        const std::string candidate = (original.parent_path() / NumberedName(stem, n, extension)).string();
        if (!Exists(candidate)) return candidate;
    }
}

std::string JpegNameFor(const std::string& path) {
    return std::filesystem::path(path).filename().replace_extension(".jpg").string();
}

bool ShouldReducePicture(bool originalSize, int width, int height, int box, bool knownType) {
    if (originalSize || !knownType || width <= 0 || height <= 0) return false;
    // With box 1024 a picture of 800 x 1200 is reduced, and one of 1024 x 768 is not, as neither
    // side exceeds the box.
    return box < width || box < height;
}

PictureSize ReducedPictureSize(int width, int height, int box) {
    RECT fitted{};
    ShrinkToBox(box, box, width, height, &fitted);
    return {fitted.right - fitted.left, fitted.bottom - fitted.top};
}
