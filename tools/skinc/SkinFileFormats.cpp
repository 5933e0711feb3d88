/*
 * Converts embedded images, held as top-down rows of B, G, R and optional A bytes padded to four
 * bytes, into complete image files in memory. BMP and PNG keep the depth and alpha, while JPEG and
 * GIF read each pixel through OverWhite because they are written without alpha. EncodeForFileName
 * picks a still-image encoder by extension; animations are made by calling EncodeGif directly.
 * Failures in the PNG, JPEG and GIF libraries come out as std::runtime_error.
 */
#include "SkinFileFormats.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <strings.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <stdexcept>

namespace skinc {
namespace {

using Bytes = std::vector<uint8_t>;

// Rounds a row up to a multiple of four bytes: 5 pixels at 24 bits are 15 bytes, and (15 + 3) & ~3
// gives 16. The pixel buffer, the BMP rows and the PNG stride all depend on this one figure.
size_t RowBytes(const EmbeddedImage& image) {
    return (size_t(image.width) * size_t(image.bits / 8) + 3) & ~size_t(3);
}

// Appends the low bytes of v, least significant first, as BMP headers require.
void Put(Bytes& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// The pixel (x, y) as R, G, B over white.
std::array<uint8_t, 3> OverWhite(const EmbeddedImage& image, int x, int y) {
    const uint8_t* p = image.pixels.data() + size_t(y) * RowBytes(image) + size_t(x) * size_t(image.bits / 8);
    const int a = image.bits == 32 ? p[3] : 255;
    // Adding 127 before the division rounds to nearest: black at alpha 128 becomes (0 + 32385 +
    // 127) / 255 = 127.
    const auto over = [&](uint8_t c) { return uint8_t((c * a + 255 * (255 - a) + 127) / 255); };
    return {over(p[2]), over(p[1]), over(p[0])};
}

}  // namespace

Bytes EncodeBmp(const EmbeddedImage& image) {
    const size_t rowBytes = RowBytes(image);
    const uint32_t pixelBytes = uint32_t(rowBytes * size_t(image.height));
    Bytes out = {'B', 'M'};
    // The pixels start after a 14-byte file header and a 40-byte info header, hence 54 here and as
    // the data offset below.
    Put(out, 54 + pixelBytes, 4);
    Put(out, 0, 4);
    Put(out, 54, 4);
    Put(out, 40, 4);
    Put(out, uint32_t(image.width), 4);
    Put(out, uint32_t(image.height), 4);
    Put(out, 1, 2);
    Put(out, uint32_t(image.bits), 2);
    Put(out, 0, 4);
    Put(out, pixelBytes, 4);
    // Pixels per metre in both directions, about 72 per inch.
    Put(out, 2835, 4);
    Put(out, 2835, 4);
    Put(out, 0, 4);
    Put(out, 0, 4);
    // A positive height in the header means the bottom row comes first, so the rows are copied in
    // reverse. They already carry the padding BMP wants.
    for (int y = image.height - 1; y >= 0; --y) {
        const auto row = image.pixels.begin() + std::ptrdiff_t(size_t(y) * rowBytes);
        out.insert(out.end(), row, row + std::ptrdiff_t(rowBytes));
    }
    return out;
}

Bytes EncodePng(const EmbeddedImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = image.bits == 32 ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    png_alloc_size_t size = 0;
    const png_int_32 stride = png_int_32(RowBytes(image));
    // With no buffer given, libpng only works out the size needed; the second call does the
    // writing.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), stride, nullptr))
        throw std::runtime_error(std::string("PNG: ") + png.message);
    Bytes out(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.pixels.data(), stride, nullptr))
        throw std::runtime_error(std::string("PNG: ") + png.message);
    // The second call sets size to the bytes really written.
    out.resize(size);
    return out;
}

Bytes EncodeJpeg(const EmbeddedImage& image, int quality) {
    jpeg_compress_struct jpeg{};
    jpeg_error_mgr errors{};
    jpeg.err = jpeg_std_error(&errors);
    // The stock libjpeg handler ends the process. A replacement must not return to the library, so
    // this one throws.
    errors.error_exit = [](j_common_ptr) { throw std::runtime_error("JPEG: the encoder failed"); };
    jpeg_create_compress(&jpeg);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&jpeg, &buffer, &size);
    jpeg.image_width = JDIMENSION(image.width);
    jpeg.image_height = JDIMENSION(image.height);
    jpeg.input_components = 3;
    jpeg.in_color_space = JCS_RGB;
    // The defaults are chosen from in_color_space, so that field has to be set before this call.
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, quality, TRUE);
    jpeg_start_compress(&jpeg, TRUE);
    std::vector<uint8_t> row(size_t(image.width) * 3);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const auto rgb = OverWhite(image, x, y);
            std::copy(rgb.begin(), rgb.end(), row.begin() + std::ptrdiff_t(x) * 3);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&jpeg, rows, 1);
    }
    jpeg_finish_compress(&jpeg);
    // The memory destination allocated this buffer and jpeg_destroy_compress does not release it,
    // so the bytes are copied out and the buffer is freed by hand.
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&jpeg);
    free(buffer);
    return out;
}

