// The imaging kit's decoded picture: what the readers of PNG, GIF, TIFF and ICO files produce before the
// pixels reach the program's own blocks. Rows are stored bottom-up, each padded to 4 bytes; pixels of 1, 4
// and 8 bits are palette indices (grey levels when there is no palette), 24-bit pixels are B, G, R.
// Transparency, when the file has any, is kept apart as one alpha byte per pixel in the same row order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gfx {

enum class KitFormat { Unknown, Png, Gif, Tiff, Ico };

struct KitColor {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t reserved = 0;
};

// Files larger than this many pixels are refused: a hostile header must not make the kit ask for gigabytes.
inline constexpr uint64_t kKitMaxPixels = uint64_t{1} << 28;

class KitImage {
  public:
    // An empty picture of the given size and depth (1, 4, 8 or 24); false (and empty) for other depths,
    // sizes below 1 or above kKitMaxPixels, or no memory.
    bool Create(int width, int height, int bitsPerPixel);
    // Adds an alpha plane (all opaque).
    bool AddAlpha();
    void Clear();

    // Decodes a file; KitFormat::Unknown detects the format from the first bytes. False leaves the picture
    // empty; the file's damage never reaches the caller as anything but false.
    bool Decode(const char* path, KitFormat format);
    bool DecodeMemory(const uint8_t* data, size_t size, KitFormat format);

    bool IsValid() const { return !m_pixels.empty(); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int BitsPerPixel() const { return m_bitsPerPixel; }
    int RowBytes() const { return m_rowBytes; }
    // Row 0 is the bottom row of the picture.
    uint8_t* BottomUpRow(int index) { return m_pixels.data() + static_cast<size_t>(index) * m_rowBytes; }
    const uint8_t* BottomUpRow(int index) const {
        return m_pixels.data() + static_cast<size_t>(index) * m_rowBytes;
    }
    bool HasAlpha() const { return !m_alpha.empty(); }
    uint8_t* BottomUpAlphaRow(int index) { return m_alpha.data() + static_cast<size_t>(index) * m_width; }
    const uint8_t* BottomUpAlphaRow(int index) const {
        return m_alpha.data() + static_cast<size_t>(index) * m_width;
    }
    std::vector<KitColor>& Palette() { return m_palette; }
    const std::vector<KitColor>& Palette() const { return m_palette; }

    // What the file itself held: its bits per pixel (1, 4, 8, 16, 24, 32, 48 or 64) and whether it carried
    // transparency. The decoded pixels may be wider than the file's own samples.
    int SourceBitsPerPixel() const { return m_sourceBitsPerPixel; }
    bool SourceHasAlpha() const { return m_sourceHasAlpha; }
    KitFormat SourceFormat() const { return m_sourceFormat; }
    void SetSource(KitFormat format, int bitsPerPixel, bool hasAlpha) {
        m_sourceFormat = format;
        m_sourceBitsPerPixel = bitsPerPixel;
        m_sourceHasAlpha = hasAlpha;
    }

    // B, G, R (and alpha) of a pixel as the block copy sees it; a palette index beyond the palette gives
    // false. Row 0 is the bottom row.
    bool PixelColor(int x, int bottomUpRow, KitColor* color) const;

  private:
    int m_width = 0;
    int m_height = 0;
    int m_bitsPerPixel = 0;
    int m_rowBytes = 0;
    std::vector<uint8_t> m_pixels;
    std::vector<uint8_t> m_alpha;
    std::vector<KitColor> m_palette;
    KitFormat m_sourceFormat = KitFormat::Unknown;
    int m_sourceBitsPerPixel = 0;
    bool m_sourceHasAlpha = false;
};

// The format of a file's first bytes, or Unknown.
KitFormat DetectKitFormat(const uint8_t* head, size_t size);

// The decoders behind KitImage::Decode; each leaves the picture empty on failure.
bool DecodePngKit(const uint8_t* data, size_t size, KitImage& image);
bool DecodeGifKit(const uint8_t* data, size_t size, KitImage& image);
bool DecodeTiffKit(const uint8_t* data, size_t size, KitImage& image);
bool DecodeIcoKit(const uint8_t* data, size_t size, KitImage& image);

}  // namespace gfx
