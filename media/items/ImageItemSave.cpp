// Saving an edited picture over its file. The new JPEG is encoded completely in memory and replaces the
// destination through ReplaceFile only when every byte is on disk, so a failed encode or a full disk never
// costs the user the existing photo. The metadata of the item's own file goes with it (EXIF, XMP, ICC, IPTC,
// comments); the edited picture is upright at its own size, and its EXIF says so.
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/services/MemStream.h"
#include "core/services/WinFileStream.h"
#include "media/files/MediaFileType.h"
#include "media/files/exif/ExifLayout.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/files/jpeg/JpegMetadata.h"
#include "media/image/BlockBlit.h"
#include "media/items/ImageItem.h"
#include "media/items/ImageItemExif.h"
#include "platform/base/Files.h"
#include "platform/base/ReplaceFile.h"

namespace {

constexpr unsigned char kStartOfImage[2] = {0xFF, 0xD8};
// The EXIF thumbnail of a saved picture: the usual 160 x 120 box, at a quality that keeps it small.
constexpr int kExifThumbnailBox = 160;
constexpr int kExifThumbnailQuality = 75;
constexpr size_t kMostSegmentPayload = 0xFFFF - 2;

// The EXIF thumbnail of the source showed the picture before the edit: it becomes one of the saved picture
// (left as it was when the new one does not fit where the old one is).
void ThumbnailTheSavedPicture(std::vector<JpegSegment>& segments, CImgBlock* picture) {
    for (JpegSegment& segment : segments) {
        const auto* data = reinterpret_cast<const uint8_t*>(segment.payload.data());
        if (segment.marker != 0xE1 || !IsExifPayload(data, segment.payload.size())) continue;
        ReplaceExifThumbnail(
            segment.payload, kMostSegmentPayload, [&](std::string_view) -> std::optional<std::string> {
                auto small = ResizeBlockToFit(picture, kExifThumbnailBox, kExifThumbnailBox);
                CMemStream out(nullptr, 16 * 1024);
                if (!small || !WriteBlockAsJpeg(small.get(), nullptr, kExifThumbnailQuality, &out))
                    return std::nullopt;
                return std::string(reinterpret_cast<const char*>(out.GetData()), size_t(out.Tell()));
            });
        return;
    }
}

}  // namespace

int CImageItem::SaveAsJpeg(CImgBlock* block, const char* destination, int quality) {
    fileType = kMediaTypeJpeg;
    {
        CWinFileStream own(path.c_str());
        if (own.IsOpen() && !exif->HasExif()) exif->LoadExif(&own);
    }
    if (!block) return 0;
    const auto target = platform::ToNativePath(destination ? destination : path.c_str());
    if (!target || target->empty()) return 0;

    // The whole picture first: nothing touches the disk unless it encoded.
    CMemStream encoded(nullptr, 64 * 1024);
    if (!WriteBlockAsJpeg(block, nullptr, quality, &encoded)) return 0;
    const int64_t length = encoded.Tell();
    const uint8_t* bytes = encoded.GetData();
    if (length < 2 || std::memcmp(bytes, kStartOfImage, 2) != 0) return 0;

    // One start-of-image, the source's metadata segments as they are in its file (maker notes keep their
    // offsets), then the encoder's segments after its own start-of-image.
    std::vector<JpegSegment> segments =
        SegmentsForRewrittenPicture(ReadJpegFileMetadata(path.c_str()), block->width, block->height);
    ThumbnailTheSavedPicture(segments, block);
    const std::string whole = InsertJpegSegments(bytes, size_t(length), segments);
    if (whole.empty()) return 0;
    return platform::ReplaceFile(*target, whole) == 0 ? 1 : 0;
}
