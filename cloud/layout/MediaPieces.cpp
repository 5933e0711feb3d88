/*
 * Computes the byte ranges a medium is cut into and the object names that go with them.
 * PhotoObjects or VideoObjects makes the ranges, and the naming functions then rely on their order
 * and on the single flag.
 */
#include "cloud/layout/MediaPieces.h"

#include "cloud/layout/ObjectKeys.h"

namespace cloud::layout {

bool IsUploadableSize(int64_t size) {
    return size >= 1 && size <= kMaxUploadBytes;
}

MediaObjects PhotoObjects(int64_t size) {
    if (size < kSinglePhotoLimit) return {true, {{0, size}}};
    MediaObjects objects{false, {}};
    // Rounding down lets the last piece absorb the remainder: 5 MiB gives a count of 2, so pieces
    // of 2 MiB and 3 MiB. The last piece stays below 4 MiB.
    const int64_t count = size / kPieceBytes;
    for (int64_t n = 0; n < count - 1; ++n)
        objects.pieces.push_back({n * kPieceBytes, kPieceBytes});
    const int64_t lastOffset = (count - 1) * kPieceBytes;
    objects.pieces.push_back({lastOffset, size - lastOffset});
    return objects;
}

std::optional<MediaObjects> VideoObjects(std::span<const int64_t> pieceLengths, int64_t fileSize) {
    if (pieceLengths.empty()) return std::nullopt;
    MediaObjects objects{pieceLengths.size() == 1, {}};
    int64_t offset = 0;
    for (int64_t length : pieceLengths) {
        // Comparing with the bytes still left, instead of adding first, keeps a huge length from
        // overflowing the offset.
        if (length <= 0 || length > fileSize - offset) return std::nullopt;
        objects.pieces.push_back({offset, length});
        offset += length;
    }
    if (offset != fileSize) return std::nullopt;
    return objects;
}

std::vector<std::string> PieceObjectNames(const std::string& objectKey, const MediaObjects& objects) {
    if (objects.single) return {objectKey};
    std::vector<std::string> names;
    for (size_t n = 0; n < objects.pieces.size(); ++n)
        names.push_back(PieceObjectName(objectKey, static_cast<int64_t>(n)));
    return names;
}

std::string MetadataObjectName(const std::string& objectKey, const MediaObjects& objects, bool isVideo) {
    if (isVideo) return MapObjectName(objectKey);
    return objects.single ? objectKey : PieceObjectName(objectKey, 0);
}

}  // namespace cloud::layout
