/*
 * Decides by extension whether a media file is accepted, and builds the filter text of the file
 * dialogs. The check finds the extension's row in one table, takes picture or video from the row's
 * position, and tests the row's bit in the matching option mask. The filter joins fixed pattern
 * groups with one entry per table row.
 */
#include "shell/app/MediaFileTypes.h"

#include <array>

#include "platform/base/Text.h"
#include "shell/app/OptionConfig.h"

namespace {

// The order matters: the first kPictureTypeRows rows are pictures and the rest videos, and the
// bits are reused between the two, so 0x2 is JPG in one mask and AVI in the other. A new picture
// row belongs before MPG and raises both kPictureTypeRows and the array size.
constexpr std::array<MediaFileTypeRow, 49> kRows = {{
    {"JPG", 0x2},
    {"JPEG", 0x2},
    {"BMP", 0x1},
    {"TIFF", 0x8},
    {"TIF", 0x8},
    {"GIF", 0x4},
    {"PNG", 0x10},
    {"TGA", 0x40},
    {"PCX", 0x80},
    {"PSD", 0x100},
    {"WMF", 0x200},
    {"EMF", 0x200},
    {"NEF", 0x400},
    {"NRW", 0x400},
    {"CRW", 0x400},
    {"CR2", 0x400},
    {"MRW", 0x400},
    {"RAF", 0x400},
    {"ERF", 0x400},
    {"3FR", 0x400},
    {"DCR", 0x400},
    {"RAW", 0x400},
    {"DNG", 0x400},
    {"PEF", 0x400},
    {"X3F", 0x400},
    {"ARW", 0x400},
    {"SR2", 0x400},
    {"MEF", 0x400},
    {"ORF", 0x400},
    // Videos.
    {"MPG", 0x1},
    {"MPEG", 0x1},
    {"DAT", 0x1},
    {"VOB", 0x1},
    {"AVI", 0x2},
    {"WMV", 0x4},
    {"ASF", 0x4},
    {"MOV", 0x8},
    {"QT", 0x8},
    {"MOD", 0x10},
    {"FLV", 0x20},
    {"MP4", 0x40},
    {"3GP", 0x80},
    {"3G2", 0x80},
    {"M4V", 0x100},
    {"264", 0x200},
    {"TS", 0x400},
    {"M2T", 0x400},
    {"M2TS", 0x400},
    {"MTS", 0x400},
}};

// These pattern strings are independent of the table; an extension added to the rows shows up in
// the grouped entries only when it is added here too.
constexpr const char* kMediaPatterns =
    "*.JPG;*.JPEG;*.BMP;*.PNG;*.GIF;*.TIF;*.TIFF;*.PSD;*.MPG;*.MPEG;*.AVI;*.WMV;*.ASF;*.MOV;*.QT;*.FLV;*.MP4;"
    "*.3GP;*.TS;*.M2T;*.M2TS;*.MTS;*.VOB;*.MOD;*.TGA;*.PCX;*.WMF;*.EMF;*.M4V;*.3G2;*.NEF;*.NRW;*.CRW;*.RAW;"
    "*.DNG;*.CR2;*.PEF;*.SR2;*.X3F;*.ARW;*.SRF;*.RAF;*.MRW;*.MEF;*.3FR;*.ORF;*.DCR;*.DCS;*.KDC;*.ERF;*.DAT;"
    "*.264";
constexpr const char* kPicturePatterns =
    "*.JPG;*.JPEG;*.BMP;*.PNG;*.GIF;*.TIF;*.TIFF;*.PSD;*.TGA;*.PCX;*.WMF;*.EMF;*.NEF;*.NRW;*.CRW;*.RAW;*.DNG;"
    "*.CR2;*.PEF;*.SR2;*.X3F;*.ARW;*.SRF;*.RAF;*.MRW;*.MEF;*.3FR;*.ORF;*.DCR;*.DCS;*.KDC;*.ERF";
constexpr const char* kMoviePatterns =
    "*.MPG;*.MPEG;*.AVI;*.WMV;*.ASF;*.MOV;*.QT;*.FLV;*.MP4;*.3GP;*.3G2;*.TS;*.M2T;*.M2TS;*.MTS;*.VOB;*.MOD;"
    "*.DAT;*.264";

// The extension after the last dot of the last path component; empty when there is none.
std::string_view ExtensionOf(std::string_view path) {
    // Cutting off the folders first keeps their dots from counting: "/a.b/c" has no extension,
    // while "/a/c.tar.gz" gives "gz".
    const auto slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

void AppendEntry(std::string& filter, std::string_view description, std::string_view patterns) {
    filter.append(description);
    filter.push_back('\0');
    filter.append(patterns);
    filter.push_back('\0');
}

}  // namespace

std::span<const MediaFileTypeRow> MediaFileTypeTable() {
    return kRows;
}

BOOL IsSupportedMediaFile(const char* path, BOOL* isPicture, const COptionConfig& options) {
    if (!path) return 0;
    const std::string_view extension = ExtensionOf(path);
    // DAT is mostly not a video (disc images, program data): listed in the dialogs, never imported.
    if (extension.empty() || platform::EqualsIgnoreCase(extension, "DAT")) return 0;
    for (std::size_t row = 0; row < kRows.size(); ++row) {
        if (!platform::EqualsIgnoreCase(extension, kRows[row].name)) continue;
        // For "clip.avi" the match is row 33, past the 29 picture rows, so bit 0x2 is tested in
        // the video mask. If that bit is clear the file is refused, and isPicture is left
        // unwritten.
        const bool picture = row < kPictureTypeRows;
        const DWORD mask = picture ? options.m_pictureTypeMask : options.m_videoTypeMask;
        if (!(mask & kRows[row].mask)) return 0;
        if (isPicture) *isPicture = picture ? 1 : 0;
        return 1;
    }
    return 0;
}

BOOL IsSupportedMediaFile(const char* path, BOOL* isPicture) {
    return IsSupportedMediaFile(path, isPicture, GetAppOptionConfig());
}

std::string BuildMediaFileFilter() {
    std::string filter;
    AppendEntry(filter, "Media files", kMediaPatterns);
    AppendEntry(filter, "Picture files", kPicturePatterns);
    AppendEntry(filter, "Movie files", kMoviePatterns);
    AppendEntry(filter, "All files", "*.*");
    for (const auto& row : kRows) {
        const std::string pattern = std::string("*.") + row.name;
        AppendEntry(filter, pattern, pattern);
    }
    // The last entry already ends in a null, and this second one closes the list. The string
    // therefore contains embedded nulls, and reading it as a plain C string would stop after the
    // first description.
    filter.push_back('\0');
    return filter;
}
