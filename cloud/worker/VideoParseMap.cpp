/*
 * Turns the reads made of a video into the lengths of its stored pieces and into the map text that
 * lists them. BuildVideoMapText hands the reads to VideoPieceLengths, which folds them one by one
 * into spans through MergeReadRange and then cuts the file at span ends. The order of the reads
 * matters, because each goes into the first span it touches.
 */
#include "cloud/worker/VideoParseMap.h"

#include <algorithm>

namespace cloud {

void MergeReadRange(std::vector<MergedSpan>& merged, const layout::ReadRange& read) {
    const int64_t start = read.offset;
    const int64_t end = read.offset + read.length;
    for (MergedSpan& span : merged) {
        if (span.start == start && span.end == end) return;
        // Touching counts as overlapping: a read that starts at 100 joins a span that ends at 100.
        const bool overlaps =
            (start >= span.start && start <= span.end) || (span.start >= start && span.start <= end);
        if (!overlaps) continue;
        const MergedSpan united{std::min(start, span.start), std::max(end, span.end)};
        if (united.end - united.start <= kMaxMergedSpanBytes || united == span) {
            span = united;
            return;
        }
        // Too long for one span: the existing one keeps the part up to the nearer end, the rest is new.
        const int64_t laterStart = std::max(start, span.start);
        // A span of 0 to 1.5 MiB and a read of 1 to 3 MiB unite to 3 MiB, over the limit: the span
        // stays 0 to 1.5 and 1.5 to 3 is added.
        const int64_t cut = std::max(std::min(end, span.end), laterStart);
        span = MergedSpan{united.start, cut};
        // This may move the vector's storage, so neither span nor the loop may be used after it.
        merged.push_back(MergedSpan{cut, united.end});
        return;
    }
    merged.push_back(MergedSpan{start, end});
}

std::vector<int64_t> VideoPieceLengths(const std::vector<layout::ReadRange>& reads, int64_t fileSize) {
    std::vector<MergedSpan> merged;
    for (const layout::ReadRange& read : reads)
        MergeReadRange(merged, read);
    std::vector<int64_t> cuts;
    cuts.reserve(merged.size());
    for (const MergedSpan& span : merged)
        cuts.push_back(span.end);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    std::vector<int64_t> lengths;
    int64_t last = 0;
    // The last cut is left to the remainder below. A 40 MiB file with cuts at 10, 16, 30, 33 and
    // 40 MiB gives pieces of 16, 17 and 7 MiB.
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        if (cuts[i] - last < kMinVideoPieceBytes) continue;
        // A read past the end of the file never cuts it.
        if (cuts[i] >= fileSize) break;
        lengths.push_back(cuts[i] - last);
        last = cuts[i];
    }
    if (fileSize - last > 0) lengths.push_back(fileSize - last);
    return lengths;
}

std::string BuildVideoMapText(const ParsedVideo& video) {
    if (video.reads.empty()) return {};
    layout::MapText map;
    map.headerCount = video.headerCount;
    map.pieceLengths = VideoPieceLengths(video.reads, video.fileSize);
    map.reads = video.reads;
    map.keyFrames = video.keyFrames;
    return layout::FormatMapText(map);
}

}  // namespace cloud
