// Block and row-source resamplers over the plane scalers.
#include "media/image/kernels/Resample.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <memory>

#include "core/services/AlignedAlloc.h"
#include "core/services/CpuLevel.h"
#include "core/services/MyError.h"
#include "media/image/ImgBlock.h"
#include "media/image/kernels/ResampleCore.h"

namespace {

// Resizes pictures held in blocks or planar YUV buffers, or delivered row by row. Each path
// describes the sizes in a PlaneGeometry and passes two callbacks, one returning the bytes of a
// source row and the other the place for a target row; ScalePlane then selects the algorithm.
// Blocks of differing depth are converted before scaling, while delivered YUV rows are joined into
// one long row and split again afterwards. A row source must stay usable for one last call after
// scaling. The tables at the end choose the method by SIMD level.
enum class Method { Nearest, Fixed, Exact };

bool ScalePlane(Method method, const PlaneGeometry& g, const RowFetcher& fetch, const RowSink& sink) {
    switch (method) {
        case Method::Nearest:
            return ScalePlaneNearest(g, fetch, sink);
        case Method::Fixed:
            return ScalePlaneFixed(g, fetch, sink);
        case Method::Exact:
            return ScalePlaneExact(g, fetch, sink);
    }
    return false;
}

// Both blocks locked, same bytes per pixel.
bool ScaleBlockPixels(Method method, CImgBlock* target, uint8_t* targetPixels, CImgBlock* source,
                      const uint8_t* sourcePixels, int channels, int widthDivisor) {
    // For YUY2 the unit is a pixel pair: a width of 640 with divisor 2 becomes 320 units of four
    // channels.
    const PlaneGeometry g{source->width / widthDivisor, source->height, target->width / widthDivisor,
                          target->height, channels};
    if (g.sourceWidth < 1 || g.targetWidth < 1) return true;
    return ScalePlane(
        method, g, [&](int i) { return sourcePixels + ptrdiff_t(i) * source->stride; },
        [&](int y) { return targetPixels + ptrdiff_t(y) * target->stride; });
}

// Same depth on both sides: one pass over the locked pixels.
int ResampleSameDepth(Method method, CImgBlock* target, CImgBlock* source) {
    BlockLock dst(target), src(source);
    if (!dst || !src) return 0;
    const int bytes = target->bitsPerPixel / 8;
    // YUY2 surfaces: four-byte units of two pixels, averaged byte by byte.
    const bool pairUnits = bytes == 2 && method != Method::Nearest;
    // A 16-bit block for which IsRgb() holds does not get here with Fixed, because
    // ResampleRgbBlockFixed widens it first. Grouping by four keeps each luma and chroma byte
    // averaged with its own kind.
    return ScaleBlockPixels(method, target, dst.pixels(), source, src.pixels(), pairUnits ? 4 : bytes,
                            pairUnits ? 2 : 1)
               ? 1
               : 0;
}

int ResampleRgbBlockNearest(CImgBlock* target, CImgBlock* source) {
    if (!target || !source) return 0;
    if (target->bitsPerPixel == source->bitsPerPixel)
        return ResampleSameDepth(Method::Nearest, target, source);
    // Another depth is brought to the target's first.
    auto converted = CreateConvertedBlock(target->bitsPerPixel, source);
    return converted ? ResampleSameDepth(Method::Nearest, target, converted.get()) : 0;
}

// The target's depth chooses the route: 8 bits directly, other RGB up to 24 bits through 32-bit
// copies, the rest directly or after converting the source to the target's depth.
int ResampleRgbBlockFixed(CImgBlock* target, CImgBlock* source) {
    if (!target || !source) return 0;
    const int bits = target->bitsPerPixel;
    if (bits == 8) {
        // One byte per pixel (grey) is averaged as it is; other sources cannot become 8 bits.
        return source->bitsPerPixel == 8 ? ResampleSameDepth(Method::Fixed, target, source) : 0;
    }
    // 16-bit RGB packs its channels across byte borders, so averaging its bytes would mix colours.
    if (target->IsRgb() && bits <= 24) {
        // Resampled in 32 bits and converted back; the target stays as it was when a step fails.
        CDIB wideSource(32, source->width, source->height, false);
        CDIB wideTarget(32, target->width, target->height, false);
        if (!wideSource.pixels || !wideTarget.pixels) return 0;
        if (!ConvertBlockDepth(&wideSource, source)) return 0;
        if (!ResampleSameDepth(Method::Fixed, &wideTarget, &wideSource)) return 0;
        return ConvertBlockDepth(target, &wideTarget);
    }
    if (source->bitsPerPixel != bits) {
        auto converted = CreateConvertedBlock(bits, source);
        return converted ? ResampleSameDepth(Method::Fixed, target, converted.get()) : 0;
    }
    return ResampleSameDepth(Method::Fixed, target, source);
}

// Row sources: the kernel owns the row buffer the source fills.
int ResampleRgbRowsWith(Method method, int sourceWidth, int sourceHeight, CImgBlock* target,
                        RgbRowSource rowSource, void* context) {
    // The height must be at least 1 because the closing call asks for row sourceHeight - 1.
    if (!target || !rowSource || sourceWidth < 1 || sourceHeight < 1) return 0;
    BlockLock dst(target);
    if (!dst) return 0;
    const int bytes = std::max(target->bitsPerPixel / 8, 1);
    // Rounds the row up to a multiple of 4 bytes: 5 pixels of 3 bytes take 15, stored as 16.
    // size_t keeps the product from overflowing int.
    const size_t rowBytes = (size_t(sourceWidth) * bytes + 3) / 4 * 4;
    std::unique_ptr<uint8_t, decltype(&AlignedFree)> buffer(
        static_cast<uint8_t*>(AlignedAllocZeroed(rowBytes + 16)), AlignedFree);
    if (!buffer) return 0;
    RgbRowRecord record{buffer.get()};
    const PlaneGeometry g{sourceWidth, sourceHeight, target->width, target->height, bytes};
    const bool ok = ScalePlane(
        method, g,
        [&](int i) {
            // The one buffer is reused, so an earlier row is gone once the next is fetched.
            // record.row is read after the call, so a source may also point it at its own memory.
            rowSource(context, &record, i);
            return record.row;
        },
        [&](int y) { return dst.pixels() + ptrdiff_t(y) * target->stride; });
    // Runs even when scaling returned false, so a source that was started can still finish; the
    // early returns above skip it.
    rowSource(context, &record, sourceHeight - 1);
    return ok ? 1 : 0;
}

int ResampleRgbRowsNearest(int sw, int sh, CImgBlock* target, RgbRowSource source, void* context) {
    return ResampleRgbRowsWith(Method::Nearest, sw, sh, target, source, context);
}

int ResampleRgbRowsFixed(int sw, int sh, CImgBlock* target, RgbRowSource source, void* context) {
    try {
        return ResampleRgbRowsWith(Method::Fixed, sw, sh, target, source, context);
    } catch (...) {
        // Whatever the row source throws reaches the caller as one internal error.
        throw EMyInternalError();
    }
}

int ResampleYuvRowsWith(Method method, int sourceWidth, int sourceHeight, CYUV* target,
                        YuvRowSource rowSource, void* context) {
    if (!target || !rowSource || !target->buffer || sourceWidth < 1 || sourceHeight < 1) return 0;
    // Y, U and V share one allocation at multiples of rowBytes: width 100 gives 112, so U starts
    // at 112 and V at 224. Chroma is never wider than luma, so each part fits.
    const size_t rowBytes = (size_t(sourceWidth) + 15) / 16 * 16;
    const bool hasChroma = target->layout != kFormatGrey;
    const int cw = DeliveredChromaWidth(target->HasHalfWidthChroma(), sourceWidth);
    const int tcw = cw > 0 ? target->ChromaWidth() : 0;
    // One joined row Y | U | V, so the three planes are scaled from the same delivered rows in one pass.
    const int joinedSource = sourceWidth + (hasChroma ? 2 * cw : 0);
    const int joinedTarget = target->width + (hasChroma ? 2 * tcw : 0);
    using Buffer = std::unique_ptr<uint8_t, decltype(&AlignedFree)>;
    Buffer buffer(static_cast<uint8_t*>(AlignedAllocZeroed(3 * rowBytes)), AlignedFree);
    Buffer joined(static_cast<uint8_t*>(AlignedAllocZeroed(size_t(joinedSource) + 16)), AlignedFree);
    Buffer joinedOut(static_cast<uint8_t*>(AlignedAllocZeroed(size_t(joinedTarget) + 16)), AlignedFree);
    if (!buffer || !joined || !joinedOut) return 0;
    YuvRowRecord record{buffer.get(), buffer.get() + rowBytes, buffer.get() + 2 * rowBytes};

    PlaneGeometry g{joinedSource, sourceHeight, joinedTarget, target->height, 1};
    // Each part ties a span of the joined source to one of the joined target, which keeps the
    // planes apart at their borders. With the widths above, U maps 100..149 to 50..74 and V maps
    // 150..199 to 75..99.
    g.parts.push_back({0, sourceWidth, 0, target->width});
    if (hasChroma) {
        g.parts.push_back({sourceWidth, cw, target->width, tcw});
        g.parts.push_back({sourceWidth + cw, cw, target->width + tcw, tcw});
    }
    auto fetch = [&](int i) {
        rowSource(context, &record, i);
        uint8_t* j = joined.get();
        std::copy_n(record.y, sourceWidth, j);
        if (hasChroma) {
            // The source must deliver cw samples in U and in V, since exactly that many are
            // copied.
            std::copy_n(record.u, cw, j + sourceWidth);
            std::copy_n(record.v, cw, j + sourceWidth + cw);
        }
        return static_cast<const uint8_t*>(j);
    };
    // Each finished target row is split into its planes; with half-height chroma only odd rows give one,
    // and the last row of a picture one row high.
    int pending = -1;
    // Splits the row waiting in joinedOut into the target's planes. The callbacks give no signal
    // when a row is finished, so it stays pending until the next one is requested or scaling ends.
    auto flush = [&]() {
        if (pending < 0) return;
        const uint8_t* j = joinedOut.get();
        std::copy_n(j, target->width, target->yPlane + ptrdiff_t(pending) * target->yPitch);
        const bool half = target->HasHalfHeightChroma();
        // With half-height chroma, a picture of height 5 offers rows 1, 3 and 4 as chroma rows 0,
        // 1 and 2. The check against ChromaHeight() discards row 2 when the plane has only two
        // rows.
        if (hasChroma && (!half || (pending & 1) || pending == target->height - 1)) {
            const int chromaRow = half ? pending / 2 : pending;
            if (chromaRow < target->ChromaHeight()) {
                std::copy_n(j + target->width, tcw, target->uPlane + ptrdiff_t(chromaRow) * target->uPitch);
                std::copy_n(j + target->width + tcw, tcw,
                            target->vPlane + ptrdiff_t(chromaRow) * target->vPitch);
            }
        }
        pending = -1;
    };
    auto sink = [&](int y) {
        // Must come before the buffer is handed out again, or the previous row would be
        // overwritten unsaved.
        flush();
        pending = y;
        return joinedOut.get();
    };
    const bool ok = ScalePlane(method, g, fetch, sink);
    // The last row has no following sink call to store it.
    flush();
    rowSource(context, &record, sourceHeight - 1);
    return ok ? 1 : 0;
}

int ResampleYuvRowsExact(int sw, int sh, CYUV* target, YuvRowSource source, void* context) {
    return ResampleYuvRowsWith(Method::Exact, sw, sh, target, source, context);
}
int ResampleYuvRowsFixed(int sw, int sh, CYUV* target, YuvRowSource source, void* context) {
    return ResampleYuvRowsWith(Method::Fixed, sw, sh, target, source, context);
}

// Each plane is averaged over its own span, chroma planes with their own (halved) sizes.
int ResampleYuvBlockWith(Method method, CYUV* target, CYUV* source) {
    if (!target || !source || !target->buffer || !source->buffer) return 0;
    // Planes are scaled one to one with no layout conversion, so the layouts must match.
    if (target->layout != source->layout) return 0;
    auto plane = [&](const uint8_t* src, int sw, int sh, int sp, uint8_t* dst, int tw, int th, int tp) {
        const PlaneGeometry g{sw, sh, tw, th, 1};
        // An empty plane counts as done, so it does not fail the whole picture.
        if (sw < 1 || sh < 1 || tw < 1 || th < 1) return true;
        return ScalePlane(
            method, g, [&](int i) { return src + ptrdiff_t(i) * sp; },
            [&](int y) { return dst + ptrdiff_t(y) * tp; });
    };
    bool ok = plane(source->yPlane, source->width, source->height, source->yPitch, target->yPlane,
                    target->width, target->height, target->yPitch);
    if (source->layout != kFormatGrey) {
        const int sw = source->ChromaWidth(), sh = source->ChromaHeight();
        const int tw = target->ChromaWidth(), th = target->ChromaHeight();
        // A failed plane stops the ones after it; planes already scaled stay written.
        ok = ok && plane(source->uPlane, sw, sh, source->uPitch, target->uPlane, tw, th, target->uPitch);
        ok = ok && plane(source->vPlane, sw, sh, source->vPitch, target->vPlane, tw, th, target->vPitch);
    }
    return ok ? 1 : 0;
}

int ResampleYuvBlockExact(CYUV* target, CYUV* source) {
    return ResampleYuvBlockWith(Method::Exact, target, source);
}
int ResampleYuvBlockFixed(CYUV* target, CYUV* source) {
    return ResampleYuvBlockWith(Method::Fixed, target, source);
}

}  // namespace

