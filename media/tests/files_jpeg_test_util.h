// Helpers of the media-file tests: a temporary folder, running the reference tools, PPM/PGM files and
// deterministic test pictures.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "media/image/ImgBlock.h"
#include "tests/support/Commands.h"
#include "tests/support/Files.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Pnm.h"
#include "tests/support/TempDir.h"

struct FilesTempDir : test_support::TempDir {
    FilesTempDir() : TempDir("files") {}
};

using test_support::CommandOutput;
using test_support::Magick;
using test_support::RunMagick;
using test_support::RunQuiet;

using test_support::Pnm;
using test_support::ReadFileBytes;
using test_support::ReadPnm;
using test_support::WriteFileBytes;
using test_support::WritePnm;

// A picture with smooth gradients, hard edges and fine detail, the same on every run.
inline Pnm MakeTestPicture(int width, int height, int channels = 3) {
    Pnm pnm{width, height, channels, std::vector<uint8_t>(size_t(width) * height * channels)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = pnm.data.data() + (size_t(y) * width + x) * channels;
            const int r = x * 255 / std::max(width - 1, 1);
            const int g = y * 255 / std::max(height - 1, 1);
            const int b = ((x / 8 + y / 8) & 1) ? 200 : 40;
            const int detail = (x * 7 + y * 13) % 23;
            if (channels == 1) {
                p[0] = uint8_t((r + g + b) / 3 + detail);
            } else {
                p[0] = uint8_t(r);
                p[1] = uint8_t(g ^ detail);
                p[2] = uint8_t(b + detail);
            }
        }
    }
    return pnm;
}

// Largest channel difference between a 24/32-bit block (B,G,R) or a grey picture and a PNM.
inline int MaxDifference(CImgBlock* block, const Pnm& pnm) {
    BlockLock lock(block);
    if (!lock || block->width != pnm.width || block->height != pnm.height) return 9999;
    const int bytes = block->bitsPerPixel / 8;
    int worst = 0;
    for (int y = 0; y < pnm.height; ++y) {
        const uint8_t* row = lock.pixels() + ptrdiff_t(y) * block->stride;
        for (int x = 0; x < pnm.width; ++x) {
            const uint8_t* p = row + x * bytes;
            const uint8_t* q = pnm.At(x, y);
            for (int c = 0; c < 3; ++c) {
                const int expected = pnm.channels == 1 ? q[0] : q[2 - c];
                worst = std::max(worst, std::abs(int(p[c]) - expected));
            }
        }
    }
    return worst;
}

// Mean absolute channel difference (for lossy round trips).
inline double MeanDifference(CImgBlock* block, const Pnm& pnm) {
    BlockLock lock(block);
    if (!lock || block->width != pnm.width || block->height != pnm.height) return 9999;
    const int bytes = block->bitsPerPixel / 8;
    double sum = 0;
    for (int y = 0; y < pnm.height; ++y) {
        const uint8_t* row = lock.pixels() + ptrdiff_t(y) * block->stride;
        for (int x = 0; x < pnm.width; ++x) {
            const uint8_t* p = row + x * bytes;
            const uint8_t* q = pnm.At(x, y);
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int(p[c]) - (pnm.channels == 1 ? q[0] : q[2 - c]));
        }
    }
    return sum / (double(pnm.width) * pnm.height * 3);
}

// Fills a 24/32-bit block from a PNM (R,G,B into B,G,R order).
inline void FillBlock(CImgBlock* block, const Pnm& pnm) {
    BlockLock lock(block);
    const int bytes = block->bitsPerPixel / 8;
    for (int y = 0; y < pnm.height; ++y) {
        uint8_t* row = lock.pixels() + ptrdiff_t(y) * block->stride;
        for (int x = 0; x < pnm.width; ++x) {
            const uint8_t* q = pnm.At(x, y);
            for (int c = 0; c < 3 && c < bytes; ++c)
                row[x * bytes + c] = pnm.channels == 1 ? q[0] : q[2 - c];
        }
    }
}

// Rounds of the random-damage tests; VISTRELLE_STRESS_ROUNDS runs longer sessions by hand.
inline int StressRounds(int normal) {
    const char* rounds = std::getenv("VISTRELLE_STRESS_ROUNDS");
    return rounds ? std::max(std::atoi(rounds), 1) : normal;
}
