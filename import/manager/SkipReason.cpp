/*
 * Finds the reason for a failed import by going from cheap checks to dearer ones and returning at
 * the first that explains it. WhyNotImported asks the file system, then the extension, then the
 * first bytes, and last the size in the header. The order matters, since the later checks need a
 * readable file of a known still type. Nothing is kept between calls.
 */
#include "import/manager/SkipReason.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>

#include "media/files/Factory.h"
#include "media/files/MediaFile.h"
#include "media/files/MediaFileType.h"
#include "media/items/ImageItem.h"
#include "platform/gfx/imaging/KitImage.h"

namespace {

// 64 bits hold every unsigned 32-bit side that a PNG header can state without turning it negative.
struct PictureSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// Each byte is widened before its shift, since a high byte of 0x80 or more would overflow a signed
// int. The bytes 00 00 01 2C give 256 + 44 = 300.
std::uint32_t BigEndian32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

// The first bytes of the file (fewer when it is shorter).
std::string HeadOf(const std::string& path, std::size_t count) {
    std::ifstream in(path, std::ios::binary);
    std::string head(count, '\0');
    in.read(head.data(), static_cast<std::streamsize>(count));
    // Cuts the buffer to what was read: a 3-byte file asked for 8 gives 3 characters, and a file
    // that cannot be opened gives none.
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return head;
}

// Whether the file starts as a file of its type does.
bool HasSignatureOf(MediaFileType type, const std::string& head) {
    // A head shorter than the signature compares unequal, so a cut-off file does not match.
    const auto startsWith = [&](std::string_view magic) { return head.compare(0, magic.size(), magic) == 0; };
    switch (type) {
        case kMediaTypeJpeg:
            return startsWith("\xFF\xD8");
        case kMediaTypePng:
            return startsWith("\x89PNG\r\n\x1A\n");
        case kMediaTypeGif:
            return startsWith("GIF8");
        case kMediaTypeTif:
            return startsWith("II*") || startsWith("MM\0*");
        case kMediaTypeBmp:
            return startsWith("BM");
        case kMediaTypePsd:
            return startsWith("8BPS");
        default:
            return true;  // no signature to check
    }
}

// The picture size the file's header gives, without decoding it.
std::optional<PictureSize> HeaderSize(const std::string& path, MediaFileType type) {
    if (type == kMediaTypePng) {
        const std::string head = HeadOf(path, 24);
        // The 8 signature bytes and a 4-byte chunk length put the IHDR name at offset 12, the
        // width at 16 and the height at 20, so 24 bytes are enough.
        if (head.size() < 24 || head.compare(12, 4, "IHDR") != 0) return std::nullopt;
        const auto* bytes = reinterpret_cast<const unsigned char*>(head.data());
        return PictureSize{BigEndian32(bytes + 16), BigEndian32(bytes + 20)};
    }
    if (type == kMediaTypeGif) {
        const std::string head = HeadOf(path, 10);
        if (head.size() < 10) return std::nullopt;
        const auto* bytes = reinterpret_cast<const unsigned char*>(head.data());
        // The sides are stored low byte first: 80 02 gives 128 + 2 * 256 = 640.
        return PictureSize{bytes[6] | (bytes[7] << 8), bytes[8] | (bytes[9] << 8)};
    }
    std::unique_ptr<CMediaFile> reader = CreateStillReader(type);
    if (!reader || !reader->Open(path.c_str(), kMediaFileRead, nullptr)) return std::nullopt;
    if (reader->width <= 0 || reader->height <= 0) return std::nullopt;
    return PictureSize{reader->width, reader->height};
}

int SideLimitOf(MediaFileType type) {
    if (type == kMediaTypeJpeg) return CImageItem::kMaxJpegSide;
    return IsRawType(type) ? CImageItem::kMaxRawSide : CImageItem::kMaxOtherSide;
}

std::string UpperExtensionOf(const std::string& path) {
    // Looking for the slash as well keeps a dot in a folder name from counting: /a.b/c stops at
    // the last slash and gives nothing, /a/c.png gives PNG.
    const auto dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') return {};
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return extension;
}

std::string SizeText(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

}  // namespace

std::string WhyNotImported(const std::string& path, int minWidth, int minHeight) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return "missing";
    if (!S_ISREG(st.st_mode)) return "not a file";
    if (access(path.c_str(), R_OK) != 0) return "cannot be read (no permission)";
    if (st.st_size == 0) return "empty file";
    const MediaFileType still = MediaTypeFromExtension(path.c_str());
    if (still < 0) {
        // The video itself is not examined, so the text names its possible causes together.
        if (VideoTypeFromExtension(path.c_str()) >= 0)
            return "a video that cannot be read, or too short or small";
        return kUnsupportedTypeReason;
    }
    // 8 bytes are enough for the longest signature, that of PNG.
    if (!HasSignatureOf(still, HeadOf(path, 8))) return "not a " + UpperExtensionOf(path) + " picture";
    const std::optional<PictureSize> size = HeaderSize(path, still);
    if (size) {
        // One short side is enough: with a minimum of 70 x 70, a picture of 300 x 60 is refused.
        if (size->width < minWidth || size->height < minHeight)
            return "smaller than " + SizeText(minWidth, minHeight);
        const std::int64_t limit = SideLimitOf(still);
        // A side equal to the limit is already too large. The sides are tested first, so the
        // product is formed only from two sides below an int limit and cannot overflow.
        if (size->width >= limit || size->height >= limit ||
            static_cast<std::uint64_t>(size->width * size->height) > gfx::kKitMaxPixels)
            return "too large (" + SizeText(size->width, size->height) + ")";
    }
    // Reached when the header gave no size, or gave one within the limits although the import
    // failed.
    return "damaged or unreadable picture";
}
