#include <algorithm>

#include "playback/mpeg/MpegKernels.h"

namespace mpeg {
namespace {

struct ComponentRequest {
    const std::uint8_t* source;  // the plane's first sample
    int sourceFieldRow;          // 0, or the row of the field's first line
    std::uint8_t* target;        // likewise
    int targetFieldRow;
    int planeWidth;
    int planeHeight;
    int lx, lx2, w, h, x, y, dx, dy;
    bool average;
};

// Limits a vector component (half samples) so that a block at `position` of `size` samples, read in steps
// of `step` sample rows of `scale` (1 or 2) rows each from `first`, stays within `extent`. False when no
// vector keeps it inside.
bool ClampVector(int& vector, int position, int lastOffset, int extent, int first, int scale) {
    // Largest start s (in units of `scale`) with first + scale * (s + half) + lastOffset <= extent - 1.
    const int room = extent - 1 - first - lastOffset;
    if (room < 0) return false;
    const int maxStart = room / scale;
    if (position > maxStart) return false;
    vector = std::clamp(vector, -2 * position, 2 * (maxStart - position));
    return true;
}

void FormComponentPrediction(ComponentRequest r) {
    const int rowScale = r.lx / r.planeWidth;  // rows per unit of y
    const int rowStep = r.lx2 / r.planeWidth;  // rows between the rows of the block
    if (rowScale < 1 || rowStep < 1) return;
    if (!ClampVector(r.dx, r.x, r.w - 1, r.planeWidth, 0, 1)) return;
    if (!ClampVector(r.dy, r.y, rowStep * (r.h - 1), r.planeHeight, r.sourceFieldRow, rowScale)) return;
    std::uint8_t* dst = r.target + static_cast<std::ptrdiff_t>(r.targetFieldRow) * r.planeWidth +
                        static_cast<std::ptrdiff_t>(r.lx) * r.y + r.x;
    const std::uint8_t* src = r.source + static_cast<std::ptrdiff_t>(r.sourceFieldRow) * r.planeWidth +
                              static_cast<std::ptrdiff_t>(r.lx) * (r.y + (r.dy >> 1)) + r.x + (r.dx >> 1);
    const bool halfX = r.dx & 1, halfY = r.dy & 1;
    for (int row = 0; row < r.h; ++row, src += r.lx2, dst += r.lx2) {
        for (int i = 0; i < r.w; ++i) {
            int v;
            if (!halfX && !halfY) {
                v = src[i];
            } else if (!halfY) {
                v = (src[i] + src[i + 1] + 1) >> 1;
            } else if (!halfX) {
                v = (src[i] + src[i + r.lx] + 1) >> 1;
            } else {
                v = (src[i] + src[i + 1] + src[i + r.lx] + src[i + r.lx + 1] + 2) >> 2;
            }
            dst[i] = static_cast<std::uint8_t>(r.average ? (dst[i] + v + 1) >> 1 : v);
        }
    }
}

int HalveTowardZero(int v) {
    return v / 2;
}

}  // namespace

void FormPrediction(const PredictionRequest& p, const PlaneSizes& sizes) {
    // Field offsets in rows: lx2 / 2 samples is one row of a field-interleaved plane.
    const int lumaFieldRows = p.lx2 / 2 / sizes.lumaWidth;
    FormComponentPrediction({p.source.plane[0], p.sourceField * lumaFieldRows, p.target.plane[0],
                             p.targetField * lumaFieldRows, sizes.lumaWidth, sizes.lumaHeight, p.lx, p.lx2,
                             p.w, p.h, p.x, p.y, p.dx, p.dy, p.average});
    int h = p.h;
    if (h <= 1) {
        // A one-row luma block has a half-row chroma block: only the first field's row is predicted.
        if (p.sourceField == 1) return;
        h = 1;
    } else {
        h /= 2;
    }
    const int lx = p.lx / 2, lx2 = p.lx2 / 2;
    const int chromaFieldRows = lx2 / 2 / sizes.chromaWidth;
    for (int c = 1; c < 3; ++c)
        FormComponentPrediction({p.source.plane[c], p.sourceField * chromaFieldRows, p.target.plane[c],
                                 p.targetField * chromaFieldRows, sizes.chromaWidth, sizes.chromaHeight, lx,
                                 lx2, p.w / 2, h, p.x / 2, p.y / 2, HalveTowardZero(p.dx),
                                 HalveTowardZero(p.dy), p.average});
}

}  // namespace mpeg
