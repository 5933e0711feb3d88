// GIF through giflib: the first frame on the logical screen, as 8-bit indices with its colour table.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx/imaging/KitEncode.h"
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

// LZW with 12-bit codes gives at most about 2,700 pixels per byte (a code of 1.5 bytes for a string of up
// to some 4,090 pixels); a picture stating more pixels than the file's bytes could hold at that rate is a
// damaged or hostile file, refused before its buffers are made.
constexpr uint64_t kMaxPixelsPerByte = 4096;

// Skips the extensions before the first frame, keeping the last graphic control block among them; false
// when the file ends (or breaks) before any frame.
bool SeekFirstFrame(GifFileType* gif, GraphicsControlBlock* control) {
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) != GIF_OK) return false;
        if (record == IMAGE_DESC_RECORD_TYPE) return true;
        if (record != EXTENSION_RECORD_TYPE) return false;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
            DGifExtensionToGCB(block[0], block + 1, control);
        while (block) {
            if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
        }
    }
}

// The file rows of the frame in the order they are stored: interlaced frames store every 8th row from 0,
// then every 8th from 4, every 4th from 2 and every 2nd from 1.
std::vector<int> StoredRowOrder(int height, bool interlaced) {
    std::vector<int> order;
    order.reserve(static_cast<size_t>(height));
    if (!interlaced) {
        for (int row = 0; row < height; ++row)
            order.push_back(row);
        return order;
    }
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int row = kStart[pass]; row < height; row += kStep[pass])
            order.push_back(row);
    }
    return order;
}

}  // namespace

bool DecodeGifKit(const uint8_t* data, size_t size, KitImage& image) {
    MemoryReader reader{data, size, 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, ReadFromMemory, &error));
    if (!gif) return false;
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    if (!SeekFirstFrame(gif.get(), &control) || DGifGetImageDesc(gif.get()) != GIF_OK) return false;

    const GifImageDesc& desc = gif->Image;
    if (desc.Width <= 0 || desc.Height <= 0) return false;
    const int width = gif->SWidth > 0 ? gif->SWidth : desc.Width;
    const int height = gif->SHeight > 0 ? gif->SHeight : desc.Height;
    const uint64_t mostPixels = static_cast<uint64_t>(size) * kMaxPixelsPerByte;
    if (static_cast<uint64_t>(desc.Width) * desc.Height > mostPixels ||
        static_cast<uint64_t>(width) * height > mostPixels) {
        return false;
    }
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
    std::vector<GifPixelType> source(static_cast<size_t>(desc.Width));
    for (const int row : StoredRowOrder(desc.Height, desc.Interlace)) {
        if (DGifGetLine(gif.get(), source.data(), desc.Width) != GIF_OK) return false;
        const int y = desc.Top + row;
        if (y < 0 || y >= height) continue;
        const int bottomUp = height - 1 - y;
        uint8_t* pixels = image.BottomUpRow(bottomUp);
        uint8_t* alpha = hasAlpha ? image.BottomUpAlphaRow(bottomUp) : nullptr;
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

int CountGifFramesKit(const uint8_t* data, size_t size) {
    if (!data || size == 0) return 0;
    MemoryReader reader{data, size, 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, ReadFromMemory, &error));
    if (!gif) return 0;
    int frames = 0;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) != GIF_OK) return frames;
        if (record == TERMINATE_RECORD_TYPE) return frames;
        int code = 0;
        GifByteType* block = nullptr;
        if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif.get()) != GIF_OK || DGifGetCode(gif.get(), &code, &block) != GIF_OK)
                return frames;
            ++frames;
            // The frame's pixels are skipped, not decoded.
            while (block) {
                if (DGifGetCodeNext(gif.get(), &block) != GIF_OK) return frames;
            }
        } else if (record == EXTENSION_RECORD_TYPE) {
            if (DGifGetExtension(gif.get(), &code, &block) != GIF_OK) return frames;
            while (block) {
                if (DGifGetExtensionNext(gif.get(), &block) != GIF_OK) return frames;
            }
        } else {
            return frames;
        }
    }
}

}  // namespace gfx
