// GIF through giflib: one frame with a global colour table.
#include <gif_lib.h>

#include <vector>

#include "platform/gfx/imaging/KitEncode.h"
#include "platform/gfx/imaging/KitFileOut.h"

namespace gfx {
namespace {

// giflib's output callback; the stream is the one handed to EGifOpen. A count below `length` is
// how giflib learns that a write failed.
int WriteToFile(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* file = static_cast<std::FILE*>(gif->UserData);
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(length), file));
}

// The index the picture's transparent pixels use, or -1 when it has none.
int TransparentIndex(const KitImage& image) {
    if (!image.HasAlpha()) return -1;
    // A GIF has one transparent index, so the first pixel with alpha below 128, searching from the
    // bottom row up, decides it. Alpha that never falls below 128 gives -1, and the picture is
    // written opaque.
    for (int y = 0; y < image.Height(); ++y) {
        const uint8_t* alpha = image.BottomUpAlphaRow(y);
        for (int x = 0; x < image.Width(); ++x)
            if (alpha[x] < 128) return image.BottomUpRow(y)[x];
    }
    return -1;
}

// Frees the colour map on every way out of the encoder, including the early return and a failed
// write.
struct ColourMap {
    ColorMapObject* map = nullptr;
    ~ColourMap() { GifFreeMapObject(map); }
};

}  // namespace

bool EncodeGifFile(const KitImage& image, const char* path) {
    // Pictures of 1 and 4 bits are refused too, because the rows below are read as one byte per
    // pixel.
    if (!image.IsValid() || image.BitsPerPixel() != 8) return false;
    std::vector<GifColorType> colours;
    for (const KitColor& c : image.Palette())
        colours.push_back(GifColorType{c.red, c.green, c.blue});
    if (colours.empty()) {
        for (int i = 0; i < 256; ++i)
            colours.push_back(GifColorType{uint8_t(i), uint8_t(i), uint8_t(i)});
    }
    size_t tableSize = 2;  // a colour table has a power of two entries
    // Rounds up to the next power of two: 5 colours give a table of 8, 200 give 256, and 257 would
    // need 512, which GIF cannot hold. The added entries are black.
    while (tableSize < colours.size())
        tableSize *= 2;
    if (tableSize > 256) return false;
    colours.resize(tableSize, GifColorType{0, 0, 0});
    ColourMap map{GifMakeMapObject(int(tableSize), colours.data())};
    if (!map.map) return false;
    const int transparent = TransparentIndex(image);

    return WriteKitFile(path, [&](std::FILE* file) {
        int error = 0;
        GifFileType* gif = EGifOpen(file, WriteToFile, &error);
        if (!gif) return false;
        // A transparent colour needs the GIF89a extension, and the version must be chosen before
        // the screen descriptor, since that call writes the file's signature.
        if (transparent >= 0) EGifSetGifVersion(gif, true);
        bool ok = EGifPutScreenDesc(gif, image.Width(), image.Height(), 8, 0, map.map) == GIF_OK;
        // The graphic control block applies to the image that follows it, so it goes out before
        // the image descriptor.
        if (ok && transparent >= 0) {
            GraphicsControlBlock control{};
            control.DisposalMode = DISPOSAL_UNSPECIFIED;
            control.TransparentColor = transparent;
            GifByteType extension[4];
            const size_t length = EGifGCBToExtension(&control, extension);
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK;
        }
        ok = ok && EGifPutImageDesc(gif, 0, 0, image.Width(), image.Height(), false, nullptr) == GIF_OK;
        std::vector<GifPixelType> row(static_cast<size_t>(image.Width()));
        for (int y = 0; ok && y < image.Height(); ++y) {
            // GIF rows run from the top down: with a height of 10, the first line written is
            // bottom-up row 9.
            const uint8_t* pixels = image.BottomUpRow(image.Height() - 1 - y);
            // EGifPutLine takes a writable buffer and may mask the values in place, so it gets a
            // copy of the const picture's row.
            row.assign(pixels, pixels + image.Width());
            ok = EGifPutLine(gif, row.data(), image.Width()) == GIF_OK;
        }
        // The close comes first in the condition so that it runs even after a failure: it releases
        // giflib's state and writes the trailer, whose own failure also counts.
        return EGifCloseFile(gif, &error) == GIF_OK && ok;
    });
}

}  // namespace gfx
