// TIFF through libtiff: the first directory, decoded by libtiff's RGBA reader into 8-bit B, G, R with
// transparency kept when the file has an alpha sample.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/gfx/imaging/KitEncode.h"
#include "platform/gfx/imaging/KitImage.h"

namespace gfx {
namespace {

struct MemoryFile {
    const uint8_t* data;
    toff_t size;
    toff_t offset;
};

tmsize_t ReadProc(thandle_t handle, void* out, tmsize_t length) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (length <= 0 || file->offset >= file->size) return 0;
    const toff_t count = std::min(static_cast<toff_t>(length), file->size - file->offset);
    std::memcpy(out, file->data + file->offset, count);
    file->offset += count;
    return static_cast<tmsize_t>(count);
}
tmsize_t WriteProc(thandle_t, void*, tmsize_t) {
    return -1;
}
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR) base = file->offset;
    if (whence == SEEK_END) base = file->size;
    file->offset = base + offset;  // a position past the end reads nothing
    return file->offset;
}
int CloseProc(thandle_t) {
    return 0;
}
toff_t SizeProc(thandle_t handle) {
    return static_cast<MemoryFile*>(handle)->size;
}
int MapProc(thandle_t, tdata_t*, toff_t*) {
    return 0;
}
void UnmapProc(thandle_t, tdata_t, toff_t) {}

// A damaged file is reported by the result alone.
int Silent(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct OptionsFree {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// The kind of the first extra sample: EXTRASAMPLE_ASSOCALPHA, EXTRASAMPLE_UNASSALPHA, or 0 for no alpha.
uint16_t AlphaKind(TIFF* tiff) {
    uint16_t count = 0;
    uint16_t* extra = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &extra) || count == 0 || !extra) return 0;
    return extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA ? extra[0] : 0;
}

int SourceDepth(TIFF* tiff) {
    uint16_t bits = 1, samples = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    return std::clamp(bits * samples, 1, 64);
}

// How many bytes of samples one byte of the file can become at most, by compression, in rows of `rowBytes`:
// a picture stating more than its file could hold is refused before its buffers are made.
uint64_t MaxExpansion(TIFF* tiff, uint64_t rowBytes) {
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    switch (compression) {
        case COMPRESSION_NONE:
            return 1;
        case COMPRESSION_PACKBITS:
            return 64;  // two bytes for a run of 128
        case COMPRESSION_CCITTRLE:
        case COMPRESSION_CCITTRLEW:
        case COMPRESSION_CCITTFAX3:
        case COMPRESSION_CCITTFAX4:
            return 8 * rowBytes;  // every line takes a bit at least, however blank
        case COMPRESSION_JBIG:
            return 1u << 16;  // a blank line of bits in a few bits
        default:
            return 4096;  // LZW, deflate, JPEG and the rest stay well below this
    }
}

bool FitsInFile(TIFF* tiff, uint32_t width, uint32_t height, size_t fileSize) {
    uint16_t bits = 1, samples = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * samples * bits + 7) / 8;
    // The samples come from the strips (or tiles) the file has: a missing one holds nothing.
    uint64_t data = 0;
    for (uint32_t strile = 0; strile < TIFFNumberOfStrips(tiff) && data < fileSize; ++strile)
        data += TIFFGetStrileByteCount(tiff, strile);
    return rowBytes * height <= std::min<uint64_t>(data, fileSize) * MaxExpansion(tiff, rowBytes);
}

// 16-bit to 8-bit, rounded.
uint8_t To8(uint32_t value16) {
    return static_cast<uint8_t>((value16 + 128) / 257);
}

// A colour sample stored multiplied by its alpha, back to its own value (both 8-bit).
uint8_t Unpremultiply(uint8_t value, uint8_t alpha) {
    if (alpha == 0) return value ? 255 : 0;
    const uint32_t value16 = std::min<uint32_t>(65535, (65535u * value + alpha / 2u) / alpha);
    return To8(value16);
}

// CMYK separations of 8 or 16 bits in one plane, optionally with an alpha sample after the four inks: read
// row by row, since the RGBA reader drops the alpha and refuses 16 bits.
bool IsPlainCmyk(TIFF* tiff) {
    uint16_t photometric = 0, inkSet = INKSET_CMYK, samples = 1, bits = 1, planar = PLANARCONFIG_CONTIG;
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) || photometric != PHOTOMETRIC_SEPARATED)
        return false;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inkSet);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    return inkSet == INKSET_CMYK && samples >= 4 && (bits == 8 || bits == 16) &&
           planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(tiff);
}

