// File-type codes: the integer that names a file's format, derived from its extension alone. The code is
// stored in the library (Tbl_Media.file_type) and picks the reader, the media object and the shown name.
#pragma once

#include <cstdint>

using MediaFileType = int32_t;

inline constexpr MediaFileType kMediaTypeUnknown = -1;

// Stills with a reader of our own (0 to 15).
inline constexpr MediaFileType kMediaTypeBmp = 0;
inline constexpr MediaFileType kMediaTypeJpeg = 1;
inline constexpr MediaFileType kMediaTypePgm = 2;
inline constexpr MediaFileType kMediaTypePsd = 3;
inline constexpr MediaFileType kMediaTypeTga = 4;
inline constexpr MediaFileType kMediaTypePcx = 5;
// Stills decoded by the imaging layer (16 to 47).
inline constexpr MediaFileType kMediaTypePng = 16;
inline constexpr MediaFileType kMediaTypeGif = 17;
inline constexpr MediaFileType kMediaTypeTif = 18;
inline constexpr MediaFileType kMediaTypeWmf = 32;
inline constexpr MediaFileType kMediaTypeEmf = 33;
// Camera RAW (48 to 95; 48 to 57 and 64 to 73 assigned).
inline constexpr MediaFileType kMediaTypeNef = 48;
inline constexpr MediaFileType kMediaTypeDng = 57;
inline constexpr MediaFileType kMediaTypeKdc = 73;
// Videos (256 to 297: high byte 1).
inline constexpr MediaFileType kMediaTypeMpeg = 256;
inline constexpr MediaFileType kMediaTypeMod = 257;
inline constexpr MediaFileType kMediaTypeWmv = 288;
inline constexpr MediaFileType kMediaTypeTs = 297;

// The ranges the factories test.
constexpr bool IsOwnStillType(MediaFileType code) {
    return code >= 0 && code <= 15;
}
constexpr bool IsGdiplusType(MediaFileType code) {
    return code >= 16 && code <= 47;
}
constexpr bool IsRawType(MediaFileType code) {
    return code >= 48 && code <= 95;
}
constexpr bool IsVideoType(MediaFileType code) {
    return code >= 0 && ((code >> 8) & 0xFF) == 1;
}

// The still-picture code of a path's extension (case ignored), or -1 for a null path, no extension or an
// extension not in the table. Never a video code.
MediaFileType MediaTypeFromExtension(const char* path);
// The video code (256 to 297) of a path's extension, or -1.
MediaFileType VideoTypeFromExtension(const char* path);

// Capacity the text functions need (at least 8 bytes, as callers size them).
inline constexpr int kMediaTypeTextCapacity = 8;
// Writes the canonical extension with its dot (".jpg"); an empty text for an unassigned code; nothing for a
// null buffer.
void MediaTypeToExtension(MediaFileType code, char* buffer);
// Writes the format name ("JPEG", "RAW"); an empty text for an unassigned code. Returns the buffer.
char* MediaTypeToFormatName(MediaFileType code, char* buffer);

// The extension of a path from its last dot (a dot in a folder name does not count), or null.
const char* FindPathExtension(const char* path);
