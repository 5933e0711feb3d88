// PNG through libpng.
#include <png.h>

#include <csetjmp>
#include <vector>

#include "platform/gfx/imaging/KitEncode.h"
#include "platform/gfx/imaging/KitFileOut.h"

namespace gfx {
namespace {

[[noreturn]] void ThrowWriteError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void IgnoreWriteWarning(png_structp, png_const_charp) {}

// A palette picture can carry its transparency in tRNS when every index has one alpha value; the alpha of
// each index, or an empty list when some index is used with two values.
std::vector<png_byte> PaletteAlpha(const KitImage& image) {
    std::vector<int> alpha(image.Palette().size(), -1);
    for (int y = 0; y < image.Height(); ++y) {
        const uint8_t* pixels = image.BottomUpRow(y);
        const uint8_t* values = image.BottomUpAlphaRow(y);
        for (int x = 0; x < image.Width(); ++x) {
            if (pixels[x] >= alpha.size()) return {};
            int& known = alpha[pixels[x]];
            if (known >= 0 && known != values[x]) return {};
            known = values[x];
        }
    }
    std::vector<png_byte> result;
    for (int value : alpha)
        result.push_back(png_byte(value < 0 ? 255 : value));
    return result;
}

// One top-down file row of the picture in the layout chosen by Encode.
void FillRow(const KitImage& image, int topDown, int channels, bool expandPalette,
             std::vector<png_byte>& row) {
    const int source = image.Height() - 1 - topDown;
    const uint8_t* pixels = image.BottomUpRow(source);
    const uint8_t* alpha = image.HasAlpha() ? image.BottomUpAlphaRow(source) : nullptr;
    for (int x = 0; x < image.Width(); ++x) {
        png_byte* out = row.data() + size_t(x) * channels;
        if (image.BitsPerPixel() == 24 || expandPalette) {
            KitColor colour;
            image.PixelColor(x, source, &colour);
            out[0] = colour.red;
            out[1] = colour.green;
            out[2] = colour.blue;
            if (channels == 4) out[3] = alpha ? alpha[x] : 255;
        } else {
            out[0] = pixels[x];
            if (channels == 2) out[1] = alpha ? alpha[x] : 255;
        }
    }
}

// Encodes the picture into the stream in the layout chosen by EncodePngFile; false when libpng reports an
// error (a failed write among them).
bool WritePng(const KitImage& image, int colourType, int channels, bool expandPalette,
              const std::vector<png_byte>& trns, std::FILE* file) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ThrowWriteError, IgnoreWriteWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(size_t(image.Width()) * channels);
    std::vector<png_color> colours;
    volatile bool written = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(image.Width()), png_uint_32(image.Height()), 8, colourType,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (colourType == PNG_COLOR_TYPE_PALETTE) {
            for (const KitColor& c : image.Palette())
                colours.push_back(png_color{c.red, c.green, c.blue});
            png_set_PLTE(png, info, colours.data(), int(colours.size()));
            if (!trns.empty()) png_set_tRNS(png, info, trns.data(), int(trns.size()), nullptr);
        }
        png_write_info(png, info);
        for (int y = 0; y < image.Height(); ++y) {
            FillRow(image, y, channels, expandPalette, row);
            png_write_row(png, row.data());
        }
        png_write_end(png, info);
        written = true;
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return written;
}

}  // namespace

bool EncodePngFile(const KitImage& image, const char* path) {
    if (!image.IsValid() || (image.BitsPerPixel() != 24 && image.BitsPerPixel() != 8)) return false;
    const bool palette = image.BitsPerPixel() == 8 && !image.Palette().empty();
    const std::vector<png_byte> trns =
        palette && image.HasAlpha() ? PaletteAlpha(image) : std::vector<png_byte>{};
    // A palette picture whose transparency tRNS cannot say is written as RGBA.
    const bool expandPalette = palette && image.HasAlpha() && trns.empty();
    int colourType = PNG_COLOR_TYPE_GRAY;
    int channels = 1;
    if (image.BitsPerPixel() == 24 || expandPalette) {
        colourType = image.HasAlpha() ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
        channels = image.HasAlpha() ? 4 : 3;
    } else if (palette) {
        colourType = PNG_COLOR_TYPE_PALETTE;
    } else if (image.HasAlpha()) {
        colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
        channels = 2;
    }

    return WriteKitFile(path, [&](std::FILE* file) {
        return WritePng(image, colourType, channels, expandPalette, trns, file);
    });
}

}  // namespace gfx
