// Plane scalers under the resampling kernels. A plane is rows of `channels` interleaved byte samples; rows
// are fetched in non-decreasing order through a callback and written through another, so the same code
// serves whole blocks and row sources.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// Gives the bytes of source row i (0 <= i < sourceHeight); called with non-decreasing i.
using RowFetcher = std::function<const uint8_t*(int)>;
// Gives the destination bytes of target row y.
using RowSink = std::function<uint8_t*(int)>;

// A row may hold several parts scaled side by side with their own widths but the same rows (the Y, U and V
// rows of a YUV row source); without parts the whole row is one part.
struct RowPart {
    int sourceOffset;
    int sourceWidth;
    int targetOffset;
    int targetWidth;
};

struct PlaneGeometry {
    int sourceWidth;  // samples of a source row (all parts)
    int sourceHeight;
    int targetWidth;  // samples of a target row (all parts)
    int targetHeight;
    int channels;
    std::vector<RowPart> parts = {};
};

// Nearest neighbour: each target sample takes the source sample under its centre; repeated rows are copied.
// Only the source rows needed are fetched. Returns false when scratch memory cannot be had.
bool ScalePlaneNearest(const PlaneGeometry& g, const RowFetcher& fetch, const RowSink& sink);

// 16.16 fixed-point area average for reductions, linear interpolation for enlargements, a copy for equal
// sizes, independently per direction. Results round down at every step. Every source row is fetched once.
bool ScalePlaneFixed(const PlaneGeometry& g, const RowFetcher& fetch, const RowSink& sink);

// Exact area average in double precision (any ratio), rounded half up. Every source row is fetched once.
// When wantRow is given, only the target rows for which it returns true are written.
bool ScalePlaneExact(const PlaneGeometry& g, const RowFetcher& fetch, const RowSink& sink,
                     const std::function<bool(int)>& wantRow = nullptr);
