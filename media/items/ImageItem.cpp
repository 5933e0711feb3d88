/*
 * Turns a still picture's path into pixels in two ways. LoadThumbnail fills the record and leaves
 * a small picture in decodedPicture, choosing a private loader by fileType; LoadImage returns a
 * block for a viewer, takes the type from the extension and leaves the record alone. JPEG has its
 * own path and is turned upright, BMP, TGA, PCX, PSD and RAW go through CreateStillReader, and the
 * rest through GDI+, which also takes a BMP whose own reader fails to open.
 */
#include "media/items/ImageItem.h"

#include <exception>
#include <utility>

#include "core/services/WinFileStream.h"
#include "media/files/Factory.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/files/jpeg/JpegMetadata.h"
#include "media/files/kit/FileImageZ.h"
#include "media/files/raw/FileRAW.h"
#include "media/image/BlockBlit.h"
#include "media/image/PictureTransform.h"
#include "media/image/PixelOps.h"
#include "media/image/kernels/Resample.h"
#include "media/items/ImageItemExif.h"
#include "media/items/MediaRecordInfo.h"

namespace {

// A PSD's embedded preview serves boxes only when the document is larger than this on both sides.
constexpr int kPsdPreviewMinSide = 128;

// Formats whose readers work on the stream LoadThumbnail has already opened, so it must stay open
// while they decode.
bool ReadsStream(MediaFileType code) {
    return code == kMediaTypeBmp || code == kMediaTypeTga || code == kMediaTypePcx;
}

int SideLimitFor(MediaFileType code) {
    return IsRawType(code) ? CImageItem::kMaxRawSide : CImageItem::kMaxOtherSide;
}

}  // namespace

CImageItem::CImageItem(const char* filePath)
    : CMediaObject(filePath), exif(std::make_unique<ImageItemExif>()) {
    mediaType = 0;
    // LoadThumbnail picks its loader by this code, so the real one has to be stored before that
    // call.
    fileType = -1;
}

// Defined here, where ImageItemExif is a complete type: the header only forward-declares it, and
// unique_ptr cannot delete an incomplete type.
CImageItem::~CImageItem() = default;

// The limit itself is refused: with 5000, a side of 4999 passes and 5000 does not. The limits in
// use also keep both sides within a WORD. A refused reader leaves width, height and depth as they
// were.
bool CImageItem::RecordReaderSize(const CMediaFile& reader, int limit) {
    if (reader.width <= 0 || reader.height <= 0 || reader.width >= limit || reader.height >= limit)
        return false;
    width = WORD(reader.width);
    height = WORD(reader.height);
    depth = reader.bitsPerPixel;
    return true;
}

// Success is judged by decodedPicture, not by the loader's return value: the JPEG and reader
// loaders return 0 even after storing a picture. A loader's 1 without a picture means a
// header-only call (boxWidth 0), where just the size was wanted.
int CImageItem::LoadThumbnail(int boxWidth, int boxHeight, BOOL encode, BOOL withIptc, int minWidth,
                              int minHeight, int /*minDuration: videos only*/) {
    auto stream = std::make_unique<CWinFileStream>(path.c_str());
    if (!stream->IsOpen()) return 0;

    int result = 0;
    try {
        if (fileType == kMediaTypeJpeg) exif->LoadExif(stream.get());
        ReadFileInfo(this, stream.get());
        // ApplyPictureTime takes the EXIF time only if it is not later than the time already in
        // the record, so ChoosePictureTime has to run first.
        ChoosePictureTime(this);
        exif->ApplyPictureTime(this);
        exif->ApplyGpsPosition(this);
        if (withIptc && fileType == kMediaTypeJpeg) {
            stream->Seek(0, kSeekFromStart);
            exif->LoadIptc(stream.get());
        }

        // An old picture left here would make a failed load look like a success below.
        decodedPicture.reset();
        stream->Seek(0, kSeekFromStart);

        if (fileType == kMediaTypeJpeg) {
            stream.reset();
            result = LoadJpegThumbnail(boxWidth, boxHeight, minWidth, minHeight);
        } else if (ReadsStream(fileType) || fileType == kMediaTypePsd || IsRawType(fileType)) {
            if (!ReadsStream(fileType)) stream.reset();  // these readers open the path themselves
            bool tryGdiplus = false;
            result = LoadReaderThumbnail(stream.get(), boxWidth, boxHeight, minWidth, minHeight, &tryGdiplus);
            if (tryGdiplus) {
                stream.reset();
                result = LoadThumbnailGdiplus(boxWidth, boxHeight, minWidth, minHeight);
            }
        } else {
            stream.reset();
            result = LoadThumbnailGdiplus(boxWidth, boxHeight, minWidth, minHeight);
        }
    } catch (const std::exception&) {
        // A reader that throws (out of memory on a hostile header) leaves the item without a picture.
        decodedPicture.reset();
        result = 0;
    }
    // The EXIF and IPTC data serve only this reading.
    exif->Release();

    if (decodedPicture) {
        if (encode && !EncodeThumbnails()) {
            decodedPicture.reset();
            return 0;
        }
        return 1;
    }
    return result;
}

