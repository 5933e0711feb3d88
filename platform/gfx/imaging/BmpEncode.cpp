// BMP: a BITMAPFILEHEADER, a BITMAPINFOHEADER, the palette of an 8-bit picture and the bottom-up rows, which
// the kit already stores padded to 4 bytes as BMP does.
#include <array>
#include <cstring>

#include "platform/gfx/imaging/KitEncode.h"
#include "platform/gfx/imaging/KitFileOut.h"

namespace gfx {
namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;

// Stores the low `width` bytes of the value, least significant first, because BMP fields are
// little-endian whatever the host's byte order: 2835 (0x0B13) over 4 bytes becomes 13 0B 00 00.
template <size_t N>
void Put(std::array<uint8_t, N>& bytes, size_t offset, uint32_t value, int width) {
    for (int i = 0; i < width; ++i)
        bytes[offset + i] = uint8_t(value >> (8 * i));
}

}  // namespace

bool EncodeBmpFile(const KitImage& image, const char* path) {
    if (!image.IsValid() || (image.BitsPerPixel() != 24 && image.BitsPerPixel() != 8)) return false;
    std::vector<KitColor> palette;
    if (image.BitsPerPixel() == 8) {
        palette = image.Palette();
        // An 8-bit picture without a palette is grey, and an 8-bit BMP needs a colour table, so a
        // grey ramp stands in: index 128 becomes 128, 128, 128.
        if (palette.empty()) {
            for (int i = 0; i < 256; ++i)
                palette.push_back(KitColor{uint8_t(i), uint8_t(i), uint8_t(i), 0});
        }
    }
    // Summed in 64 bits so that the total can be compared with what the 32-bit size field holds
    // before it is narrowed.
    const uint64_t pixelBytes = uint64_t(image.RowBytes()) * image.Height();
    // The pixels start at 54 for a 24-bit picture and at 54 + 256 * 4 = 1078 with a full palette.
    const uint64_t offset = kFileHeaderBytes + kInfoHeaderBytes + palette.size() * 4;
    if (offset + pixelBytes > 0xFFFFFFFFu) return false;

    // Fields not set below stay zero, among them the compression, where zero means plain
    // uncompressed rows.
    std::array<uint8_t, kFileHeaderBytes + kInfoHeaderBytes> header{};
    header[0] = 'B';
    header[1] = 'M';
    Put(header, 2, uint32_t(offset + pixelBytes), 4);
    Put(header, 10, uint32_t(offset), 4);
    Put(header, 14, kInfoHeaderBytes, 4);
    Put(header, 18, uint32_t(image.Width()), 4);
    Put(header, 22, uint32_t(image.Height()), 4);  // positive: bottom-up rows
    Put(header, 26, 1, 2);
    Put(header, 28, uint32_t(image.BitsPerPixel()), 2);
    Put(header, 34, uint32_t(pixelBytes), 4);
    Put(header, 38, 2835, 4);  // 72 dots per inch
    Put(header, 42, 2835, 4);
    Put(header, 46, uint32_t(palette.size()), 4);

    return WriteKitFile(path, [&](std::FILE* file) {
        bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
        for (const KitColor& c : palette) {
            const uint8_t entry[4] = {c.blue, c.green, c.red, 0};
            // After one failed write `ok` stays false, so nothing more is written and the result
            // makes WriteKitFile abandon the new file.
            ok = ok && std::fwrite(entry, 1, 4, file) == 4;
        }
        for (int y = 0; ok && y < image.Height(); ++y)
            ok = std::fwrite(image.BottomUpRow(y), 1, size_t(image.RowBytes()), file) ==
                 size_t(image.RowBytes());
        return ok;
    });
}

}  // namespace gfx
