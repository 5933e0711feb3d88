/*
 * Sorts a file's bytes into a format, then answers whether it can be turned or writes a turned
 * copy. RotateImageFile sends JPEG bytes down a path of their own and the other formats through a
 * KitImage that is decoded, turned and encoded. RotateJpegFile first tries to move the
 * coefficients and falls back to decoding and encoding. The functions share no state, so each call
 * reads the file afresh and a check made earlier is not relied on.
 */
#include "media/edit/ImageFileRotation.h"

#include <cstring>
#include <fstream>
#include <vector>

#include "core/services/MemStream.h"
#include "media/edit/BlockRotate.h"
#include "media/edit/JpegLosslessTransform.h"
#include "media/files/Factory.h"
#include "media/files/MediaFileType.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/files/jpeg/JpegMetadata.h"
#include "platform/base/ReplaceFile.h"
#include "platform/gfx/imaging/KitEncode.h"
#include "platform/gfx/imaging/KitImage.h"

namespace {

// Quality of a re-encoded turn when the source's own cannot be told.
constexpr int kRotatedJpegQuality = 90;

enum class FileFormat { Unknown, Jpeg, Bmp, Png, Gif, Tiff };

// An unopenable file and an empty one both give an empty vector, so callers cannot tell them
// apart.
std::vector<uint8_t> ReadFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

FileFormat FormatOf(const std::vector<uint8_t>& bytes) {
    // The size tests come first so that a file shorter than its signature is never indexed past
    // its end.
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return FileFormat::Jpeg;
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return FileFormat::Bmp;
    switch (gfx::DetectKitFormat(bytes.data(), bytes.size())) {
        case gfx::KitFormat::Png:
            return FileFormat::Png;
        case gfx::KitFormat::Gif:
            return FileFormat::Gif;
        case gfx::KitFormat::Tiff:
            return FileFormat::Tiff;
        default:
            return FileFormat::Unknown;
    }
}

// Jpeg and Bmp map to Unknown too, so callers branch them off before relying on the result.
gfx::KitFormat KitFormatOf(FileFormat format) {
    if (format == FileFormat::Png) return gfx::KitFormat::Png;
    if (format == FileFormat::Gif) return gfx::KitFormat::Gif;
    if (format == FileFormat::Tiff) return gfx::KitFormat::Tiff;
    return gfx::KitFormat::Unknown;
}

// A BMP through our own reader, as a 24-bit kit picture.
bool DecodeBmp(const char* path, gfx::KitImage& image) {
    auto block = LoadStillImageFitted(path, nullptr, -1, -1, kMediaTypeBmp);
    if (!block || !image.Create(block->width, block->height, 24)) return false;
    BlockLock lock(block.get());
    if (!lock) return false;
    const int step = block->BytesPerPixel();
    for (int y = 0; y < block->height; ++y) {
        const uint8_t* in = lock.pixels() + ptrdiff_t(y) * block->stride;
        // Row order is reversed between the two pictures: with a height of 3, block row 0 goes to
        // BottomUpRow(2) and row 2 to BottomUpRow(0).
        uint8_t* out = image.BottomUpRow(block->height - 1 - y);
        for (int x = 0; x < block->width; ++x)
            std::memcpy(out + x * 3, in + x * step, 3);
    }
    return true;
}

}  // namespace

int CanRotateImageFile(const char* path) {
    if (!path) return kNotRotatable;
    const std::vector<uint8_t> bytes = ReadFile(path);
    const FileFormat format = FormatOf(bytes);
    switch (format) {
        // Accepted on the signature alone, without decoding, so RotateImageFile can still return 0
        // for a damaged file.
        case FileFormat::Jpeg:
        case FileFormat::Png:
        case FileFormat::Bmp:
            return kRotatable;
        case FileFormat::Gif:
        case FileFormat::Tiff: {
            const int frames = gfx::CountKitFrames(bytes.data(), bytes.size(), KitFormatOf(format));
            return frames == 1 ? kRotatable : frames == 0 ? kNotRotatable : kSeveralFrames;
        }
        default:
            return kNotRotatable;
    }
}

