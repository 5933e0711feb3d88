// TIFF through libtiff: the first directory, decoded by libtiff's RGBA reader into 8-bit B, G, R with
// transparency kept when the file has an alpha sample.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>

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

int SourceDepth(TIFF* tiff, bool* hasAlpha) {
    uint16_t bits = 1, samples = 1, extraCount = 0;
    uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    *hasAlpha = false;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0 && extra) {
        *hasAlpha = extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA;
    }
    return std::clamp(bits * samples, 1, 64);
}

}  // namespace

bool DecodeTiffKit(const uint8_t* data, size_t size, KitImage& image) {
    MemoryFile file{data, static_cast<toff_t>(size), 0};
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options) return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Silent, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Silent, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kKitMaxPixels * 4));
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpenExt("memory", "rm", &file, ReadProc, WriteProc,
                                                             SeekProc, CloseProc, SizeProc, MapProc,
                                                             UnmapProc, options.get()));
    if (!tiff) return false;
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF ||
        static_cast<uint64_t>(width) * height > kKitMaxPixels) {
        return false;
    }
    char message[1024];
    if (!TIFFRGBAImageOK(tiff.get(), message)) return false;

    bool hasAlpha = false;
    const int sourceDepth = SourceDepth(tiff.get(), &hasAlpha);
    std::unique_ptr<uint32_t[]> rgba(new (std::nothrow) uint32_t[static_cast<size_t>(width) * height]);
    if (!rgba) return false;
    // Bottom-left origin: the raster's first row is the picture's bottom row, as the kit stores it.
    if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, rgba.get(), ORIENTATION_BOTLEFT, 0))
        return false;

    if (!image.Create(static_cast<int>(width), static_cast<int>(height), 24)) return false;
    image.SetSource(KitFormat::Tiff, sourceDepth, hasAlpha);
    if (hasAlpha && !image.AddAlpha()) return false;
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* source = rgba.get() + static_cast<size_t>(y) * width;
        uint8_t* pixels = image.BottomUpRow(static_cast<int>(y));
        uint8_t* alpha = hasAlpha ? image.BottomUpAlphaRow(static_cast<int>(y)) : nullptr;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t value = source[x];
            pixels[x * 3] = static_cast<uint8_t>(TIFFGetB(value));
            pixels[x * 3 + 1] = static_cast<uint8_t>(TIFFGetG(value));
            pixels[x * 3 + 2] = static_cast<uint8_t>(TIFFGetR(value));
            if (alpha) alpha[x] = static_cast<uint8_t>(TIFFGetA(value));
        }
    }
    return true;
}

}  // namespace gfx
