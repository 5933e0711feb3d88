// Sharpen and blur over locked blocks; the row work goes through the kernel tables of the CPU level.
#include "media/edit/SharpenBlur.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/services/AlignedAlloc.h"
#include "core/services/CpuLevel.h"
#include "media/edit/kernels/FilterKernels.h"

namespace {

struct AlignedDeleter {
    void operator()(uint8_t* p) const { AlignedFree(p); }
};
using AlignedBytes = std::unique_ptr<uint8_t[], AlignedDeleter>;

AlignedBytes AllocateBytes(size_t bytes) {
    return AlignedBytes(static_cast<uint8_t*>(AlignedAlloc(bytes)));
}

// The source's pixels, the target's pixels and the geometry both filters walk. When source and target are
// one block the source rows come from a copy, so that no pixel is read after it was written.
class FilterPass {
  public:
    FilterPass(CImgBlock* source, CImgBlock* target)
        : m_sourceLock(source), m_targetLock(target != source ? target : nullptr) {
        if (!source || !target || !m_sourceLock) return;
        const int depth = source->bitsPerPixel;
        if ((depth != 24 && depth != 32) || target->bitsPerPixel != depth) return;
        if (source->width <= 0 || source->height <= 0) return;
        if (target->width < source->width || target->height < source->height) return;
        width = source->width;
        height = source->height;
        step = depth / 8;
        sourceStride = source->stride;
        targetStride = target->stride;
        m_source = m_sourceLock.pixels();
        m_target = target != source ? m_targetLock.pixels() : m_sourceLock.pixels();
        if (!m_target) return;
        if (target == source) {
            // Up to the end of the last row's pixels: a view into a larger block may end there.
            const size_t bytes = size_t(sourceStride) * size_t(height - 1) + size_t(width) * size_t(step);
            m_copy = AllocateBytes(bytes);
            if (!m_copy) return;
            std::memcpy(m_copy.get(), m_source, bytes);
            m_source = m_copy.get();
        }
        m_ok = true;
    }

    explicit operator bool() const { return m_ok; }
    const uint8_t* SourceRow(int y) const { return m_source + ptrdiff_t(y) * sourceStride; }
    uint8_t* TargetRow(int y) const { return m_target + ptrdiff_t(y) * targetStride; }

    int width = 0;
    int height = 0;
    int step = 0;
    int sourceStride = 0;
    int targetStride = 0;

