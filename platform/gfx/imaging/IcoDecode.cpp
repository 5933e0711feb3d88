// ICO through our own reader: the largest, deepest picture of the icon, either an embedded PNG or a DIB
// with its AND mask, which becomes the alpha plane.
#include <algorithm>
#include <cstring>

#include "platform/gfx/imaging/KitImage.h"

namespace gfx {
namespace {

constexpr size_t kDirectoryEntrySize = 16;
constexpr size_t kInfoHeaderSize = 40;

uint16_t Le16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}
uint32_t Le32(const uint8_t* bytes) {
    // The top byte is widened before the shift, as 128 or more shifted by 24 would not fit a
    // signed int.
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// Rows are padded to whole 32-bit units: 17 pixels at 1 bit take 4 bytes, 33 take 8, and 17 pixels
// at 24 bits (408 bits) take 52.
size_t DibRowBytes(uint32_t width, int bits) {
    return ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
}

// Walks the DIB in its stored order: header, palette, colour rows, AND mask. `offset` moves past
// each part only after a check that the part fits, so `size - offset` cannot wrap below zero.
bool DecodeDib(const uint8_t* data, size_t size, KitImage& image) {
    if (size < kInfoHeaderSize) return false;
    const uint32_t headerSize = Le32(data);
    const int32_t width = static_cast<int32_t>(Le32(data + 4));
    const int32_t doubleHeight = static_cast<int32_t>(Le32(data + 8));
    const int bits = Le16(data + 14);
    const uint32_t compression = Le32(data + 16);
    uint32_t colorsUsed = Le32(data + 32);
    if (headerSize < kInfoHeaderSize || headerSize > size || compression != 0) return false;
    // The stored height counts the colour rows and the mask rows together, so 64 means a 32-row
    // icon. A value of 1 would halve to zero, which is later used as a divisor; negative heights
    // are refused as well.
    if (width <= 0 || doubleHeight <= 1 || width > 0x10000 || doubleHeight > 0x20000) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
    const uint32_t height = static_cast<uint32_t>(doubleHeight) / 2;

    size_t offset = headerSize;
    std::vector<KitColor> palette;
    if (bits <= 8) {
        const uint32_t maxColors = 1u << bits;
        // Zero stands for a full table, and a count too large for the depth is cut to it: 4 bits
        // allow 16 colours.
        if (colorsUsed == 0 || colorsUsed > maxColors) colorsUsed = maxColors;
        if (size - offset < static_cast<size_t>(colorsUsed) * 4) return false;
        for (uint32_t i = 0; i < colorsUsed; ++i) {
            const uint8_t* entry = data + offset + i * 4;
            palette.push_back(KitColor{entry[0], entry[1], entry[2], 0});
        }
        offset += static_cast<size_t>(colorsUsed) * 4;
    }
    const size_t colorRow = DibRowBytes(static_cast<uint32_t>(width), bits);
    const size_t maskRow = DibRowBytes(static_cast<uint32_t>(width), 1);
    // Dividing the remaining bytes by the height gives the same answer as multiplying the row
    // size, without a product that could overflow.
    if ((size - offset) / height < colorRow) return false;
    const uint8_t* colors = data + offset;
    offset += colorRow * height;
    // Some icons leave the mask out when their colours carry alpha.
    const uint8_t* mask = (size - offset) / height >= maskRow ? data + offset : nullptr;

    // 32-bit pixels are split: three colour bytes go to a 24-bit picture and the fourth to the
    // alpha plane.
    if (!image.Create(width, static_cast<int>(height), bits == 32 ? 24 : bits)) return false;
    image.Palette() = palette;
    image.SetSource(KitFormat::Ico, 32, true);
    if (!image.AddAlpha()) return false;

    bool anyAlpha = false;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = colors + colorRow * y;
        uint8_t* out = image.BottomUpRow(static_cast<int>(y));
        uint8_t* alpha = image.BottomUpAlphaRow(static_cast<int>(y));
        if (bits == 32) {
            for (int32_t x = 0; x < width; ++x) {
                std::memcpy(out + x * 3, in + x * 4, 3);
                alpha[x] = in[x * 4 + 3];
                anyAlpha = anyAlpha || alpha[x] != 0;
            }
        } else {
            std::memcpy(out, in, std::min(colorRow, static_cast<size_t>(image.RowBytes())));
        }
    }
    // Without alpha in the colours, the mask says which pixels show (a set bit is transparent).
    if (!anyAlpha || bits != 32) {
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* alpha = image.BottomUpAlphaRow(static_cast<int>(y));
            for (int32_t x = 0; x < width; ++x) {
                // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
                // Without a mask every pixel shows.
                const bool hidden = mask && ((mask[maskRow * y + (x >> 3)] >> (7 - (x & 7))) & 1);
                alpha[x] = hidden ? 0 : 255;
            }
        }
    }
    return true;
}

}  // namespace

// Picks one directory entry by its stated size and depth, then decodes only that one; if it fails,
// the others are not tried.
bool DecodeIcoKit(const uint8_t* data, size_t size, KitImage& image) {
    if (size < 6 || Le16(data) != 0 || Le16(data + 2) != 1) return false;
    const size_t count = Le16(data + 4);
    if (count == 0 || (size - 6) / kDirectoryEntrySize < count) return false;

    // The picture with the most pixels, then the most bits per pixel.
    size_t best = count;
    uint64_t bestScore = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + 6 + i * kDirectoryEntrySize;
        // A size byte of 0 stands for 256, which one byte cannot hold.
        const uint32_t width = entry[0] ? entry[0] : 256;
        const uint32_t height = entry[1] ? entry[1] : 256;
        // The pixel count sits above the low 8 bits and the depth within them, capped at 255 so it
        // cannot spill over. Thus 48x48 at 8 bits (589832) beats 32x32 at 32 bits (262176).
        const uint64_t score =
            (static_cast<uint64_t>(width) * height << 8) | std::min<uint32_t>(Le16(entry + 6), 255);
        const uint32_t length = Le32(entry + 8);
        const uint32_t offset = Le32(entry + 12);
        // Entries that are empty or reach past the data are passed over. The offset is tested
        // first so that the subtraction cannot wrap.
        if (offset >= size || length > size - offset || length == 0) continue;
        // `best == count` means nothing is chosen yet; on equal scores the earlier entry stays.
        if (best == count || score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    if (best == count) return false;
    const uint8_t* entry = data + 6 + best * kDirectoryEntrySize;
    const uint8_t* picture = data + Le32(entry + 12);
    const size_t length = Le32(entry + 8);
    // The picture's own bytes tell PNG from DIB. A PNG is then labelled as an icon with alpha,
    // just as DecodeDib labels its result.
    if (DetectKitFormat(picture, length) == KitFormat::Png) {
        if (!DecodePngKit(picture, length, image)) return false;
        image.SetSource(KitFormat::Ico, 32, true);
        return true;
    }
    return DecodeDib(picture, length, image);
}

}  // namespace gfx
