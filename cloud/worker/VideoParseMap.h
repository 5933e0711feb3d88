// What the video parse makes of one read-through of a video: the reads its demuxer made, merged into the
// spans that become the stored pieces' boundaries, and the map text the upload packs into the ".map" object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cloud/layout/MapText.h"

namespace cloud {

// Every piece of a video but the last is at least this long and ends where a merged read span ends.
inline constexpr int64_t kMinVideoPieceBytes = 15LL << 20;
// Overlapping reads merge into one span while it stays within this length.
inline constexpr int64_t kMaxMergedSpanBytes = 2LL << 20;

struct MergedSpan {
    int64_t start = 0;
    int64_t end = 0;  // one past the last byte
    bool operator==(const MergedSpan&) const = default;
};

// Folds one read into the merged spans (see the definition for the exact rule).
void MergeReadRange(std::vector<MergedSpan>& merged, const layout::ReadRange& read);

// One parsed video: its size, the reads made to open it (the first headerCount) and then to read it through,
// in reading order, and its key frames.
struct ParsedVideo {
    int64_t fileSize = 0;
    int32_t headerCount = 0;
    std::vector<layout::ReadRange> reads;
    std::vector<layout::KeyFrame> keyFrames;
};

// The piece lengths: cut at merged span ends at least kMinVideoPieceBytes apart, the last piece reaching the
// end of the file.
std::vector<int64_t> VideoPieceLengths(const std::vector<layout::ReadRange>& reads, int64_t fileSize);

// The video's map text; empty when no read was recorded.
std::string BuildVideoMapText(const ParsedVideo& video);

}  // namespace cloud
