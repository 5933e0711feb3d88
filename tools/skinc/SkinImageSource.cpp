/*
 * Turns the words of an image definition into an EmbeddedImage. MakeSourceImage picks the branch
 * by the first word: solid and gradient images are filled here pixel by pixel, "file" goes to the
 * BMP or PNG loader, and "draw" and "compose" are passed on with all their words. Each size is
 * checked before BlankImage allocates the pixels, and the loaders and fill loops rely on its row
 * layout. Faults are raised as std::runtime_error without a line number, which the caller has to
 * add.
 */
#include "SkinImageSource.h"

#include "SkinArtwork.h"
#include "SkinColour.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace skinc {
namespace {

// Also the limit that ParseSide spells out in its message. At 32 bits the largest image takes
// 131068 * 32767 = 4294705156 bytes, which still fits an unsigned 32-bit size.
constexpr int kMaxImageSide = 0x7FFF;

// The whole word must be the number: for "20px" std::stoi stops after 2 of 4 characters, so the
// word is refused.
int ParseSide(const std::string& word) {
    size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(word, &used);
    } catch (const std::exception&) {
        // The value stays 0 after a failed conversion, so the test below refuses the word, even an
        // empty one whose size equals `used`.
        used = 0;
    }
    if (used != word.size() || value <= 0 || value > kMaxImageSide)
        throw std::runtime_error("image side \"" + word + "\" is not a number from 1 to 32767");
    return value;
}

// Rounds a row up to a multiple of 4 bytes: 5 pixels at 24 bits are 15 bytes, and (15 + 3) & ~3
// gives 16. Rows of 32-bit pixels need no padding.
size_t RowBytes(int width, int bits) {
    return (size_t(width) * size_t(bits / 8) + 3) & ~size_t(3);
}

// The zero fill also sets the padding at the row ends, which SetPixel does not touch, so generated
// images have the same bytes on each run.
EmbeddedImage BlankImage(int width, int height, int bits) {
    EmbeddedImage image{width, height, bits, {}};
    image.pixels.assign(RowBytes(width, bits) * size_t(height), 0);
    return image;
}

// There is no bounds check: x and y must lie inside the image, and the pixels must have been sized
// by BlankImage.
void SetPixel(EmbeddedImage& image, int x, int y, Colour c) {
    uint8_t* p = image.pixels.data() + size_t(y) * RowBytes(image.width, image.bits) +
                 size_t(x) * size_t(image.bits / 8);
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
    // In a 24-bit image this byte already belongs to the next pixel or to the padding, so alpha is
    // dropped there.
    if (image.bits == 32) p[3] = c.a;
}

// Colours with alpha need 32 bits; opaque ones are embedded in 24.
int BitsFor(std::initializer_list<Colour> colours) {
    for (const Colour& c : colours)
        if (c.a != 255) return 32;
    return 24;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open image file " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads `bytes` bytes, lowest first, by starting at the highest: the bytes 18 00 become 0x18, that
// is 24. The caller must make sure that at + bytes stays within the data.
uint32_t Le(const std::vector<uint8_t>& d, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | d[at + size_t(i)];
    return v;
}

// An uncompressed 24- or 32-bit BMP (bottom-up or top-down).
EmbeddedImage LoadBmp(const std::string& path) {
    const std::vector<uint8_t> d = ReadFile(path);
    // 54 bytes are the 14-byte file header and the 40-byte info header, so the Le calls below,
    // which reach up to offset 33, stay inside the data.
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') throw std::runtime_error(path + " is not a BMP file");
    const uint32_t dataOffset = Le(d, 10, 4);
    const int32_t width = int32_t(Le(d, 18, 4));
    const int32_t rawHeight = int32_t(Le(d, 22, 4));
    const int bits = int(Le(d, 28, 2));
    const uint32_t compression = Le(d, 30, 4);
    // A negative height marks a file stored from the top row down. It is widened to 64 bits before
    // the sign is changed, because the lowest 32-bit value has no positive counterpart in 32 bits.
    const bool topDown = rawHeight < 0;
    const int64_t height = topDown ? -int64_t(rawHeight) : rawHeight;
    if ((bits != 24 && bits != 32) || (compression != 0 && !(compression == 3 && bits == 32)))
        throw std::runtime_error(path + ": only uncompressed 24- and 32-bit BMP files are embedded");
    // Must come before the allocation and the cast of height to int, as both values come straight
    // from the file.
    if (width <= 0 || width > kMaxImageSide || height <= 0 || height > kMaxImageSide)
        throw std::runtime_error(path + ": image size out of range");
    EmbeddedImage image = BlankImage(width, int(height), bits);
    const size_t rowBytes = RowBytes(width, bits);
    // The offset is compared first so that the subtraction cannot wrap around. Subtracting,
    // instead of adding the offset to the pixel size, also avoids an overflowing sum.
    if (dataOffset > d.size() || d.size() - dataOffset < rowBytes * size_t(height))
        throw std::runtime_error(path + ": the pixels are cut short");
    for (int y = 0; y < height; ++y) {
        // In a bottom-up file of 3 rows, image row 0 is file row 2. Whole rows can be copied
        // because BMP files pad them to 4 bytes just as RowBytes does.
        const size_t fileRow = size_t(topDown ? y : height - 1 - y);
        std::memcpy(image.pixels.data() + size_t(y) * rowBytes, d.data() + dataOffset + fileRow * rowBytes,
                    rowBytes);
    }
    return image;
}

// A PNG, embedded in 32 bits when it has transparency, else in 24.
EmbeddedImage LoadPng(const std::string& path) {
    png_image png{};
    // libpng's simplified reader wants the version set and the rest of the structure zeroed before
    // the first call.
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        throw std::runtime_error(path + ": " + png.message);
    if (png.width == 0 || png.width > kMaxImageSide || png.height == 0 || png.height > kMaxImageSide) {
        // The read ends here without png_image_finish_read, so the reader's memory has to be
        // released by hand.
        png_image_free(&png);
        throw std::runtime_error(path + ": image size out of range");
    }
    // The format of the file has to be read before the next line overwrites it with the format
    // wanted from libpng, which then converts to the B, G, R byte order of EmbeddedImage.
    const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    const int bits = alpha ? 32 : 24;
    EmbeddedImage image = BlankImage(int(png.width), int(png.height), bits);
    // The positive row stride makes libpng write the top row first, and passing RowBytes keeps its
    // rows in step with the padded layout.
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), png_int_32(RowBytes(image.width, bits)),
                               nullptr)) {
        png_image_free(&png);
        throw std::runtime_error(path + ": " + png.message);
    }
    return image;
}

