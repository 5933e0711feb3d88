// What the imaging kit's tests share: pictures made by ImageMagick, the same pictures as ImageMagick decodes
// them, hand-made PNG chunks, and the peak memory a decode takes.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gfx/imaging/KitImage.h"
#include "platform/gfx/imaging/PngChunkCrc.h"
#include "tests/support/Files.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TempDir.h"

namespace kit_test {

using test_support::ReadFileBytes;

// A picture made by ImageMagick, as bytes; the arguments end with a blank or a format prefix ("PNG24:").
inline std::vector<uint8_t> MakeWithImageMagick(const std::string& arguments, const std::string& extension) {
    const test_support::TempDir dir("kit");
    const std::string path = dir.File("picture." + extension);
    test_support::Magick("convert", arguments + "'" + path + "'");
    return ReadFileBytes(path);
}

// The file's pixels as ImageMagick decodes them: 8-bit R, G, B, A, rows top down.
inline std::vector<uint8_t> ImageMagickRgba(const std::string& path) {
    const std::string out = test_support::MagickOutput("convert", "'" + path + "' -depth 8 rgba:-");
    return std::vector<uint8_t>(out.begin(), out.end());
}

// The kit picture in the same layout (opaque when it has no alpha plane).
inline std::vector<uint8_t> KitRgba(const gfx::KitImage& picture) {
    std::vector<uint8_t> rgba;
    for (int y = picture.Height() - 1; y >= 0; --y) {
        for (int x = 0; x < picture.Width(); ++x) {
            gfx::KitColor c;
            EXPECT_TRUE(picture.PixelColor(x, y, &c));
            rgba.insert(rgba.end(), {c.red, c.green, c.blue, c.reserved});
        }
    }
    return rgba;
}

inline void PutBe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// Appends a chunk whose length field is `statedLength` (normally the data's size) with a correct checksum.
inline void AppendPngChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data,
                           uint32_t statedLength) {
    const size_t start = png.size();
    png.resize(start + 4);
    PutBe32(png, start, statedLength);
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    png.resize(png.size() + 4);
    PutBe32(png, png.size() - 4, gfx::PngChunkCrc(png.data() + start + 4, 4 + data.size()));
}

// A PNG signature and IHDR of the given size, 8-bit, of the given colour type.
inline std::vector<uint8_t> PngHeader(uint32_t width, uint32_t height, uint8_t colorType) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header(13, 0);
    PutBe32(header, 0, width);
    PutBe32(header, 4, height);
    header[8] = 8;
    header[9] = colorType;
    AppendPngChunk(png, "IHDR", header, 13);
    return png;
}

// The peak memory growth (KiB) of decoding a file that must be refused; -1 when it decoded after all.
inline long RefusalGrowthKiB(const std::vector<uint8_t>& bytes) {
    const test_support::PeakMemory measured = test_support::MeasurePeakMemory([&] {
        gfx::KitImage picture;
        return picture.DecodeMemory(bytes.data(), bytes.size(), gfx::KitFormat::Unknown) ? 1 : 0;
    });
    return measured.result == 0 ? measured.growthKb : -1;
}

}  // namespace kit_test
