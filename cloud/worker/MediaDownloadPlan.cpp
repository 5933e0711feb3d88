/*
 * Works out the GETs that fill a photo's target file, creates that file at its full length and
 * tallies the bytes that arrive. PlanPhotoRanges chooses the layout by piece count and size, and
 * AddRanges appends the ranges of one object. The start within the object begins at 0 for each
 * piece, while fileOffset runs on across all of them.
 */
#include "cloud/worker/MediaDownloadPlan.h"

#include <fcntl.h>
#include <unistd.h>

#include "cloud/layout/ObjectKeys.h"

namespace cloud {
namespace {

constexpr uint64_t kPieceBytes = 2u << 20;
constexpr uint64_t kOneMiB = 1u << 20;
constexpr uint64_t kFourGiB = uint64_t{4} << 30;
// A full 2 MiB piece in five ranges: four of 419,430 bytes and the rest.
constexpr int kPieceRanges = 5;

void AddRanges(std::vector<PlannedRange>& plan, const std::string& object, uint64_t size, int parts,
               uint64_t& fileOffset) {
    uint64_t start = 0;
    for (const uint64_t length : SplitLength(size, parts)) {
        plan.push_back({object, start, length, fileOffset});
        start += length;
        fileOffset += length;
    }
}

}  // namespace

std::vector<uint64_t> SplitLength(uint64_t size, int parts) {
    std::vector<uint64_t> lengths;
    // The parts must be at least 1, as they are the divisor. For 10 bytes in 3 parts each is 3 and
    // the last takes 10 - 6 = 4.
    const uint64_t each = size / static_cast<uint64_t>(parts);
    for (int j = 0; j < parts - 1; ++j)
        lengths.push_back(each);
    lengths.push_back(size - each * static_cast<uint64_t>(parts - 1));
    return lengths;
}

std::vector<PlannedRange> PlanPhotoRanges(const CloudMedium& medium) {
    std::vector<PlannedRange> plan;
    if (medium.size <= 0) return plan;
    const uint64_t size = static_cast<uint64_t>(medium.size);
    uint64_t fileOffset = 0;
    if (medium.pieceCount >= 2) {
        const auto pieces = static_cast<uint64_t>(medium.pieceCount);
        for (int piece = 0; piece < medium.pieceCount - 1; ++piece)
            AddRanges(plan, layout::PieceObjectName(medium.objectKey, piece), kPieceBytes, kPieceRanges,
                      fileOffset);
        // For 5,000,000 bytes in 3 pieces the last one holds 5,000,000 - 2 * 2,097,152 = 805,696
        // bytes, which is under 1 MiB and so takes three ranges.
        const uint64_t last = size - (pieces - 1) * kPieceBytes;
        AddRanges(plan, layout::PieceObjectName(medium.objectKey, medium.pieceCount - 1), last,
                  last > kOneMiB ? 5 : 3, fileOffset);
        return plan;
    }
    if (medium.size <= kWholePhotoLimit) {
        plan.push_back({medium.objectKey, 0, 0, 0});
        return plan;
    }
    AddRanges(plan, medium.objectKey, size, size > kOneMiB || size >= kFourGiB ? 5 : 3, fileOffset);
    return plan;
}

void DownloadTally::Add(s3::S3Status status, uint64_t bytesWritten) {
    // A failure is final: nothing clears failed_, so later successes cannot make the download
    // complete.
    if (status != s3::S3Status::OK) {
        failed_ = true;
        return;
    }
    written_ += bytesWritten;
}

bool CreateFileOfLength(const std::string& path, uint64_t length) {
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) return false;
    const bool sized = ftruncate(descriptor, static_cast<off_t>(length)) == 0;
    // Closing stands first so that it also happens when setting the length failed.
    return close(descriptor) == 0 && sized;
}

}  // namespace cloud
