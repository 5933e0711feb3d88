/*
 * Fits file names into the NAME_MAX byte limit, either by replacing the stem or by trimming it.
 */
#include "core/services/StorableName.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>

std::string StorableName(const std::string& name) {
    std::filesystem::path path(name);
    const std::string leaf = path.filename().string();
    if (leaf.size() <= NAME_MAX) return name;
    std::string extension = path.extension().string();
    // The 3 is the length of "tmp", so an extension of exactly NAME_MAX - 3 bytes still fits.
    if (extension.size() > NAME_MAX - 3) extension.clear();
    return path.replace_filename("tmp" + extension).string();
}

std::string NumberedName(const std::string& stem, int number, const std::string& extension) {
    char numbered[16];
    std::snprintf(numbered, sizeof numbered, " %03d", number);
    const std::string tail = numbered + extension;
    if (tail.size() >= NAME_MAX) return stem + tail;
    // With NAME_MAX at 255, the tail " 007.jpg" takes 8 bytes and leaves 247 for the stem.
    size_t end = std::min(stem.size(), NAME_MAX - tail.size());
    // Back to the first byte of a UTF-8 sequence when the cut falls inside one.
    while (end > 0 && end < stem.size() && (static_cast<unsigned char>(stem[end]) & 0xC0) == 0x80)
        --end;
    return stem.substr(0, end) + tail;
}
