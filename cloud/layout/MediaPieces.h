// How a medium's bytes are split into objects: a photo below 4 MiB is one object, a larger one 2 MiB pieces
// with the rest in the last; a video follows the piece lengths of its map text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cloud::layout {

inline constexpr int64_t kPieceBytes = 2LL << 20;
inline constexpr int64_t kSinglePhotoLimit = 4LL << 20;  // a photo this large or larger is in pieces
inline constexpr int64_t kMaxUploadBytes = 5LL << 30;

struct ObjectPiece {
    int64_t offset = 0;
    int64_t length = 0;
    bool operator==(const ObjectPiece&) const = default;
};

// The objects of a medium's bytes. A single object is named by the object key itself, pieces by "-n".
struct MediaObjects {
    bool single = true;
    std::vector<ObjectPiece> pieces;  // the piece count is pieces.size()
};

// A medium is uploaded only when its size is from 1 byte to 5 GiB.
bool IsUploadableSize(int64_t size);

MediaObjects PhotoObjects(int64_t size);

// Nothing when a length is not positive or the lengths do not add up to the file size.
std::optional<MediaObjects> VideoObjects(std::span<const int64_t> pieceLengths, int64_t fileSize);

// The object name of each piece in order.
std::vector<std::string> PieceObjectNames(const std::string& objectKey, const MediaObjects& objects);

// The object that carries a medium's metadata: the map of a video, else the first (or only) piece.
std::string MetadataObjectName(const std::string& objectKey, const MediaObjects& objects, bool isVideo);

}  // namespace cloud::layout
