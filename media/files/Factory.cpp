/*
 * Turns a file path and type code into a decoded picture shrunk to a box. LoadStillImageFitted
 * settles the type, then hands the path to the imaging layer, the RAW loader, the scaled JPEG
 * loader or a CMediaFile reader. The header-based readers follow a fixed order: Open sets the
 * size, a block of exactly that size is allocated, Read fills it, and only then is it shrunk and
 * its alpha flattened. Nothing is shared between calls. A reader borrows the stream passed to it,
 * so the stream has to outlive the reader.
 */
#include "media/files/Factory.h"

#include <exception>

#include "core/services/FileStream.h"
#include "media/files/FilePSD.h"
#include "media/files/bmp/FileBMP.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/files/jpeg/JpegMetadata.h"
#include "media/files/kit/FileImageZ.h"
#include "media/files/pcx/FilePCX.h"
#include "media/files/raw/FileRAW.h"
#include "media/files/tga/FileTGA.h"
#include "media/image/BlockBlit.h"
#include "media/image/ImgBlock.h"
#include "media/image/PictureTransform.h"
#include "media/image/PixelOps.h"
#include "media/image/kernels/Resample.h"

namespace {

// Greys put behind transparent pixels by FlattenAlpha. ReadMediaFileFitted uses this one, while
// stills decoded by the imaging layer get the darker one below.
constexpr uint32_t kFittedAlphaBackground = 0xE6E6E6;
constexpr uint32_t kStillGdiplusBackground = 0x5C5C5C;

// The right edge is exclusive: left 0 and right 200 give 200, with no one added.
int RectWidthOf(const RECT& r) {
    return r.right - r.left;
}
int RectHeightOf(const RECT& r) {
    return r.bottom - r.top;
}

// Blocks made without a display are CDIBs; anything else is not what the caller asked for.
std::unique_ptr<CDIB> AsDib(std::unique_ptr<CImgBlock> block) {
    // Ownership moves only after the cast succeeds. On a mismatch the parameter still owns the
    // block and frees it on return, and a null block simply comes out as null.
    if (auto* dib = dynamic_cast<CDIB*>(block.get())) {
        block.release();
        return std::unique_ptr<CDIB>(dib);
    }
    return nullptr;
}

// A nearest-neighbour copy of the picture shrunk into the box (the level-0 kernel whatever the CPU).
std::unique_ptr<CDIB> ShrinkNearest(CImgBlock* picture, int boxWidth, int boxHeight, int bitsPerPixel) {
    RECT fitted;
    // ShrinkToBox takes the box height before the box width, the reverse of this function's own
    // parameters; swapping them would fit a landscape picture into a portrait box.
    ShrinkToBox(boxHeight, boxWidth, picture->width, picture->height, &fitted);
    auto target = std::make_unique<CDIB>(bitsPerPixel, RectWidthOf(fitted), RectHeightOf(fitted), false);
    if (!target->pixels || !g_resampleRgbBlock[0](target.get(), picture)) return nullptr;
    // The flag is carried over by hand because ReadMediaFileFitted tests it on the shrunk copy to
    // decide whether to flatten.
    target->hasAlpha = picture->hasAlpha;
    return target;
}

// A box side below 1 means full size, and a box equal to the picture needs no work. For an 800 by
// 600 picture, a box of 0 by 600 or 800 by 600 gives false, and 400 by 600 gives true.
bool WantsFitting(int width, int height, int pictureWidth, int pictureHeight) {
    return width >= 1 && height >= 1 && (width != pictureWidth || height != pictureHeight);
}

}  // namespace

std::unique_ptr<CMediaFile> CreateStillReader(MediaFileType code) {
    switch (code) {
        case kMediaTypeBmp:
            return std::make_unique<CFileBMP>();
        case kMediaTypeJpeg:
            return std::make_unique<CFileJPEG>();
        case kMediaTypePsd:
            return std::make_unique<CFilePSD>();
        case kMediaTypeTga:
            return std::make_unique<CFileTGA>();
        case kMediaTypePcx:
            return std::make_unique<CFilePCX>();
        default:
            break;
    }
    if (IsRawType(code)) return std::make_unique<CFileRAW>();
    return nullptr;
}