// The minimum and the box refer to the upright picture, while the reader works on the stored one.
// A 4000 x 3000 file whose orientation transposes is recorded as 3000 x 4000, and a 160 x 120 box
// is passed to the decode as 120 x 160.
int CImageItem::LoadJpegThumbnail(int boxWidth, int boxHeight, int minWidth, int minHeight) {
    CFileJPEG jpeg;
    if (!jpeg.Open(path.c_str(), kMediaFileRead, nullptr)) return 0;
    if (!RecordReaderSize(jpeg, kMaxJpegSide)) return 0;
    // The record and the thumbnail are of the picture as shown, upright for its EXIF orientation.
    const int orientation = ReadJpegFileOrientation(path.c_str());
    const bool sideways = TransformOfOrientation(orientation).transpose;
    if (sideways) std::swap(width, height);
    if (boxWidth == 0) return 1;  // header only
    if (width >= minWidth && height >= minHeight) {
        decodedPicture = OrientBlock(ReadMediaFileToBlock(&jpeg, sideways ? boxHeight : boxWidth,
                                                          sideways ? boxWidth : boxHeight, 32, true, nullptr),
                                     orientation, nullptr);
    }
    return 0;
}

// For PSD and RAW the stream is null and the reader opens the path. Otherwise the reader borrows
// the stream and is destroyed on return, before the caller closes it. The flag is raised just for
// a BMP that does not open, not for one refused for its size.
int CImageItem::LoadReaderThumbnail(CByteStream* stream, int boxWidth, int boxHeight, int minWidth,
                                    int minHeight, bool* tryGdiplus) {
    auto reader = CreateStillReader(fileType);
    if (!reader || !reader->Open(path.c_str(), kMediaFileRead, stream)) {
        *tryGdiplus = fileType == kMediaTypeBmp;
        return 0;
    }
    if (!RecordReaderSize(*reader, SideLimitFor(fileType))) return 0;
    if (boxWidth == 0) return 1;  // header only
    if (reader->width < minWidth || reader->height < minHeight) return 0;

    std::unique_ptr<CImgBlock> picture;
    const bool psdPreview = fileType == kMediaTypePsd && reader->width > kPsdPreviewMinSide &&
                            reader->height > kPsdPreviewMinSide;
    if (psdPreview || IsRawType(fileType)) picture = reader->ReadPreview(boxWidth, boxHeight, 32, nullptr);
    // Reached by formats without a preview and when the preview read gives nothing.
    if (!picture) picture = ReadMediaFileFitted(reader.get(), boxWidth, boxHeight, 32);
    decodedPicture = std::move(picture);
    return 0;
}

// The pixels must be present even for a header-only call. The minimum and the side limit are
// tested before anything is recorded, so, unlike in the other loaders, a picture below the minimum
// leaves the old size in place.
int CImageItem::LoadThumbnailGdiplus(int boxWidth, int boxHeight, int minWidth, int minHeight) {
    std::unique_ptr<CFileImageZ> decoded;
    try {
        decoded = std::make_unique<CFileImageZ>(path.c_str(), 32);
    } catch (const std::exception&) {
        return 0;
    }
    const int fullWidth = decoded->width, fullHeight = decoded->height;
    if (fullWidth <= 0 || fullHeight <= 0 || !decoded->pixels) return 0;
    if (fullWidth < minWidth || fullHeight < minHeight) return 0;
    if (fullWidth >= kMaxOtherSide || fullHeight >= kMaxOtherSide) return 0;
    width = WORD(fullWidth);
    height = WORD(fullHeight);
    depth = decoded->sourceBitsPerPixel;
    if (boxWidth == 0) return 1;  // header only

    RECT fitted;
    // The box height goes before the width in this call.
    ShrinkToBox(boxHeight, boxWidth, fullWidth, fullHeight, &fitted);
    auto picture = std::make_unique<CDIB>(32, fitted.right - fitted.left, fitted.bottom - fitted.top, true);
    if (!picture->pixels || !StretchBltBlock(picture.get(), nullptr, decoded.get(), nullptr)) {
        // The size was read but no picture could be made: not a thumbnail.
        return 0;
    }
    if (picture->hasAlpha) FlattenAlpha(picture.get(), kAlphaBackground);
    decodedPicture = std::move(picture);
    return 1;
}

