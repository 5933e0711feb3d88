#include "media/items/ImageItemExif.h"

#include <cstring>

#include "core/services/MemStream.h"
#include "media/files/exif/ExifInfo.h"
#include "media/files/exif/IptcInfo.h"
#include "media/items/MediaRecordInfo.h"
#include "platform/base/FileTime.h"

namespace {

// GPS tags (GPS IFD).
constexpr int kGpsLatitudeRef = 1;
constexpr int kGpsLatitude = 2;
constexpr int kGpsLongitudeRef = 3;
constexpr int kGpsLongitude = 4;

// The formatted text of a tag, copied out of the formatter's per-thread buffer.
std::string TagText(CExifInfo& info, int tag) {
    const char* text = info.GetTagText(tag);
    return text ? std::string(text) : std::string();
}

// Reads one coordinate from its value and reference tags; false when either text is empty.
bool ReadCoordinate(CExifInfo& info, int valueTag, int referenceTag, double* out) {
    const std::string value = TagText(info, valueTag);
    const std::string reference = TagText(info, referenceTag);
    if (value.empty() || reference.empty()) return false;
    *out = ParseGpsCoordinate(value.c_str(), reference.c_str());
    return true;
}

}  // namespace

ImageItemExif::ImageItemExif() = default;
ImageItemExif::~ImageItemExif() = default;

void ImageItemExif::LoadExif(CByteStream* stream) {
    if (exifInfo || !stream) return;
    exifInfo = CExifInfo::Load(nullptr, stream);
}

void ImageItemExif::LoadIptc(CByteStream* stream) {
    if (iptcInfo || !stream) return;
    auto info = std::make_unique<CIptcInfo>();
    if (CIptcInfo::Load(stream, info.get())) iptcInfo = std::move(info);
}

void ImageItemExif::ApplyPictureTime(CMediaRecord* record) const {
    if (!exifInfo || !record) return;
    SYSTEMTIME taken{};
    exifInfo->GetDateTimeOriginal(&taken);
    if (taken.wYear < 1601 || taken.wYear > 2099) return;
    FILETIME asFileTime{};
    if (!SystemTimeToFileTime(&taken, &asFileTime)) return;
    const auto ticks = std::int64_t(platform::FileTimeToTicks(asFileTime));
    if (ticks != 0 && ticks <= record->pictureTime) record->pictureTime = ticks;
}

void ImageItemExif::ApplyGpsPosition(CMediaRecord* record) const {
    if (!exifInfo || !record) return;
    double longitude = 0.0;
    if (!ReadCoordinate(*exifInfo, kGpsLongitude, kGpsLongitudeRef, &longitude)) return;
    record->longitude = longitude;
    double latitude = 0.0;
    if (ReadCoordinate(*exifInfo, kGpsLatitude, kGpsLatitudeRef, &latitude)) record->latitude = latitude;
}

std::string ImageItemExif::App1Segment() const {
    if (!exifInfo) return {};
    CMemStream stream(nullptr, 64 * 1024);
    if (!exifInfo->WriteApp1(&stream)) return {};
    // WriteApp1 writes FF D8, FF E1, a length that also counts the next two bytes of the file, and the data.
    // The segment returned here starts at FF E1 and its length counts exactly the data.
    const auto* bytes = stream.GetData();
    const int64_t total = stream.Tell();
    constexpr int64_t kHeader = 6;  // FF D8 FF E1 and the length
    if (total <= kHeader || bytes[2] != 0xFF || bytes[3] != 0xE1) return {};
    const int64_t dataBytes = total - kHeader;
    const int64_t length = dataBytes + 2;
    if (length > 0xFFFF) return {};
    std::string segment(size_t(total - 2), '\0');
    segment[0] = char(0xFF);
    segment[1] = char(0xE1);
    segment[2] = char((length >> 8) & 0xFF);
    segment[3] = char(length & 0xFF);
    std::memcpy(segment.data() + 4, bytes + kHeader, size_t(dataBytes));
    return segment;
}

void ImageItemExif::Release() {
    exifInfo.reset();
    iptcInfo.reset();
}