// A code of zero or more is returned as given, without looking at the path. The bare-dot test
// covers names such as "photo.", where FindPathExtension returns a pointer to the dot alone.
MediaFileType ResolveMediaObjectType(MediaFileType code, const char* path) {
    if (code >= 0) return code;
    const char* extension = FindPathExtension(path);
    if (!extension || extension[1] == '\0') return kMediaTypeUnknown;
    const MediaFileType still = MediaTypeFromExtension(path);
    return still >= 0 ? still : VideoTypeFromExtension(path);
}

// The reader must already be open, since its width and height size the full picture that Read
// fills.
std::unique_ptr<CDIB> ReadMediaFileFitted(CMediaFile* file, int width, int height, int bitsPerPixel) {
    if (!file || file->width < 1 || file->height < 1) return nullptr;
    auto full = std::make_unique<CDIB>(bitsPerPixel, file->width, file->height, false);
    if (!full->pixels || !file->Read(full.get())) return nullptr;
    std::unique_ptr<CDIB> result = std::move(full);
    if (WantsFitting(width, height, file->width, file->height)) {
        RECT fitted;
        ShrinkToBox(height, width, result->width, result->height, &fitted);
        // A picture already smaller than the box passes WantsFitting but keeps its size here: 100
        // by 50 in a 200 by 200 box is left as decoded, sparing a second allocation and copy.
        if (RectWidthOf(fitted) != result->width || RectHeightOf(fitted) != result->height) {
            result = ShrinkNearest(result.get(), width, height, bitsPerPixel);
            if (!result) return nullptr;
        }
    }
    // Flattening comes after shrinking, so it touches only the pixels that are kept.
    if (result->hasAlpha) FlattenAlpha(result.get(), kFittedAlphaBackground);
    return result;
}

// The three pointers are both input and output. On input they give the box and the wanted depth;
// on success they receive the decoded picture's size and source depth, not those of the returned
// block, which may be smaller. On failure they keep the caller's values.
std::unique_ptr<CImgBlock> LoadGdiplusImageFitted(const char* path, int* width, int* height,
                                                  int* bitsPerPixel, CDDrawDisplay* display,
                                                  uint32_t background) {
    if (!path || !width || !height || !bitsPerPixel) return nullptr;
    std::unique_ptr<CFileImageZ> decoded;
    try {
        // Construction does the decoding and may throw; the catch turns that into the null result
        // callers expect.
        decoded = std::make_unique<CFileImageZ>(path, *bitsPerPixel);
    } catch (const std::exception&) {
        return nullptr;
    }
    if (decoded->width <= 0 || decoded->height <= 0 || !decoded->pixels) return nullptr;

    std::unique_ptr<CImgBlock> result;
    // Only the width selects full size, and the height is then ignored. The block takes the
    // decoded depth, not the requested one, because CopyBlockPixels is used here instead of a
    // stretch.
    if (*width < 0) {
        result = CreateBlock(display, decoded->bitsPerPixel, decoded->width, decoded->height, false);
        if (!result || !CopyBlockPixels(result.get(), decoded.get())) return nullptr;
        result->hasAlpha = decoded->hasAlpha;
        *width = decoded->width;
        *height = decoded->height;
        *bitsPerPixel = decoded->sourceBitsPerPixel;
        return result;  // the caller flattens on this path if it needs to
    }
    RECT fitted;
    ShrinkToBox(*height, *width, decoded->width, decoded->height, &fitted);
    result = CreateBlock(display, *bitsPerPixel, RectWidthOf(fitted), RectHeightOf(fitted), false);
    if (!result || !StretchBltBlock(result.get(), nullptr, decoded.get(), nullptr)) return nullptr;
    result->hasAlpha = decoded->hasAlpha;
    *width = decoded->width;
    *height = decoded->height;
    *bitsPerPixel = decoded->sourceBitsPerPixel;
    if (result->hasAlpha) FlattenAlpha(result.get(), background);
    return result;
}

