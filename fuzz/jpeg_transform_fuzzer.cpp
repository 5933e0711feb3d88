// Feeds arbitrary bytes, as a JPEG file, to the metadata reader and the EXIF orientation reader and writer,
// and through every lossless turn and mirror of the coefficient transform.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/services/MemStream.h"
#include "media/edit/JpegLosslessTransform.h"
#include "media/files/exif/ExifLayout.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/files/jpeg/JpegMetadata.h"

namespace {

// Pictures beyond this only cost the fuzzer time and memory; their coefficients move the same way.
constexpr int64_t kMaxPixels = int64_t(1) << 18;

bool SmallEnough(std::vector<uint8_t>& bytes) {
    CMemStream stream(bytes.data(), static_cast<int>(bytes.size()));
    CFileJPEG file;
    return file.Open(nullptr, kMediaFileRead, &stream) && int64_t(file.width) * file.height <= kMaxPixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    std::vector<JpegSegment> segments = ReadJpegMetadata(bytes.data(), bytes.size());
    OrientationOfSegments(segments);
    for (JpegSegment& segment : segments) {
        const auto* payload = reinterpret_cast<const uint8_t*>(segment.payload.data());
        ExifPayloadOrientation(payload, segment.payload.size());
        std::string copy = segment.payload;
        MarkExifPayloadUpright(copy, 123, 45);
    }
    InsertJpegSegments(bytes.data(), bytes.size(), SegmentsForRewrittenPicture(segments, 7, 9));
    EstimateJpegQuality(bytes.data(), bytes.size());
    if (!SmallEnough(bytes)) return 0;
    for (int orientation = 1; orientation <= 8; ++orientation)
        TransformJpegLosslessly(bytes.data(), bytes.size(), TransformOfOrientation(orientation));
    return 0;
}
