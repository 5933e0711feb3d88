/*
 * Reads the marker segments of a JPEG up to its first scan and builds a new JPEG with chosen
 * segments in it. One walker does the parsing for both memory and files: the caller gives it a
 * function that fetches bytes and a callback that keeps what it wants. For a rewritten picture the
 * segments are read, filtered and adjusted to the new size, then inserted into the encoder's
 * finished bytes. Nothing is shared between calls, and damaged input shows as fewer segments, not
 * as an error.
 */
#include "media/files/jpeg/JpegMetadata.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "media/files/exif/ExifLayout.h"
#include "platform/base/Files.h"

namespace {

constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kEndOfImage = 0xD9;
// The 16-bit length field counts its own two bytes, so its maximum of 65535 leaves 65533 for the
// payload.
constexpr size_t kMostSegmentPayload = 0xFFFF - 2;

bool IsMetadataMarker(uint8_t marker) {
    return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
}

// The length is passed separately because a prefix may contain a zero byte, as "MPF\0" does.
bool StartsWith(const std::string& payload, const char* prefix, size_t length) {
    return payload.size() >= length && std::memcmp(payload.data(), prefix, length) == 0;
}

bool LeftOutOfRewrite(const JpegSegment& segment) {
    if (segment.marker == 0xE0) return true;  // JFIF / JFXX: the writer makes its own
    // Other APP2 segments, such as the pieces of an ICC profile, do not match and are kept.
    if (segment.marker == 0xE2 && StartsWith(segment.payload, "MPF\0", 4)) return true;
    if (segment.marker == 0xEE && StartsWith(segment.payload, "Adobe", 5)) return true;
    return false;
}

// Calls `segment(marker, offset of payload, payload length)` for each segment before the first scan, with
// `read(offset, count, out)` giving the file's bytes. Stops at a malformed segment.
template <class Read, class Segment>
void WalkSegments(Read&& read, Segment&& segment) {
    uint8_t head[4];
    if (!read(0, 2, head) || head[0] != 0xFF || head[1] != kStartOfImage) return;
    size_t at = 2;
    for (;;) {
        if (!read(at, 2, head) || head[0] != 0xFF) return;
        uint8_t marker = head[1];
        if (marker == 0xFF) {  // fill bytes before a marker
            // Moves on by one byte only, so the second 0xFF can itself start the marker: FF FF E1
            // is read as FF E1 in the next round.
            ++at;
            continue;
        }
        // Compressed data follows a start of scan, and it cannot be stepped over by length fields.
        if (marker == kStartOfScan || marker == kEndOfImage) return;
        if (!read(at + 2, 2, head + 2)) return;
        // The length is big-endian and includes itself: bytes 01 0A give 266, so the payload is
        // 264 bytes and the next marker lies 268 bytes further on.
        const size_t length = size_t(head[2]) << 8 | head[3];
        // A smaller value is malformed, and length - 2 would wrap around to a huge size.
        if (length < 2) return;
        if (!segment(marker, at + 4, length - 2)) return;
        at += 2 + length;
    }
}

}  // namespace

std::vector<JpegSegment> ReadJpegMetadata(const uint8_t* bytes, size_t size) {
    std::vector<JpegSegment> segments;
    if (!bytes) return segments;
    auto read = [&](size_t offset, size_t count, uint8_t* out) {
        // Compared by subtraction, because offset + count could overflow.
        if (offset > size || count > size - offset) return false;
        std::memcpy(out, bytes + offset, count);
        return true;
    };
    WalkSegments(read, [&](uint8_t marker, size_t offset, size_t length) {
        // The walker has read only the four header bytes, so the payload's bounds are checked
        // here. Returning false ends the walk and keeps the segments found so far.
        if (offset > size || length > size - offset) return false;
        if (IsMetadataMarker(marker))
            segments.push_back({marker, std::string(reinterpret_cast<const char*>(bytes) + offset, length)});
        return true;
    });
    return segments;
}

int OrientationOfSegments(const std::vector<JpegSegment>& segments) {
    for (const JpegSegment& segment : segments) {
        const auto* data = reinterpret_cast<const uint8_t*>(segment.payload.data());
        // The marker alone is not enough, since XMP uses APP1 too. The first EXIF segment decides,
        // and later ones are not looked at.
        if (segment.marker == 0xE1 && IsExifPayload(data, segment.payload.size()))
            return ExifPayloadOrientation(data, segment.payload.size());
    }
    return 1;
}

std::vector<JpegSegment> ReadJpegFileMetadata(const char* path) {
    std::vector<JpegSegment> segments;
    const auto native = platform::ToNativePath(path);
    if (!native) return segments;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(native->c_str(), "rb"), &std::fclose);
    if (!file) return segments;
    auto read = [&](size_t offset, size_t count, uint8_t* out) {
        // Seeks before each read, because the walk jumps over payloads that nobody fetched.
        return std::fseek(file.get(), long(offset), SEEK_SET) == 0 &&
               std::fread(out, 1, count, file.get()) == count;
    };
    WalkSegments(read, [&](uint8_t marker, size_t offset, size_t length) {
        // Tables and frame headers are passed over without reading their payload.
        if (!IsMetadataMarker(marker)) return true;
        JpegSegment segment{marker, std::string(length, '\0')};
        if (!read(offset, length, reinterpret_cast<uint8_t*>(segment.payload.data()))) return false;
        segments.push_back(std::move(segment));
        return true;
    });
    return segments;
}

int ReadJpegFileOrientation(const char* path) {
    return OrientationOfSegments(ReadJpegFileMetadata(path));
}

std::vector<JpegSegment> SegmentsForRewrittenPicture(std::vector<JpegSegment> segments, int width,
                                                     int height) {
    std::vector<JpegSegment> kept;
    kept.reserve(segments.size());
    for (JpegSegment& segment : segments) {
        if (LeftOutOfRewrite(segment)) continue;
        // Has to run before the move below, while the payload is still in this segment.
        if (segment.marker == 0xE1) MarkExifPayloadUpright(segment.payload, width, height);
        kept.push_back(std::move(segment));
    }
    return kept;
}

std::string InsertJpegSegments(const uint8_t* encoded, size_t size,
                               const std::vector<JpegSegment>& segments) {
    if (!encoded || size < 2 || encoded[0] != 0xFF || encoded[1] != kStartOfImage) return {};
    std::string out(reinterpret_cast<const char*>(encoded), 2);
    for (const JpegSegment& segment : segments) {
        if (segment.payload.size() > kMostSegmentPayload) return {};
        const size_t length = segment.payload.size() + 2;
        out += char(0xFF);
        out += char(segment.marker);
        // High byte first: a 300-byte payload has length 302, written as 01 2E.
        out += char(length >> 8);
        out += char(length & 0xFF);
        out += segment.payload;
    }
    // The rest of the encoded data follows unchanged, so the encoder's own segments come after the
    // inserted ones.
    out.append(reinterpret_cast<const char*>(encoded) + 2, size - 2);
    return out;
}