int DeliveredChromaWidth(bool halfWidthChroma, int sourceWidth) {
    if (!halfWidthChroma) return sourceWidth;
    // Rounds down except at width 1: 8 gives 4, 7 gives 3, 1 gives 1.
    return sourceWidth == 1 ? 1 : sourceWidth / 2;
}

const ResampleRgbBlockKernel g_resampleRgbBlock[3] = {ResampleRgbBlockNearest, ResampleRgbBlockFixed,
                                                      ResampleRgbBlockFixed};
const ResampleRgbRowsKernel g_resampleRgbRows[3] = {ResampleRgbRowsNearest, ResampleRgbRowsFixed,
                                                    ResampleRgbRowsFixed};
const ResampleYuvRowsKernel g_resampleYuvRows[3] = {ResampleYuvRowsExact, ResampleYuvRowsFixed,
                                                    ResampleYuvRowsExact};
const ResampleYuvBlockKernel g_resampleYuvBlock[3] = {ResampleYuvBlockExact, ResampleYuvBlockFixed,
                                                      ResampleYuvBlockExact};

int ResampleRgbBlock(CImgBlock* target, CImgBlock* source) {
    // The level indexes the table unchecked and must be 0, 1 or 2.
    return g_resampleRgbBlock[CachedCpuSimdLevel()](target, source);
}

int ResampleYuvBlock(CYUV* target, CYUV* source) {
    return g_resampleYuvBlock[CachedCpuSimdLevel()](target, source);
}
