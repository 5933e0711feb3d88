// GIF through giflib: the first frame on the logical screen, as 8-bit indices with its colour table.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/gfx/imaging/KitImage.h"

namespace gfx {
namespace {

struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t offset;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int length) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    if (length <= 0) return 0;
    const size_t count = std::min(static_cast<size_t>(length), reader->size - reader->offset);
    std::memcpy(out, reader->data + reader->offset, count);
    reader->offset += count;
    return static_cast<int>(count);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

}  // namespace

bool DecodeGifKit(const uint8_t* data, size_t size, KitImage& image) {
    MemoryReader reader{data, size, 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, ReadFromMemory, &error));
    if (!gif) return false;
    if (DGifSlurp(gif.get()) != GIF_OK || gif->ImageCount < 1) return false;

    const SavedImage& frame = gif->SavedImages[0];
    const GifImageDesc& desc = frame.ImageDesc;
    if (desc.Width <= 0 || desc.Height <= 0 || !frame.RasterBits) return false;
    const int width = gif->SWidth > 0 ? gif->SWidth : desc.Width;
    const int height = gif->SHeight > 0 ? gif->SHeight : desc.Height;
    if (!image.Create(width, height, 8)) return false;

    const ColorMapObject* colors = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (colors && colors->Colors && colors->ColorCount > 0) {
        const int count = std::min(colors->ColorCount, 256);
        image.Palette().resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            image.Palette()[i] =
                KitColor{colors->Colors[i].Blue, colors->Colors[i].Green, colors->Colors[i].Red, 0};
        }
    }

    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif.get(), 0, &control);
    const int transparent = control.TransparentColor;
    const bool hasAlpha = transparent >= 0 && transparent < 256;
    image.SetSource(KitFormat::Gif, 8, hasAlpha);
    if (hasAlpha && !image.AddAlpha()) return false;

    // What the first frame does not cover shows the background (or nothing, when the frame has a
    // transparent colour).
    const uint8_t background = hasAlpha ? static_cast<uint8_t>(transparent)
                                        : static_cast<uint8_t>(std::clamp(gif->SBackGroundColor, 0, 255));
    for (int y = 0; y < height; ++y) {
        std::memset(image.BottomUpRow(y), background, static_cast<size_t>(width));
        if (hasAlpha) std::memset(image.BottomUpAlphaRow(y), 0, static_cast<size_t>(width));
    }
    for (int row = 0; row < desc.Height; ++row) {
        const int y = desc.Top + row;
        if (y < 0 || y >= height) continue;
        const int bottomUp = height - 1 - y;
        uint8_t* pixels = image.BottomUpRow(bottomUp);
        uint8_t* alpha = hasAlpha ? image.BottomUpAlphaRow(bottomUp) : nullptr;
        const GifByteType* source = frame.RasterBits + static_cast<size_t>(row) * desc.Width;
        for (int column = 0; column < desc.Width; ++column) {
            const int x = desc.Left + column;
            if (x < 0 || x >= width) continue;
            const uint8_t index = source[column];
            if (hasAlpha && index == transparent) continue;
            pixels[x] = index;
            if (alpha) alpha[x] = 255;
        }
    }
    return true;
}

}  // namespace gfx