int RotateImageFile(const char* source, const char* target, bool counterClockwise) {
    if (!source || !target || std::strcmp(source, target) == 0) return 0;
    const std::vector<uint8_t> bytes = ReadFile(source);
    const FileFormat format = FormatOf(bytes);
    // The bytes read here only settle the format; RotateJpegFile reads the file again itself.
    if (format == FileFormat::Jpeg) return RotateJpegFile(source, counterClockwise, target);
    if (format == FileFormat::Unknown) return 0;

    gfx::KitImage picture;
    if (format == FileFormat::Bmp) {
        if (!DecodeBmp(source, picture)) return 0;
    } else {
        const gfx::KitFormat kitFormat = KitFormatOf(format);
        // Just one picture is decoded and encoded below, so further frames would be lost from the
        // result.
        if (gfx::CountKitFrames(bytes.data(), bytes.size(), kitFormat) != 1) return 0;
        if (!picture.DecodeMemory(bytes.data(), bytes.size(), kitFormat)) return 0;
    }
    gfx::KitImage rotated;
    if (!gfx::RotateKitImage(picture, counterClockwise, rotated)) return 0;
    picture.Clear();
    switch (format) {
        case FileFormat::Png:
            return gfx::EncodePngFile(rotated, target) ? 1 : 0;
        case FileFormat::Gif:
            return gfx::EncodeGifFile(rotated, target) ? 1 : 0;
        case FileFormat::Tiff:
            return gfx::EncodeTiffFile(rotated, target) ? 1 : 0;
        case FileFormat::Bmp:
            return gfx::EncodeBmpFile(rotated, target) ? 1 : 0;
        default:
            return 0;
    }
}

int RotateJpegFile(const char* source, bool counterClockwise, const char* target) {
    if (!source || !target) return 0;
    const std::vector<uint8_t> bytes = ReadFile(source);
    if (bytes.empty()) return 0;
    // The turn is of the picture as shown: after the EXIF orientation, which the new file no longer needs.
    const std::vector<JpegSegment> metadata = ReadJpegMetadata(bytes.data(), bytes.size());
    // Order matters: the stored orientation is applied first, then the requested turn. Orientation
    // 6 is shown by a clockwise turn, so a counterclockwise request cancels it and no axis is
    // mirrored, while a clockwise one makes 180 degrees and mirrors both.
    const PictureTransform turn =
        Then(TransformOfOrientation(OrientationOfSegments(metadata)), QuarterTurn(counterClockwise));
    // Refused, for example, when a mirrored axis is 1000 pixels long with 16-pixel MCUs, since
    // 1000 % 16 leaves 8.
    std::optional<std::string> turned = TransformJpegLosslessly(bytes.data(), bytes.size(), turn);
    if (!turned) {
        // A partial edge MCU would move to the start of the picture: decode, turn and encode at the source's
        // quality instead, keeping every pixel and the metadata.
        auto picture = LoadStillImageFitted(source, nullptr, -1, -1, kMediaTypeJpeg);  // shown upright
        if (!picture) return 0;
        // The decoded picture is already upright, so it gets the quarter turn alone; applying the
        // combined turn would count the orientation twice.
        auto rotated = RotateBlock90(picture.get(), counterClockwise);
        if (!rotated) return 0;
        picture.reset();
        // An estimate of 0 means the quality could not be told and selects kRotatedJpegQuality.
        const int estimated = EstimateJpegQuality(bytes.data(), bytes.size());
        CMemStream encoded(nullptr, 64 * 1024);
        if (!WriteBlockAsJpeg(rotated.get(), nullptr, estimated ? estimated : kRotatedJpegQuality, &encoded))
            return 0;
        std::vector<JpegSegment> segments =
            SegmentsForRewrittenPicture(metadata, rotated->width, rotated->height);
        // The thumbnail is still as stored, not upright, so it needs the combined turn. The
        // lossless path does this inside TransformJpegLosslessly.
        TransformExifThumbnail(segments, turn);
        const std::string whole = InsertJpegSegments(encoded.GetData(), size_t(encoded.Tell()), segments);
        if (whole.empty()) return 0;
        turned = whole;
    }
    // The target is touched only here, once the whole result is in memory, so any earlier failure
    // leaves it as it was. ReplaceFile's 0 becomes this function's 1.
    return platform::ReplaceFile(target, *turned) == 0 ? 1 : 0;
}
