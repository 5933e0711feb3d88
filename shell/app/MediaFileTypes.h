// The media file types the program takes: one row per extension with its bit in the picture or video type
// mask of Option.ini, and the filter list of the open-file dialogs.
#pragma once

#include <span>
#include <string>

#include "platform/base/Types.h"

class COptionConfig;

struct MediaFileTypeRow {
    const char* name;  // extension, upper case, without the dot
    DWORD mask;        // bit in the picture mask (picture rows) or the video mask (video rows)
};

// Picture rows first, then video rows.
inline constexpr std::size_t kPictureTypeRows = 29;
std::span<const MediaFileTypeRow> MediaFileTypeTable();

// 1 when the extension (case ignored) is in the table and its bit is set in the mask of its kind; isPicture
// (when given) tells which kind. DAT files are never taken, although DAT is in the table.
BOOL IsSupportedMediaFile(const char* path, BOOL* isPicture, const COptionConfig& options);
// The same with the application's option settings.
BOOL IsSupportedMediaFile(const char* path, BOOL* isPicture = nullptr);

// The open-file dialogs' filter: description and pattern pairs, each ended by a null, the list by a second.
std::string BuildMediaFileFilter();
