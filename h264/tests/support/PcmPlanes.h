// 8-bit 4:2:0 frames for the test streams: made of pseudo-random samples (never 0), cut into the I_PCM
// samples of a macroblock of the frame or of one of its fields, and laid out as ffmpeg's rawvideo yuv420p.
#pragma once

#include <cstdint>
#include <vector>

#include "h264/tests/support/SliceWriter.h"

namespace h264_test {

struct Planes {
    int width = 0, height = 0;  // luma samples; chroma is half of each
    std::vector<uint8_t> y, cb, cr;

    static Planes Random(int width, int height, uint32_t seed) {
        Planes p{width, height, {}, {}, {}};
        uint32_t state = seed * 2654435761u + 1;
        const auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return static_cast<uint8_t>(1 + (state >> 24) % 255);
        };
        for (auto* plane : {&p.y, &p.cb, &p.cr}) {
            const size_t size = plane == &p.y ? size_t(width) * height : size_t(width / 2) * (height / 2);
            plane->resize(size);
            for (uint8_t& sample : *plane)
                sample = next();
        }
        return p;
    }

    // yuv420p: the three planes one after another.
    std::vector<uint8_t> Raw() const {
        std::vector<uint8_t> raw(y);
        raw.insert(raw.end(), cb.begin(), cb.end());
        raw.insert(raw.end(), cr.begin(), cr.end());
        return raw;
    }
};

// Frame row of row r of a picture: structure 0 frame, 1 top field, 2 bottom field.
inline int FrameRow(int r, int structure) {
    return structure == 0 ? r : 2 * r + (structure == 2 ? 1 : 0);
}

// The I_PCM samples of macroblock (mbX, mbY) of the frame or of one of its fields.
inline PcmSamples SamplesOf(const Planes& p, int mbX, int mbY, int structure) {
    PcmSamples s;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            s.luma[size_t(16 * r + c)] =
                p.y[size_t(FrameRow(16 * mbY + r, structure)) * p.width + 16 * mbX + c];
    const int chromaWidth = p.width / 2;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            const size_t at = size_t(FrameRow(8 * mbY + r, structure)) * chromaWidth + 8 * mbX + c;
            s.cb[size_t(8 * r + c)] = p.cb[at];
            s.cr[size_t(8 * r + c)] = p.cr[at];
        }
    return s;
}

// Copies macroblock (mbX, mbY) of a frame or field from one frame into another.
inline void CopyMb(const Planes& from, Planes& to, int mbX, int mbY, int structure) {
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            const size_t at = size_t(FrameRow(16 * mbY + r, structure)) * from.width + 16 * mbX + c;
            to.y[at] = from.y[at];
        }
    const int chromaWidth = from.width / 2;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            const size_t at = size_t(FrameRow(8 * mbY + r, structure)) * chromaWidth + 8 * mbX + c;
            to.cb[at] = from.cb[at];
            to.cr[at] = from.cr[at];
        }
}

// Copies one field (structure 1 top, 2 bottom) of a frame into another frame.
inline void CopyField(const Planes& from, Planes& to, int structure) {
    for (int y = 0; y < to.height / 32; ++y)
        for (int x = 0; x < to.width / 16; ++x)
            CopyMb(from, to, x, y, structure);
}

}  // namespace h264_test