std::unique_ptr<CImgBlock> CImageItem::LoadImage(int boxWidth, int boxHeight, int bitsPerPixel,
                                                 CDDrawDisplay* display) {
    const MediaFileType code = MediaTypeFromExtension(path.c_str());
    if (code < 0) return nullptr;
    try {
        if (code == kMediaTypeJpeg) {
            CFileJPEG jpeg;
            if (!jpeg.Open(path.c_str(), kMediaFileRead, nullptr)) return nullptr;
            const int orientation = ReadJpegFileOrientation(path.c_str());
            const bool sideways = TransformOfOrientation(orientation).transpose;
            int decodeWidth = sideways ? boxHeight : boxWidth, decodeHeight = sideways ? boxWidth : boxHeight;
            ChooseDecodeScale(jpeg.width, jpeg.height, &decodeWidth, &decodeHeight);
            // A sideways picture is decoded into a block made without the display, because its
            // sides still have to be swapped; OrientBlock gets the display for the final one.
            auto block =
                CreateBlock(sideways ? nullptr : display, bitsPerPixel, decodeWidth, decodeHeight, true);
            if (!block || !jpeg.Read(block.get())) return nullptr;
            return OrientBlock(std::move(block), orientation, display);  // shown upright
        }
        const bool ownReader = code == kMediaTypeBmp || code == kMediaTypeTga || code == kMediaTypePcx ||
                               code == kMediaTypePsd || IsRawType(code);
        if (!ownReader) {
            int w = boxWidth, h = boxHeight, bpp = bitsPerPixel;
            return LoadGdiplusImageFitted(path.c_str(), &w, &h, &bpp, display, kAlphaBackground);
        }
        auto reader = CreateStillReader(code);
        if (!reader) return nullptr;

        if (code == kMediaTypePsd || IsRawType(code)) {
            // The embedded preview, when it serves the box.
            CMediaFile* previewReader = reader.get();
            // A failed open is not final here: the fresh reader below tries again and decides.
            if (previewReader->Open(path.c_str(), kMediaFileRead, nullptr)) {
                bool usePreview = false;
                if (code == kMediaTypePsd) {
                    // The PSD preview serves small boxes: a 100 x 100 box on a 2000 x 1500
                    // document qualifies, a 200 x 100 box does not.
                    usePreview = boxWidth <= kPsdPreviewMinSide && boxHeight <= kPsdPreviewMinSide &&
                                 boxWidth != reader->width && boxHeight != reader->height &&
                                 reader->width > kPsdPreviewMinSide && reader->height > kPsdPreviewMinSide;
                } else if (auto* raw = dynamic_cast<CFileRAW*>(previewReader)) {
                    // Reaching the box on one side is enough: a 160 x 120 thumbnail serves a 200 x
                    // 100 box, since 120 >= 100.
                    usePreview = raw->thumbnailWidth >= boxWidth || raw->thumbnailHeight >= boxHeight;
                    usePreview = usePreview && (raw->thumbnailWidth > 0 && raw->thumbnailHeight > 0);
                }
                if (usePreview) {
                    if (auto preview = reader->ReadPreview(boxWidth, boxHeight, bitsPerPixel, display))
                        return preview;
                }
            }
            reader = CreateStillReader(code);  // a fresh reader for the full decode
        }

        if (!reader->Open(path.c_str(), kMediaFileRead, nullptr)) {
            if (code != kMediaTypeBmp) return nullptr;
            int w = boxWidth, h = boxHeight, bpp = bitsPerPixel;
            return LoadGdiplusImageFitted(path.c_str(), &w, &h, &bpp, display, kAlphaBackground);
        }
        std::unique_ptr<CImgBlock> result;
        // Equal sizes need no resampling, so the reader decodes straight into the block that is
        // returned. Otherwise the full picture first goes into a temporary block made without the
        // display.
        if (reader->width == boxWidth && reader->height == boxHeight) {
            result = CreateBlock(display, bitsPerPixel, boxWidth, boxHeight, true);
            if (!result || !reader->Read(result.get())) return nullptr;
        } else {
            auto full = CreateBlock(nullptr, bitsPerPixel, reader->width, reader->height, true);
            if (!full || !reader->Read(full.get())) return nullptr;
            RECT fitted;
            ShrinkToBox(boxHeight, boxWidth, reader->width, reader->height, &fitted);
            result = CreateBlock(display, bitsPerPixel, fitted.right - fitted.left,
                                 fitted.bottom - fitted.top, true);
            if (!result || !ResampleRgbBlock(result.get(), full.get())) return nullptr;
            // Carried over so that the flattening below is decided by what the reader found in the
            // full picture.
            result->hasAlpha = full->hasAlpha;
        }
        if (result->hasAlpha) FlattenAlpha(result.get(), kAlphaBackground);
        return result;
    } catch (const std::exception&) {
        return nullptr;
    }
}
