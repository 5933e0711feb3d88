// PNG through libpng. Palette pictures keep their indices (2-bit ones widened to 8); every other kind is
// read as 8-bit B, G, R with transparency split into the alpha plane.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

#include "platform/gfx/imaging/KitImage.h"

namespace gfx {
namespace {

struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t offset;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > reader->size - reader->offset) png_error(png, "truncated");
    std::memcpy(out, reader->data + reader->offset, length);
    reader->offset += length;
}

uint32_t Be32(const uint8_t* bytes) {
    return (static_cast<uint32_t>(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
}

// Walks the chunks up to IEND without decoding them. A chunk longer than the bytes left refuses the file
// before libpng sees it: libpng would allocate (and zero) the stated length first. The IDAT bytes bound how
// many pixels the file can hold.
bool ScanChunks(const uint8_t* data, size_t size, uint64_t* idatBytes) {
    constexpr size_t kChunkOverhead = 12;  // length, type, CRC
    *idatBytes = 0;
    size_t offset = 8;
    while (size - offset >= 8) {
        const uint32_t length = Be32(data + offset);
        if (size - offset < kChunkOverhead || length > size - offset - kChunkOverhead) return false;
        const uint8_t* type = data + offset + 4;
        if (std::memcmp(type, "IDAT", 4) == 0) *idatBytes += length;
        if (std::memcmp(type, "IEND", 4) == 0) break;
        offset += kChunkOverhead + length;
    }
    return true;
}

// Deflate gives at most 1032 bytes per input byte (258-byte matches in under two bits each).
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kZlibSlack = 1024;

// The filtered rows the file's IDAT stream must hold: one filter byte and the packed samples per row.
uint64_t RawImageBytes(png_uint_32 width, png_uint_32 height, int channels, int bitDepth) {
    const uint64_t rowBits = static_cast<uint64_t>(width) * channels * bitDepth;
    return ((rowBits + 7) / 8 + 1) * height;
}

void ThrowError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void IgnoreWarning(png_structp, png_const_charp) {}

int SourceDepth(int colorType, int bitDepth) {
    switch (colorType) {
        case PNG_COLOR_TYPE_PALETTE:
            return bitDepth == 2 ? 4 : bitDepth;
        case PNG_COLOR_TYPE_GRAY:
            return bitDepth == 16 ? 16 : 8;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return bitDepth == 16 ? 64 : 32;
        case PNG_COLOR_TYPE_RGB:
            return bitDepth == 16 ? 48 : 24;
        default:
            return bitDepth == 16 ? 64 : 32;  // RGBA
    }
}

// Runs under the caller's setjmp: no object with a destructor lives in this frame, so a libpng error that
// jumps out of it leaves nothing behind. The image's buffers belong to the caller's frame.
bool ReadBody(png_structp png, png_infop info, uint64_t idatBytes, KitImage& image,
              std::vector<png_bytep>& rows, std::vector<uint8_t>& wide) {
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    if (width == 0 || height == 0 || static_cast<uint64_t>(width) * height > kKitMaxPixels) return false;
    // A cut or hostile file stating a huge size must fail before its buffers exist, not after filling them.
    const int channels = png_get_channels(png, info);
    if (RawImageBytes(width, height, channels, bitDepth) > idatBytes * kMaxInflateRatio + kZlibSlack)
        return false;

    const bool palette = colorType == PNG_COLOR_TYPE_PALETTE;
    bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
    int depth = 24;
    if (palette) {
        if (bitDepth == 2) png_set_packing(png);
        depth = bitDepth == 2 ? 8 : bitDepth;
    } else {
        // Rounded, not cut: 16-bit samples map to the nearest 8-bit value.
        if (bitDepth == 16) png_set_scale_16(png);
        if (bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
        if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
        png_set_bgr(png);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    if (!image.Create(static_cast<int>(width), static_cast<int>(height), depth)) return false;
    image.SetSource(KitFormat::Png, SourceDepth(colorType, bitDepth), hasAlpha);

    if (palette) {
        png_colorp entries = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &entries, &count) && count > 0) {
            image.Palette().resize(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) {
                image.Palette()[i] = KitColor{entries[i].blue, entries[i].green, entries[i].red, 0};
            }
        }
    }

    const size_t fileRowBytes = png_get_rowbytes(png, info);
    const bool splitAlpha = !palette && hasAlpha;
    if (splitAlpha && fileRowBytes != static_cast<size_t>(width) * 4) return false;
    if (!splitAlpha && fileRowBytes > static_cast<size_t>(image.RowBytes())) return false;
    rows.resize(height);
    if (splitAlpha) {
        wide.resize(fileRowBytes * height);
        for (png_uint_32 y = 0; y < height; ++y)
            rows[y] = wide.data() + fileRowBytes * y;
    } else {
        // The file's first row is the top one; the kit keeps rows bottom-up.
        for (png_uint_32 y = 0; y < height; ++y)
            rows[y] = image.BottomUpRow(static_cast<int>(height - 1 - y));
    }
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);

    if (hasAlpha) {
        if (!image.AddAlpha()) return false;
        if (splitAlpha) {
            for (png_uint_32 y = 0; y < height; ++y) {
                const uint8_t* source = rows[y];
                const int bottomUp = static_cast<int>(height - 1 - y);
                uint8_t* pixels = image.BottomUpRow(bottomUp);
                uint8_t* alpha = image.BottomUpAlphaRow(bottomUp);
                for (png_uint_32 x = 0; x < width; ++x) {
                    pixels[x * 3] = source[x * 4];
                    pixels[x * 3 + 1] = source[x * 4 + 1];
                    pixels[x * 3 + 2] = source[x * 4 + 2];
                    alpha[x] = source[x * 4 + 3];
                }
            }
        } else {
            png_bytep trans = nullptr;
            int transCount = 0;
            png_get_tRNS(png, info, &trans, &transCount, nullptr);
            for (int y = 0; y < image.Height(); ++y) {
                const uint8_t* pixels = image.BottomUpRow(y);
                uint8_t* alpha = image.BottomUpAlphaRow(y);
                for (int x = 0; x < image.Width(); ++x) {
                    // Rows of 1 and 4 bits are packed: only 8-bit rows have a byte per pixel.
                    int index = 0;
                    if (depth == 8) index = pixels[x];
                    if (depth == 4) index = (x & 1) ? (pixels[x >> 1] & 0x0F) : (pixels[x >> 1] >> 4);
                    if (depth == 1) index = (pixels[x >> 3] >> (7 - (x & 7))) & 1;
                    alpha[x] = index < transCount ? trans[index] : 255;
                }
            }
        }
    }
    return true;
}

}  // namespace

bool DecodePngKit(const uint8_t* data, size_t size, KitImage& image) {
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
    uint64_t idatBytes = 0;
    if (!ScanChunks(data, size, &idatBytes)) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ThrowError, IgnoreWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    MemoryReader reader{data, size, 0};
    std::vector<png_bytep> rows;
    std::vector<uint8_t> wide;
    volatile bool decoded = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &reader, ReadFromMemory);
        png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
        png_set_chunk_malloc_max(png, 64u << 20);
        try {
            decoded = ReadBody(png, info, idatBytes, image, rows, wide);
        } catch (const std::bad_alloc&) {
            decoded = false;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!decoded) image.Clear();
    return decoded;
}

}  // namespace gfx