// Only `text` is lowered, so `end` must be given in lower case: "Logo.PNG" matches ".png", but
// nothing matches ".PNG".
bool EndsWith(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) return false;
    for (size_t i = 0; i < end.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) != end[i])
            return false;
    return true;
}

// The count includes the leading keyword, so "solid" with its three arguments is 4.
void NeedWords(const std::vector<std::string>& words, size_t count, const char* usage) {
    if (words.size() != count) throw std::runtime_error(std::string("expected ") + usage);
}

}  // namespace

EmbeddedImage MakeSourceImage(const std::vector<std::string>& words, const std::string& imageFolder,
                              const std::map<std::string, EmbeddedImage>& defined) {
    if (words.empty())
        throw std::runtime_error("image without a source (solid, gradient, draw, compose or file)");
    const std::string& how = words[0];
    if (how == "draw") return DrawImage(words);
    if (how == "compose") return ComposeImage(words, defined);
    if (how == "solid") {
        NeedWords(words, 4, "solid <width> <height> <#colour>");
        const Colour c = ParseColour(words[3]);
        // The colour was parsed first because its alpha decides the depth of the image.
        EmbeddedImage image = BlankImage(ParseSide(words[1]), ParseSide(words[2]), BitsFor({c}));
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                SetPixel(image, x, y, c);
        return image;
    }
    if (how == "gradient") {
        NeedWords(words, 6, "gradient <width> <height> horizontal|vertical <#from> <#to>");
        if (words[3] != "horizontal" && words[3] != "vertical")
            throw std::runtime_error("gradient direction \"" + words[3] + "\" is not horizontal or vertical");
        const bool horizontal = words[3] == "horizontal";
        const Colour from = ParseColour(words[4]), to = ParseColour(words[5]);
        EmbeddedImage image = BlankImage(ParseSide(words[1]), ParseSide(words[2]), BitsFor({from, to}));
        // Counts the intervals, not the pixels, so that the first pixel is exactly `from` and the
        // last exactly `to`.
        const int steps = (horizontal ? image.width : image.height) - 1;
        // A weighted mean, with steps / 2 added to round to the nearest value. From 0 to 255 over
        // 4 pixels, steps is 3 and pixel 1 gets (0 * 2 + 255 * 1 + 1) / 3 = 85. A side of one
        // pixel has no interval, so it takes the start colour instead of dividing by zero.
        auto mix = [&](uint8_t a, uint8_t b, int at) {
            return steps == 0 ? a : uint8_t((a * (steps - at) + b * at + steps / 2) / steps);
        };
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const int at = horizontal ? x : y;
                SetPixel(image, x, y,
                         {mix(from.r, to.r, at), mix(from.g, to.g, at), mix(from.b, to.b, at),
                          mix(from.a, to.a, at)});
            }
        return image;
    }
    if (how == "file") {
        NeedWords(words, 2, "file <name>.bmp|.png");
        const std::string& name = words[1];
        // Without separators the name can only be looked up directly in the images folder.
        if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
            throw std::runtime_error("image file \"" + name + "\" must be a plain name in the images folder");
        const std::string path = imageFolder + "/" + name;
        // The extension picks the loader, and the loader then checks the content. The path keeps
        // the spelling of the source, which matters on case-sensitive file systems.
        if (EndsWith(name, ".bmp")) return LoadBmp(path);
        if (EndsWith(name, ".png")) return LoadPng(path);
        throw std::runtime_error("image file \"" + name + "\" is neither .bmp nor .png");
    }
    throw std::runtime_error("unknown image source \"" + how + "\" (solid, gradient, draw, compose or file)");
}

}  // namespace skinc
