// The map text of a video (its piece lengths, the reads its demuxer makes and its key frames) and the packed
// ".map" object that carries it.
//
//   map text   = header-count "," length *("," length) "|" range *("," range) ["|" frame *("," frame)]
//   range      = offset ":" (length | "x")        ; "x" stands for 32,768 bytes
//   frame      = offset ":" time                  ; time in the stream's time base, may be negative
//
// ASCII, no blanks, no trailing comma.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cloud::layout {

inline constexpr int32_t kStandardReadBytes = 32768;
// A reader fetches the packed map into 2 MiB and unpacks it into 4 MiB: both must stay below.
inline constexpr size_t kMaxPackedMapBytes = (2u << 20) - 1;
inline constexpr size_t kMaxMapTextBytes = (4u << 20) - 1;

struct ReadRange {
    int64_t offset = 0;
    int32_t length = 0;
    bool operator==(const ReadRange&) const = default;
};

struct KeyFrame {
    int64_t offset = 0;
    int64_t time = 0;
    bool operator==(const KeyFrame&) const = default;
};

struct MapText {
    int32_t headerCount = 0;  // the reads, from the first, made while opening the file
    std::vector<int64_t> pieceLengths;
    std::vector<ReadRange> reads;
    std::vector<KeyFrame> keyFrames;
    bool operator==(const MapText&) const = default;
};

std::string FormatMapText(const MapText& map);

// Nothing unless the whole text follows the grammar, the header count is at most the number of reads, and
// every length is positive.
std::optional<MapText> ParseMapText(std::string_view text);

// The first section alone, as readers of the piece list take it: 32-bit header count and piece lengths.
struct CountedList {
    int32_t headerCount = 0;
    std::vector<int32_t> values;
};
// Nothing without a "|" or with fewer than two numbers before it, or when a part is not a 32-bit decimal.
std::optional<CountedList> ParseCountedList(std::string_view text);

// The ".map" object: 5 LZMA property bytes and the raw stream. Nothing when the text or the packed bytes
// would not fit a reader's buffers.
std::optional<std::vector<uint8_t>> PackMapText(std::string_view text);
std::optional<std::string> UnpackMapText(const uint8_t* bytes, size_t count);

}  // namespace cloud::layout
