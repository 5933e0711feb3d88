// The frame's right status text: one medium in a line, its name and format, when it was taken, its pixel
// size, a video's length and the file's size.
#pragma once

#include <cstdint>
#include <string>

class CMediaRecord;

// "harbour, JPEG 05/14/2023 10:00 320x240 pixels 2.9KB": the picture time month first (year first on a
// Chinese system); the pixel size only when both sides are known, the duration only for a length above 0.
std::string FormatMediaStatus(const CMediaRecord& record, const std::string& displayName);

class MediaDb;

// The line of a medium of the library's local (or, with `cloud`, cloud) media table; empty when the table
// holds no such medium.
std::string MediaStatusText(MediaDb& library, bool cloud, std::int64_t mediaId);
