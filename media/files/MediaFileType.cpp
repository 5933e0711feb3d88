/*
 * Maps file extensions to type codes and codes back to texts, using two constant tables, one for
 * stills and one for videos. Lookups by path go through FindPathExtension and search a single
 * table, so the caller decides which kind it wants. Lookups by code search both tables, stills
 * first, which requires codes to be unique across them.
 */
#include "media/files/MediaFileType.h"

#include <strings.h>

#include <cstring>
#include <span>

namespace {

struct TypeEntry {
    MediaFileType code;
    // Names include the dot. Unfilled slots are null, and LookUp skips them.
    const char* extensions[4];  // the names the code is recognised by
    const char* canonical;      // what MediaTypeToExtension gives back
    const char* formatName;
};

constexpr TypeEntry kStillTypes[] = {
    {0, {".bmp"}, ".bmp", "BMP"},
    {1, {".jpg", ".jpeg"}, ".jpg", "JPEG"},
    {2, {".pgm"}, ".pgm", "PGM"},
    {3, {".psd"}, ".psd", "PSD"},
    {4, {".tga"}, ".tga", "TGA"},
    {5, {".pcx"}, ".pcx", "PCX"},
    {16, {".png"}, ".png", "PNG"},
    {17, {".gif"}, ".gif", "GIF"},
    {18, {".tif", ".tiff"}, ".tif", "TIF"},
    {32, {".wmf"}, ".wmf", "WMF"},
    {33, {".emf"}, ".emf", "EMF"},
    {48, {".nef"}, ".nef", "RAW"},
    {49, {".crw"}, ".crw", "RAW"},
    {50, {".cr2"}, ".cr2", "RAW"},
    {51, {".mrw"}, ".mrw", "RAW"},
    {52, {".raf"}, ".raf", "RAW"},
    {53, {".erf"}, ".erf", "RAW"},
    // Stored libraries hold these canonical texts, so they stay as they have always been written.
    {54, {".3fr"}, ".sfr", "RAW"},
    {55, {".dcr"}, ".dcr", "RAW"},
    {56, {".raw"}, ".raw", "RAW"},
    {57, {".dng"}, ".dng", "RAW"},
    {64, {".pef"}, ".pef", "RAW"},
    {65, {".x3f"}, ".x3f", "RAW"},
    {66, {".arw"}, ".arw", "RAW"},
    {67, {".sr2"}, ".sr2", "RAW"},
    {68, {".mef"}, ".mef", "RAW"},
    {69, {".orf"}, ".orf", "RAW"},
    {70, {".nrw"}, ".nrw", "RAW"},
    {71, {".srf"}, ".srf", "RAW"},
    {72, {".dcc"}, ".dcs", "RAW"},
    {73, {".kdc"}, ".kdc", "RAW"},
};

// Kept apart from the stills so that MediaTypeFromExtension reports a video as unknown.
constexpr TypeEntry kVideoTypes[] = {
    {256, {".mpg", ".mpeg", ".vob", ".dat"}, ".mpg", "MPEG"},
    {257, {".mod"}, ".mod", "MPEG"},
    {288, {".wmv"}, ".wmv", "WMV"},
    {289, {".asf"}, ".asf", "ASF"},
    {290, {".avi"}, ".avi", "AVI"},
    {291, {".mov", ".qt"}, ".mov", "MOV"},
    {292, {".flv"}, ".flv", "FLV"},
    {293, {".mp4"}, ".mp4", "MP4"},
    {294, {".3gp", ".3g2"}, ".3gp", "3GP"},
    {295, {".m4v"}, ".m4v", "M4V"},
    {296, {".264"}, ".h264", "H264"},
    {297, {".ts", ".m2t", ".m2ts", ".mts"}, ".ts", "TS"},
};

// Compares without regard to case and takes the first match, so "photo.JPG" gives 1. An extension
// listed twice would resolve to the earlier entry.
MediaFileType LookUp(std::span<const TypeEntry> table, const char* path) {
    const char* extension = FindPathExtension(path);
    if (!extension) return kMediaTypeUnknown;
    for (const TypeEntry& entry : table) {
        for (const char* name : entry.extensions) {
            if (name && strcasecmp(name, extension) == 0) return entry.code;
        }
    }
    return kMediaTypeUnknown;
}

const TypeEntry* FindCode(MediaFileType code) {
    for (const TypeEntry& entry : kStillTypes) {
        if (entry.code == code) return &entry;
    }
    for (const TypeEntry& entry : kVideoTypes) {
        if (entry.code == code) return &entry;
    }
    return nullptr;
}

// Copies a table text (at most 7 characters) with its terminator.
void CopyText(const char* text, char* buffer) {
    // The buffer's size is not passed in, so the caller must provide room for the text and its
    // terminator: 8 bytes cover the 7-character limit. A longer table text would raise that
    // requirement for every caller.
    const std::size_t length = std::strlen(text);
    std::memcpy(buffer, text, length + 1);
}

}  // namespace

// Returns a pointer into the path, dot included, so it lasts only as long as the path does.
// "dir/photo.jpg" gives ".jpg", "my.dir/photo" gives null, and "photo." gives a lone dot. Both
// slash styles count as separators.
const char* FindPathExtension(const char* path) {
    if (!path) return nullptr;
    const char* dot = std::strrchr(path, '.');
    if (!dot) return nullptr;
    // A separator after the dot means the dot belongs to a folder name.
    if (std::strchr(dot, '/') || std::strchr(dot, '\\')) return nullptr;
    return dot;
}

MediaFileType MediaTypeFromExtension(const char* path) {
    return LookUp(kStillTypes, path);
}

MediaFileType VideoTypeFromExtension(const char* path) {
    return LookUp(kVideoTypes, path);
}

// An unknown code writes an empty string, so the buffer is terminated either way.
void MediaTypeToExtension(MediaFileType code, char* buffer) {
    if (!buffer) return;
    const TypeEntry* entry = FindCode(code);
    CopyText(entry ? entry->canonical : "", buffer);
}

// Returns the caller's own buffer, null included, so the call can be used inside an expression.
// Several codes share a name, such as "RAW", so the name cannot be turned back into a code.
char* MediaTypeToFormatName(MediaFileType code, char* buffer) {
    if (!buffer) return buffer;
    const TypeEntry* entry = FindCode(code);
    CopyText(entry ? entry->formatName : "", buffer);
    return buffer;
}