Bytes EncodeGif(const std::vector<EmbeddedImage>& frames, int delay) {
    if (frames.empty()) throw std::runtime_error("GIF: no frames");
    const int width = frames[0].width, height = frames[0].height;
    // Palette: the 256 most frequent colours at 5 bits a channel (averaged within each bin); every pixel then
    // takes its nearest palette colour.
    struct Bin {
        uint64_t count = 0, r = 0, g = 0, b = 0;
    };
    std::map<uint32_t, Bin> bins;
    for (const EmbeddedImage& frame : frames) {
        if (frame.width != width || frame.height != height)
            throw std::runtime_error("GIF: frames differ in size");
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const auto c = OverWhite(frame, x, y);
                // The key packs the top five bits of each channel into 15 bits: (255, 128, 0)
                // becomes 31 << 10 | 16 << 5 | 0 = 32256. The full values are summed so that the
                // bin's average keeps its precision.
                Bin& bin = bins[uint32_t(c[0] >> 3) << 10 | uint32_t(c[1] >> 3) << 5 | uint32_t(c[2] >> 3)];
                ++bin.count;
                bin.r += c[0], bin.g += c[1], bin.b += c[2];
            }
    }
    std::vector<Bin> popular;
    for (const auto& [key, bin] : bins)
        popular.push_back(bin);
    std::sort(popular.begin(), popular.end(), [](const Bin& a, const Bin& b) { return a.count > b.count; });
    popular.resize(std::min<size_t>(popular.size(), 256));
    std::vector<GifColorType> colours(256, GifColorType{0, 0, 0});
    // A bin exists only once a pixel has fallen into it, so count is at least 1. Palette slots
    // past popular.size() stay black and nearest does not consider them.
    for (size_t i = 0; i < popular.size(); ++i)
        colours[i] = {GifByteType(popular[i].r / popular[i].count),
                      GifByteType(popular[i].g / popular[i].count),
                      GifByteType(popular[i].b / popular[i].count)};
    const auto nearest = [&](const std::array<uint8_t, 3>& c) {
        int best = 0, bestDistance = INT32_MAX;
        for (size_t i = 0; i < popular.size(); ++i) {
            const int dr = c[0] - colours[i].Red, dg = c[1] - colours[i].Green, db = c[2] - colours[i].Blue;
            const int distance = dr * dr + dg * dg + db * db;
            // The strict comparison keeps the earlier entry on a tie, which is the one at least as
            // frequent.
            if (distance < bestDistance) bestDistance = distance, best = int(i);
        }
        return GifPixelType(best);
    };

    Bytes out;
    int error = 0;
    // giflib hands each piece of output to the callback, which finds the vector through UserData.
    // Returning the full length reports the write as successful.
    GifFileType* gif = EGifOpen(
        &out,
        [](GifFileType* file, const GifByteType* data, int length) {
            auto* sink = static_cast<Bytes*>(file->UserData);
            sink->insert(sink->end(), data, data + length);
            return length;
        },
        &error);
    if (!gif) throw std::runtime_error("GIF: cannot start the encoder");
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    // From here on a failure clears ok, which skips the later writes but still lets the map and
    // the encoder be released below.
    bool ok = map && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
    EGifSetGifVersion(gif, true);
    const GifByteType loopName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    // Sub-block id 1 followed by a 16-bit repeat count, where 0 means repeat without end.
    const GifByteType loopForever[] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof loopName, loopName) == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof loopForever, loopForever) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    for (const EmbeddedImage& frame : frames) {
        // The 0x04 leaves each frame in place when the next is drawn, with no transparent colour.
        // The delay is stored low byte first, 300 as 0x2C, 0x01, so it must fit in 16 bits.
        const GifByteType control[] = {0x04, GifByteType(delay & 0xFF), GifByteType(delay >> 8), 0};
        ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof control, control) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < height; ++y) {
            for (int x = 0; x < width; ++x)
                line[size_t(x)] = nearest(OverWhite(frame, x, y));
            ok = EGifPutLine(gif, line.data(), width) == GIF_OK;
        }
    }
    // giflib keeps its own copy of the map, so this one can go before the file is closed.
    GifFreeMapObject(map);
    // The close stands first in the condition so that it also runs after an earlier failure.
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    if (!ok) throw std::runtime_error("GIF: the encoder failed");
    return out;
}

Bytes EncodeForFileName(const std::string& fileName, const EmbeddedImage& image) {
    const size_t dot = fileName.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : fileName.substr(dot);
    if (strcasecmp(extension.c_str(), ".bi") == 0) return EncodeBmp(image);
    if (strcasecmp(extension.c_str(), ".pn") == 0) return EncodePng(image);
    // JPEGs made by file name use a fixed quality of 90.
    if (strcasecmp(extension.c_str(), ".jp") == 0) return EncodeJpeg(image, 90);
    throw std::runtime_error("file \"" + fileName + "\" is not named .bi, .pn or .jp");
}

}  // namespace skinc
