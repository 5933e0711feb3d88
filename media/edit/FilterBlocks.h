// What the editor's filters share: the cancel flag, and the two blocks of a filter locked together.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "media/image/CancelFlag.h"
#include "media/image/ImgBlock.h"

// The editor sets the flag (from any thread) to stop a running filter; the filters poll it before every
// pixel.
inline bool IsCancelled(const CancelFlag* cancel) {
    return cancel && cancel->load(std::memory_order_relaxed) != 0;
}

// A source and a target block locked for one filter pass. The pass is usable only when both gave pixels,
// share a depth of 24 or 32 bits and the source covers the target's width and height, so no row is read
// or written past its block. One block given twice is locked once.
class FilterBlocks {
  public:
    FilterBlocks(CImgBlock* target, CImgBlock* source)
        : m_targetLock(target), m_sourceLock(source != target ? source : nullptr) {
        if (!target || !source || !m_targetLock) return;
        m_target = m_targetLock.pixels();
        m_source = source != target ? m_sourceLock.pixels() : m_target;
        const int depth = target->bitsPerPixel;
        m_ok = m_source && (depth == 24 || depth == 32) && source->bitsPerPixel == depth &&
               source->width >= target->width && source->height >= target->height;
        if (!m_ok) return;
        width = target->width;
        height = target->height;
        bytesPerPixel = depth / 8;
        m_targetStride = target->stride;
        m_sourceStride = source->stride;
    }

    explicit operator bool() const { return m_ok; }
    uint8_t* TargetRow(int y) const { return m_target + ptrdiff_t(y) * m_targetStride; }
    const uint8_t* SourceRow(int y) const { return m_source + ptrdiff_t(y) * m_sourceStride; }

    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;

  private:
    BlockLock m_targetLock;
    BlockLock m_sourceLock;
    uint8_t* m_target = nullptr;
    const uint8_t* m_source = nullptr;
    int m_targetStride = 0;
    int m_sourceStride = 0;
    bool m_ok = false;
};

// One pixel's colour channels as the filters compute with them.
struct PixelRgb {
    int r;
    int g;
    int b;
};

// Runs a per-pixel colour function over the target (B, G, R written; a fourth byte is kept). Every pixel is
// read before it is written, so target and source may be one block. 1 when done, 0 when cancelled or when
// the blocks cannot be filtered.
template <class PixelFunction>
int MapPixels(CImgBlock* target, CImgBlock* source, const CancelFlag* cancel, PixelFunction&& function) {
    FilterBlocks blocks(target, source);
    if (!blocks) return 0;
    const int step = blocks.bytesPerPixel;
    for (int y = 0; y < blocks.height; ++y) {
        const uint8_t* in = blocks.SourceRow(y);
        uint8_t* out = blocks.TargetRow(y);
        for (int x = 0; x < blocks.width; ++x, in += step, out += step) {
            if (IsCancelled(cancel)) return 0;
            const PixelRgb result = function(PixelRgb{in[2], in[1], in[0]});
            out[0] = uint8_t(result.b);
            out[1] = uint8_t(result.g);
            out[2] = uint8_t(result.r);
        }
    }
    return 1;
}