std::unique_ptr<CDIB> LoadRawImageFitted(const char* path, int width, int height, int bitsPerPixel,
                                         const CancelFlag* cancelFlag) {
    if (!path) return nullptr;
    CFileRAW reader;
    if (!reader.Open(path, kMediaFileRead, nullptr)) return nullptr;
    const bool fitting = WantsFitting(width, height, reader.width, reader.height);

    std::unique_ptr<CImgBlock> picture;
    if (fitting && (width <= reader.thumbnailWidth || height <= reader.thumbnailHeight)) {
        // A box of 0 by 0 asks for the preview at its own size, so the picture is resampled just
        // once, by ShrinkNearest at the end.
        picture = reader.ReadPreview(0, 0, bitsPerPixel, nullptr);
        if (!picture) return nullptr;
    } else {
        auto full = std::make_unique<CDIB>(bitsPerPixel, reader.width, reader.height, false);
        if (!full->pixels || !DecodeRawFull(full.get(), reader, cancelFlag)) return nullptr;
        // A cancel raised during decoding discards the picture even though the decoder reported
        // success.
        if (cancelFlag && cancelFlag->load()) return nullptr;
        if (!fitting) return full;
        picture = std::move(full);
    }
    return ShrinkNearest(picture.get(), width, height, bitsPerPixel);
}

// Depth is fixed at 32 bits and no display is passed. A type that is neither RAW nor PSD returns
// null before the file is opened.
std::unique_ptr<CImgBlock> LoadEmbeddedPreview(const char* path, int width, int height, MediaFileType code) {
    if (!path) return nullptr;
    if (code < 0) code = MediaTypeFromExtension(path);
    std::unique_ptr<CMediaFile> reader;
    if (IsRawType(code)) {
        reader = std::make_unique<CFileRAW>();
    } else if (code == kMediaTypePsd) {
        reader = std::make_unique<CFilePSD>();
    } else {
        return nullptr;
    }
    if (!reader->Open(path, kMediaFileRead, nullptr)) return nullptr;
    return reader->ReadPreview(width, height, 32, nullptr);
}

std::unique_ptr<CDIB> LoadStillImageFitted(const char* path, const CancelFlag* cancelFlag, int width,
                                           int height, MediaFileType code) {
    if (!path) return nullptr;
    if (code < 0) code = MediaTypeFromExtension(path);
    if (code < 0) return nullptr;

    // Works on copies because LoadGdiplusImageFitted overwrites its size and depth arguments. The
    // null display makes the block a CDIB, which AsDib relies on.
    auto viaGdiplus = [&]() -> std::unique_ptr<CDIB> {
        int w = width, h = height, bits = 32;
        return AsDib(LoadGdiplusImageFitted(path, &w, &h, &bits, nullptr, kStillGdiplusBackground));
    };
    if (IsGdiplusType(code)) return viaGdiplus();
    if (IsRawType(code)) return LoadRawImageFitted(path, width, height, 32, cancelFlag);

    auto stream = std::make_unique<CFileStream>(path, kFileOpenRead);
    if (!stream->IsOpen()) return nullptr;
    if (code == kMediaTypeJpeg) {
        // Shown upright: fitted into the box as it will stand, then turned as its EXIF orientation says.
        const int orientation = ReadJpegFileOrientation(path);
        // The box describes the upright picture while the loader works on the stored one, so a
        // quarter turn swaps the sides. For a 300 by 200 box, a sideways JPEG is loaded into 200
        // by 300 and OrientDib then turns it to fit.
        const bool sideways = TransformOfOrientation(orientation).transpose;
        auto stored = AsDib(LoadJpegScaled(sideways ? height : width, sideways ? width : height, 32, true,
                                           stream.get(), nullptr));
        return OrientDib(std::move(stored), orientation);
    }
    if (code != kMediaTypeBmp && code != kMediaTypePsd && code != kMediaTypeTga && code != kMediaTypePcx)
        return nullptr;                         // PGM and the rest have no reader of ours
    if (code == kMediaTypePsd) stream.reset();  // the PSD reader opens the file itself

    // The codes let through above all have a case in CreateStillReader, so the result is used
    // without a null test; a type added to one list must be added to the other. The reader is
    // declared after the stream, so early returns also destroy it first.
    std::unique_ptr<CMediaFile> reader = CreateStillReader(code);
    if (!reader->Open(path, kMediaFileRead, stream.get())) {
        // A BMP that CFileBMP refuses gets a second try through the imaging layer. The reader goes
        // before the stream it borrows, and both are released before the path is opened again.
        if (code != kMediaTypeBmp) return nullptr;
        reader.reset();
        stream.reset();
        return viaGdiplus();
    }
    auto picture = ReadMediaFileFitted(reader.get(), width, height, 32);
    reader.reset();  // before the stream it reads
    return picture;
}