bool DecodeCmyk(TIFF* tiff, uint32_t width, uint32_t height, bool hasAlpha, KitImage& image) {
    uint16_t samples = 4, bits = 8;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    const bool withAlpha = hasAlpha && samples >= 5;
    const uint64_t rowSamples = static_cast<uint64_t>(width) * samples;
    const tmsize_t scanline = TIFFScanlineSize(tiff);
    if (scanline <= 0 || static_cast<uint64_t>(scanline) < rowSamples * (bits / 8)) return false;
    std::vector<uint8_t> row(static_cast<size_t>(scanline));
    const auto sample16 = [&](uint32_t index) -> uint32_t {
        if (bits == 8) return row[index] * 257u;
        uint16_t value;
        std::memcpy(&value, row.data() + index * 2, 2);  // libtiff gives samples in host order
        return value;
    };
    // Each ink takes its share of the light the black ink leaves: (1 - ink) x (1 - black).
    const auto light = [](uint32_t ink, uint32_t black) {
        return To8(((65535 - ink) * (65535 - black) + 32767) / 65535);
    };
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tiff, row.data(), y, 0) < 0) return false;
        const int bottomUp = static_cast<int>(height - 1 - y);
        uint8_t* pixels = image.BottomUpRow(bottomUp);
        uint8_t* alpha = withAlpha ? image.BottomUpAlphaRow(bottomUp) : nullptr;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t first = x * samples;
            const uint32_t black = sample16(first + 3);
            pixels[x * 3] = light(sample16(first + 2), black);
            pixels[x * 3 + 1] = light(sample16(first + 1), black);
            pixels[x * 3 + 2] = light(sample16(first), black);
            if (alpha) alpha[x] = To8(sample16(first + 4));
        }
    }
    return true;
}

// Everything else through libtiff's RGBA reader. That reader multiplies unassociated alpha into the colours;
// the kit keeps colours apart from their alpha, so the file's alpha is declared associated (in memory only)
// to get the colours as stored, and associated alpha is divided out.
bool DecodeRgba(TIFF* tiff, uint32_t width, uint32_t height, uint16_t alphaKind, KitImage& image) {
    if (alphaKind == EXTRASAMPLE_UNASSALPHA) {
        uint16_t count = 0;
        uint16_t* extra = nullptr;
        TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &extra);
        std::vector<uint16_t> declared(extra, extra + count);
        declared[0] = EXTRASAMPLE_ASSOCALPHA;
        if (!TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, count, declared.data())) return false;
    }
    char message[1024];
    if (!TIFFRGBAImageOK(tiff, message)) return false;
    std::unique_ptr<uint32_t[]> rgba(new (std::nothrow) uint32_t[static_cast<size_t>(width) * height]);
    if (!rgba) return false;
    // Bottom-left origin: the raster's first row is the picture's bottom row, as the kit stores it.
    if (!TIFFReadRGBAImageOriented(tiff, width, height, rgba.get(), ORIENTATION_BOTLEFT, 0)) return false;

    const bool premultiplied = alphaKind == EXTRASAMPLE_ASSOCALPHA;
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* source = rgba.get() + static_cast<size_t>(y) * width;
        uint8_t* pixels = image.BottomUpRow(static_cast<int>(y));
        uint8_t* alpha = alphaKind ? image.BottomUpAlphaRow(static_cast<int>(y)) : nullptr;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t value = source[x];
            uint8_t blue = static_cast<uint8_t>(TIFFGetB(value));
            uint8_t green = static_cast<uint8_t>(TIFFGetG(value));
            uint8_t red = static_cast<uint8_t>(TIFFGetR(value));
            const uint8_t opacity = static_cast<uint8_t>(TIFFGetA(value));
            if (premultiplied) {
                blue = Unpremultiply(blue, opacity);
                green = Unpremultiply(green, opacity);
                red = Unpremultiply(red, opacity);
            }
            pixels[x * 3] = blue;
            pixels[x * 3 + 1] = green;
            pixels[x * 3 + 2] = red;
            if (alpha) alpha[x] = opacity;
        }
    }
    return true;
}

}  // namespace

namespace {

// The file opened for reading from memory, quietly; null when libtiff refuses it.
std::unique_ptr<TIFF, TiffCloser> OpenMemoryTiff(MemoryFile& file) {
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Silent, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Silent, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kKitMaxPixels * 4));
    return std::unique_ptr<TIFF, TiffCloser>(TIFFClientOpenExt("memory", "rm", &file, ReadProc, WriteProc,
                                                               SeekProc, CloseProc, SizeProc, MapProc,
                                                               UnmapProc, options.get()));
}

}  // namespace

int CountTiffFramesKit(const uint8_t* data, size_t size) {
    if (!data || size == 0) return 0;
    MemoryFile file{data, static_cast<toff_t>(size), 0};
    auto tiff = OpenMemoryTiff(file);
    if (!tiff) return 0;
    return static_cast<int>(TIFFNumberOfDirectories(tiff.get()));
}

bool DecodeTiffKit(const uint8_t* data, size_t size, KitImage& image) {
    MemoryFile file{data, static_cast<toff_t>(size), 0};
    auto tiff = OpenMemoryTiff(file);
    if (!tiff) return false;
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF ||
        static_cast<uint64_t>(width) * height > kKitMaxPixels ||
        !FitsInFile(tiff.get(), width, height, size)) {
        return false;
    }
    const uint16_t alphaKind = AlphaKind(tiff.get());
    const bool cmyk = IsPlainCmyk(tiff.get());
    if (!cmyk) {
        char message[1024];
        if (!TIFFRGBAImageOK(tiff.get(), message)) return false;
    }
    if (!image.Create(static_cast<int>(width), static_cast<int>(height), 24)) return false;
    image.SetSource(KitFormat::Tiff, SourceDepth(tiff.get()), alphaKind != 0);
    if (alphaKind && !image.AddAlpha()) return false;
    return cmyk ? DecodeCmyk(tiff.get(), width, height, alphaKind != 0, image)
                : DecodeRgba(tiff.get(), width, height, alphaKind, image);
}

}  // namespace gfx
