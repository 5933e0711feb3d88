// TIFF through libtiff: 8-bit RGB samples, LZW-compressed.
#include <tiffio.h>

#include <unistd.h>

#include <cstdarg>
#include <memory>
#include <vector>

#include "platform/gfx/imaging/KitEncode.h"
#include "platform/gfx/imaging/KitFileOut.h"

namespace gfx {
namespace {

// Writes a picture to a path as a TIFF and reports success as a bool. EncodeTiffFile checks its
// input, prepares libtiff options that keep messages quiet, and opens the TIFF on the descriptor
// that WriteKitFileDescriptor hands to its callback. WriteTiff then sets the tags, writes the rows
// from top to bottom and finishes with the directory; the tags come first because libtiff needs
// the layout before it can encode a row.
constexpr uint32_t kRowsPerStrip = 64;

// A nonzero result tells libtiff the message is dealt with, so its global handlers, which print to
// stderr by default, are not called.
int Silent(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}
struct OptionsFree {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// The picture as the file's one directory; false when libtiff refuses a field or a write fails.
bool WriteTiff(const KitImage& image, TIFF* tiff) {
    const uint16_t samples = image.HasAlpha() ? 4 : 3;
    bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(image.Width())) &&
              TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(image.Height())) &&
              TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8)) &&
              TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples) &&
              TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB)) &&
              TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG)) &&
              TIFFSetField(tiff, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW)) &&
              TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kRowsPerStrip);
    if (ok && image.HasAlpha()) {
        // Unassociated alpha means the colour samples are stored as they are, not multiplied by
        // alpha.
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        ok = TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
    }
    std::vector<uint8_t> row(size_t(image.Width()) * samples);
    for (int y = 0; ok && y < image.Height(); ++y) {
        // Image rows count from the bottom and TIFF rows from the top: with height 3, file row 0
        // takes image row 2.
        const int source = image.Height() - 1 - y;
        const uint8_t* alpha = image.HasAlpha() ? image.BottomUpAlphaRow(source) : nullptr;
        for (int x = 0; x < image.Width(); ++x) {
            KitColor colour;
            if (!image.PixelColor(x, source, &colour)) return false;
            uint8_t* sample = row.data() + size_t(x) * samples;
            sample[0] = colour.red;
            sample[1] = colour.green;
            sample[2] = colour.blue;
            if (alpha) sample[3] = alpha[x];
        }
        // libtiff returns -1 on failure, which would count as true without the comparison with 1.
        ok = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) == 1;
    }
    return ok && TIFFWriteDirectory(tiff);
}

}  // namespace

bool EncodeTiffFile(const KitImage& image, const char* path) {
    if (!image.IsValid() || !path) return false;
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options) return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Silent, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Silent, nullptr);
    return WriteKitFileDescriptor(path, [&](int descriptor) {
        TIFF* tiff = TIFFFdOpenExt(descriptor, path, "w", options.get());
        if (!tiff) {
            // After a failed open the descriptor still belongs to this callback; after a
            // successful one TIFFClose closes it.
            close(descriptor);
            return false;
        }
        const bool ok = WriteTiff(image, tiff);
        TIFFClose(tiff);
        return ok;
    });
}

}  // namespace gfx
