// Helpers for the picture-reader tests: a temporary folder, running the outside tools (ImageMagick,
// exiftool, LibRaw's programs), and pictures as PPM/PGM files the tools compare with.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "media/image/ImgBlock.h"

namespace readers_test {

class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vistrelle-readers-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        m_path = pattern;
    }
    ~TempFolder() {
        if (std::getenv("VISTRELLE_KEEP_TEST_FILES")) return;  // for looking at a failure's files
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

  private:
    std::filesystem::path m_path;
};

// Quotes a file name for the shell.
inline std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct CommandResult {
    int status = -1;
    std::string output;  // stdout and stderr together
};

inline CommandResult Run(const std::string& command) {
    CommandResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        result.output.append(chunk, got);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The programs by their full names: a wrapper earlier on PATH must not change what is compared.
inline const char* kConvert = "/usr/bin/convert";
inline const char* kCompare = "/usr/bin/compare";

// Runs a command that must succeed.
inline std::string MustRun(const std::string& command) {
    const CommandResult result = Run(command);
    EXPECT_EQ(result.status, 0) << command << "\n" << result.output;
    return result.output;
}

// The number of differing pixels ImageMagick counts between two pictures (-1 when it cannot compare); a fuzz
// ("0.5%") lets values that close count as equal.
inline long CountDifferentPixels(const std::string& a, const std::string& b, const std::string& fuzz = "") {
    const std::string fuzzOption = fuzz.empty() ? "" : " -fuzz " + fuzz;
    const CommandResult result =
        Run(std::string(kCompare) + fuzzOption + " -metric AE " + Quote(a) + " " + Quote(b) + " null:");
    if (result.status > 1) {
        ADD_FAILURE() << "compare failed: " << result.output;
        return -1;
    }
    char* end = nullptr;
    const long count = std::strtol(result.output.c_str(), &end, 10);
    if (end == result.output.c_str()) {
        ADD_FAILURE() << "compare gave no count: " << result.output;
        return -1;
    }
    return count;
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The block's B, G, R as a binary PPM.
inline void WriteBlockPpm(CImgBlock* block, const std::string& path) {
    BlockLock lock(block);
    ASSERT_TRUE(lock);
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << block->width << " " << block->height << "\n255\n";
    const int step = block->BytesPerPixel();
    for (int y = 0; y < block->height; ++y) {
        const uint8_t* row = lock.pixels() + static_cast<size_t>(y) * block->stride;
        for (int x = 0; x < block->width; ++x) {
            const char rgb[3] = {static_cast<char>(row[x * step + 2]), static_cast<char>(row[x * step + 1]),
                                 static_cast<char>(row[x * step])};
            out.write(rgb, 3);
        }
    }
}

// The fourth bytes of a 32-bit block as a binary PGM.
inline void WriteAlphaPgm(CImgBlock* block, const std::string& path) {
    BlockLock lock(block);
    ASSERT_TRUE(lock);
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << block->width << " " << block->height << "\n255\n";
    for (int y = 0; y < block->height; ++y) {
        const uint8_t* row = lock.pixels() + static_cast<size_t>(y) * block->stride;
        for (int x = 0; x < block->width; ++x)
            out.put(static_cast<char>(row[x * 4 + 3]));
    }
}

// A block of seeded random colours with a few flat runs (so run-length coders meet both kinds of data).
inline std::unique_ptr<CDIB> MakePatternBlock(int bits, int width, int height, uint32_t seed) {
    auto block = std::make_unique<CDIB>(bits, width, height, false);
    std::mt19937 random(seed);
    BlockLock lock(block.get());
    const int step = bits / 8;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = lock.pixels() + static_cast<size_t>(y) * block->stride;
        for (int x = 0; x < width; ++x) {
            const bool flat = (y % 3 == 0) || (x > width / 2 && y % 2 == 0);
            for (int c = 0; c < step; ++c) {
                row[x * step + c] =
                    flat ? static_cast<uint8_t>(0xC0 + c * 20 + y) : static_cast<uint8_t>(random());
            }
            if (step == 4) row[x * 4 + 3] = 255;
        }
    }
    return block;
}

// Pixel-exact equality of the colour bytes of two blocks (the fourth byte is ignored).
inline bool SameColors(CImgBlock* a, CImgBlock* b) {
    if (a->width != b->width || a->height != b->height) return false;
    BlockLock la(a), lb(b);
    for (int y = 0; y < a->height; ++y) {
        for (int x = 0; x < a->width; ++x) {
            const uint8_t* pa = la.pixels() + static_cast<size_t>(y) * a->stride + x * a->BytesPerPixel();
            const uint8_t* pb = lb.pixels() + static_cast<size_t>(y) * b->stride + x * b->BytesPerPixel();
            if (pa[0] != pb[0] || pa[1] != pb[1] || pa[2] != pb[2]) return false;
        }
    }
    return true;
}

}  // namespace readers_test