  private:
    BlockLock m_sourceLock;
    BlockLock m_targetLock;
    const uint8_t* m_source = nullptr;
    uint8_t* m_target = nullptr;
    AlignedBytes m_copy;
    bool m_ok = false;
};

// ---- sharpen ----

// The general per-pixel form used on the outermost rows and columns: neighbours outside the picture take the
// nearest pixel inside. The fourth byte of a 32-bit pixel is cleared.
void SharpenEdgePixel(const FilterPass& pass, int x, int y, int k) {
    const int step = pass.step;
    const int left = std::max(x - 1, 0) * step, right = std::min(x + 1, pass.width - 1) * step;
    const uint8_t* above = pass.SourceRow(std::max(y - 1, 0));
    const uint8_t* row = pass.SourceRow(y);
    const uint8_t* below = pass.SourceRow(std::min(y + 1, pass.height - 1));
    const int centre = x * step;
    uint8_t* out = pass.TargetRow(y) + centre;
    for (int c = 0; c < 3; ++c) {
        const int sum = above[left + c] + above[centre + c] + above[right + c] + row[left + c] +
                        row[right + c] + below[left + c] + below[centre + c] + below[right + c];
        const int value = ((256 + 8 * k) * row[centre + c] - k * sum) >> 8;
        out[c] = uint8_t(std::clamp(value, 0, 255));
    }
    if (step == 4) out[3] = 0;
}

void SharpenEdgeRow(const FilterPass& pass, int y, int k) {
    for (int x = 0; x < pass.width; ++x)
        SharpenEdgePixel(pass, x, y, k);
}

// ---- blur ----

// The mean of an inner pixel and its four diagonal neighbours, per channel; the outermost rows and columns
// keep the source's pixels.
void BlurDiagonal24(const FilterPass& pass) {
    const int rowBytes = pass.width * 3;
    for (int y = 0; y < pass.height; ++y)
        std::memcpy(pass.TargetRow(y), pass.SourceRow(y), size_t(rowBytes));
    for (int y = 1; y < pass.height - 1; ++y) {
        const uint8_t* above = pass.SourceRow(y - 1);
        const uint8_t* row = pass.SourceRow(y);
        const uint8_t* below = pass.SourceRow(y + 1);
        uint8_t* out = pass.TargetRow(y);
        for (int i = 3; i < rowBytes - 3; ++i) {
            const int sum = above[i - 3] + above[i + 3] + row[i] + below[i - 3] + below[i + 3];
            out[i] = uint8_t(sum / 5);
        }
    }
}

// Separable binomial blur: each source row is filtered across once, into a ring of 2 x radius + 1 row
// buffers, just before the vertical pass first needs it; rows beyond the picture repeat the edge rows.
bool BlurBinomial(const FilterPass& pass, bool strong) {
    const int level = CachedCpuSimdLevel();
    const BlurRowKernel across = (strong ? g_blurRow5 : g_blurRow3)[level];
    const BlurColumnKernel down = (strong ? g_blurColumn5 : g_blurColumn3)[level];
    const int radius = strong ? 2 : 1;
    const int taps = 2 * radius + 1;
    const size_t rowBytes = (size_t(pass.width) * size_t(pass.step) + 15) / 16 * 16;
    std::vector<AlignedBytes> ring;
    for (int i = 0; i < taps; ++i) {
        ring.push_back(AllocateBytes(rowBytes));
        if (!ring.back()) return false;
    }
    const auto buffered = [&](int y) { return ring[size_t(std::clamp(y, 0, pass.height - 1) % taps)].get(); };

    int nextRow = 0;
    const uint8_t* rows[5];
    for (int y = 0; y < pass.height; ++y) {
        for (const int last = std::min(y + radius, pass.height - 1); nextRow <= last; ++nextRow) {
            across(pass.SourceRow(nextRow), buffered(nextRow), pass.width, pass.step);
        }
        for (int j = 0; j < taps; ++j)
            rows[j] = buffered(y - radius + j);
        down(rows, pass.TargetRow(y), pass.width * pass.step);
    }
    return true;
}

}  // namespace

void SharpenBlock(CImgBlock* source, CImgBlock* target, int amount) {
    if (!source || !target || source->width <= 15 || target->height <= 15) return;
    const FilterPass pass(source, target);
    if (!pass) return;

    const int k = (std::clamp(amount, 0, kMaxSharpenAmount) * 96) >> 8;
    // The inner rows run with both weights scaled to 1/64 (centre rounded down to a multiple of 32,
    // neighbours to a multiple of 4) so that the products fit 16-bit lanes.
    const int centreWeight = ((256 + 8 * k) >> 5) * 8;
    const int neighbourWeight = k >> 2;
    const SharpenRowKernel inner = g_sharpenInnerRow[CachedCpuSimdLevel()];

    SharpenEdgeRow(pass, 0, k);
    const int innerBytes = (pass.width - 2) * pass.step;
    for (int y = 1; y < pass.height - 1; ++y) {
        inner(pass.SourceRow(y - 1) + pass.step, pass.SourceRow(y) + pass.step,
              pass.SourceRow(y + 1) + pass.step, pass.TargetRow(y) + pass.step, innerBytes, pass.step,
              centreWeight, neighbourWeight);
    }
    for (int y = 1; y < pass.height - 1; ++y) {
        SharpenEdgePixel(pass, 0, y, k);
        SharpenEdgePixel(pass, pass.width - 1, y, k);
    }
    SharpenEdgeRow(pass, pass.height - 1, k);
}

void BlurBlock(CImgBlock* source, CImgBlock* target, bool strong) {
    if (!source || !target || source->height <= 8 || source->width <= 8) return;
    const FilterPass pass(source, target);
    if (!pass) return;
    if (pass.step == 3 && dynamic_cast<CDIB*>(source)) {
        BlurDiagonal24(pass);
    } else {
        BlurBinomial(pass, strong);
    }
}
