/*
 * Holds the storage and pixel access of the decoded picture and routes file bytes to the decoder
 * for their format. Decode reads the file into memory and hands it to DecodeMemory, which picks a
 * decoder and lets it fill this same object through Create, AddAlpha, Palette and SetSource.
 * Create has to come first, because it wipes the alpha, palette and source facts along with the
 * pixels. A failed decode ends in Clear, so callers see a whole picture or an empty one.
 */
#include "platform/gfx/imaging/KitImage.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace gfx {
namespace {

// Whole files are read into memory before decoding; nothing a still picture needs comes near this.
constexpr long kMaxFileBytes = 1L << 30;

// unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes) {
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path, "rb"));
    if (!file) return false;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
    const long length = std::ftell(file.get());
    // Covers ftell's -1 on failure as well as an empty file.
    if (length <= 0 || length > kMaxFileBytes) return false;
    std::rewind(file.get());
    try {
        bytes.resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A short read counts as failure, so a partly read file is never decoded.
    return std::fread(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
}

}  // namespace

bool KitImage::Create(int width, int height, int bitsPerPixel) {
    Clear();
    if (width < 1 || height < 1) return false;
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24) return false;
    // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the limit.
    if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kKitMaxPixels) return false;
    // Rounds the row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
    // 4 words, 16 bytes. The pixel limit keeps the result within int, even for a single row.
    const int64_t rowBytes = ((static_cast<int64_t>(width) * bitsPerPixel + 31) / 32) * 4;
    try {
        m_pixels.assign(static_cast<size_t>(rowBytes) * height, 0);
    } catch (const std::bad_alloc&) {
        Clear();
        return false;
    }
    // Set only once the buffer exists, so a failed allocation leaves the size at zero.
    m_width = width;
    m_height = height;
    m_bitsPerPixel = bitsPerPixel;
    m_rowBytes = static_cast<int>(rowBytes);
    return true;
}

// Needs a picture from Create. The plane has one byte per pixel with no row padding, unlike the
// pixel rows; a second call resets it to opaque.
bool KitImage::AddAlpha() {
    if (!IsValid()) return false;
    try {
        m_alpha.assign(static_cast<size_t>(m_width) * m_height, 255);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void KitImage::Clear() {
    m_width = m_height = m_bitsPerPixel = m_rowBytes = 0;
    m_pixels = {};
    m_alpha = {};
    m_palette = {};
    m_sourceFormat = KitFormat::Unknown;
    m_sourceBitsPerPixel = 0;
    m_sourceHasAlpha = false;
}

bool KitImage::Decode(const char* path, KitFormat format) {
    Clear();
    if (!path) return false;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    return DecodeMemory(bytes.data(), bytes.size(), format);
}

bool KitImage::DecodeMemory(const uint8_t* data, size_t size, KitFormat format) {
    Clear();
    if (!data || size == 0) return false;
    // A format named by the caller skips detection and goes straight to its decoder.
    if (format == KitFormat::Unknown) format = DetectKitFormat(data, size);
    bool decoded = false;
    try {
        switch (format) {
            case KitFormat::Png:
                decoded = DecodePngKit(data, size, *this);
                break;
            case KitFormat::Gif:
                decoded = DecodeGifKit(data, size, *this);
                break;
            case KitFormat::Tiff:
                decoded = DecodeTiffKit(data, size, *this);
                break;
            case KitFormat::Ico:
                decoded = DecodeIcoKit(data, size, *this);
                break;
            case KitFormat::Unknown:
                break;
        }
    } catch (const std::bad_alloc&) {
        decoded = false;
    }
    // Also drops what a decoder had filled in before it failed or ran out of memory.
    if (!decoded) Clear();
    return decoded;
}

bool KitImage::PixelColor(int x, int bottomUpRow, KitColor* color) const {
    // On any false return the caller's colour is left untouched.
    if (!IsValid() || x < 0 || x >= m_width || bottomUpRow < 0 || bottomUpRow >= m_height) return false;
    const uint8_t* row = BottomUpRow(bottomUpRow);
    KitColor result;
    if (m_bitsPerPixel == 24) {
        result.blue = row[x * 3];
        result.green = row[x * 3 + 1];
        result.red = row[x * 3 + 2];
    } else {
        int index = 0;
        if (m_bitsPerPixel == 8) {
            index = row[x];
        } else if (m_bitsPerPixel == 4) {
            // The left pixel of each pair is in the high four bits: x = 5 reads the low half of
            // byte 2.
            index = (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
        } else {
            // Leftmost pixel in the top bit: x = 10 reads byte 1 shifted right by 5.
            index = (row[x >> 3] >> (7 - (x & 7))) & 1;
        }
        if (!m_palette.empty()) {
            // A palette may be shorter than the depth allows, such as 16 entries under 8-bit
            // pixels.
            if (static_cast<size_t>(index) >= m_palette.size()) return false;
            result = m_palette[index];
        } else {
            const uint8_t grey = m_bitsPerPixel == 1 ? (index ? 255 : 0) : static_cast<uint8_t>(index);
            result.blue = result.green = result.red = grey;
        }
    }
    // Replaces whatever the palette entry had in reserved, so this byte always reports opacity.
    result.reserved = HasAlpha() ? BottomUpAlphaRow(bottomUpRow)[x] : 255;
    *color = result;
    return true;
}

// Each test checks the size before touching the bytes, so a short buffer falls through to Unknown.
KitFormat DetectKitFormat(const uint8_t* head, size_t size) {
    static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::memcmp(head, kPng, 8) == 0) return KitFormat::Png;
    if (size >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0)) {
        return KitFormat::Gif;
    }
    // Byte order mark, then the version in that order: 42 for classic TIFF, 43 for BigTIFF.
    if (size >= 4 &&
        ((head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
         (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43)))) {
        return KitFormat::Tiff;
    }
    // Icons have no magic of their own: reserved 0, type 1, at least one picture.
    if (size >= 6 && head[0] == 0 && head[1] == 0 && head[2] == 1 && head[3] == 0 &&
        (head[4] | head[5]) != 0) {
        return KitFormat::Ico;
    }
    return KitFormat::Unknown;
}

}  // namespace gfx
