// The few EXIF facts that decide how a photo is shown, read and rewritten in place in the TIFF structure of
// an APP1 segment, so that every other byte (maker notes with their own offsets included) stays as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The payload of an APP1 segment that holds EXIF data starts with this six-byte header.
inline constexpr char kExifHeader[] = "Exif\0";
inline constexpr size_t kExifHeaderSize = 6;

// Whether an APP1 payload is EXIF data.
bool IsExifPayload(const uint8_t* payload, size_t size);

// The Orientation tag (1 to 8) of an APP1 EXIF payload; 1 when the payload is not EXIF, the tag is absent or
// its value is out of range.
int ExifPayloadOrientation(const uint8_t* payload, size_t size);

// Marks the picture of an APP1 EXIF payload as stored upright with the given size: Orientation becomes 1 and
// PixelXDimension and PixelYDimension become width and height, each where the tag exists (a dimension that
// does not fit its tag's type is left alone). False when the payload is not EXIF data it can walk.
bool MarkExifPayloadUpright(std::string& payload, int width, int height);

// Replaces the JPEG thumbnail of IFD 1 with what `remake` makes of it: in its place when it fits there or
// ends the data, else after the data (the old bytes are left unused), as long as the payload stays within
// `mostPayload` bytes. False, with the payload unchanged, when there is no thumbnail, `remake` gives nothing
// or the result does not fit.
bool ReplaceExifThumbnail(std::string& payload, size_t mostPayload,
                          const std::function<std::optional<std::string>(std::string_view)>& remake);
