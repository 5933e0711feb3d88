/*
 * Turns and mirrors pictures by working backwards: for each pixel of the result it computes which
 * stored pixel belongs there. An orientation number is first turned into a transform of three
 * flags, and the block functions size the new picture from it and copy pixel by pixel. Combining
 * two transforms uses the same mapping on a tiny picture, so the rule for coordinates exists in
 * one place. The functions that orient a block take ownership of it and hand back either that
 * block or a new one.
 */
#include "media/image/PictureTransform.h"

#include <array>
#include <cstring>
#include <utility>

namespace {

struct Point {
    int x;
    int y;
    bool operator==(const Point&) const = default;
};

// Where the shown pixel comes from in a stored picture of width x height.
Point SourceOf(PictureTransform t, int width, int height, Point shown) {
    // The swap comes first and the mirrors then act on stored coordinates; the other order would
    // give different turns. With orientation 6 and a stored picture 4 wide and 3 high, shown (0,
    // 0) maps to (0, 2): the bottom left corner moves to the top left, a clockwise turn.
    Point stored = t.transpose ? Point{shown.y, shown.x} : shown;
    if (t.mirrorX) stored.x = width - 1 - stored.x;
    if (t.mirrorY) stored.y = height - 1 - stored.y;
    return stored;
}

std::array<PictureTransform, 8> AllTransforms() {
    std::array<PictureTransform, 8> all;
    for (int i = 0; i < 8; ++i)
        all[size_t(i)] = PictureTransform{(i & 4) != 0, (i & 2) != 0, (i & 1) != 0};
    return all;
}

}  // namespace

PictureTransform TransformOfOrientation(int orientation) {
    switch (orientation) {
        case 2:
            return {false, true, false};
        case 3:
            return {false, true, true};
        case 4:
            return {false, false, true};
        case 5:
            return {true, false, false};
        case 6:
            return {true, false, true};  // turned clockwise
        case 7:
            return {true, true, true};
        case 8:
            return {true, true, false};  // turned counter-clockwise
        default:
            return {};
    }
}

PictureTransform QuarterTurn(bool counterClockwise) {
    return TransformOfOrientation(counterClockwise ? 8 : 6);
}

PictureTransform Then(PictureTransform first, PictureTransform second) {
    // The one transform that takes every pixel of a small asymmetric picture where the two in turn take it.
    constexpr int kWidth = 2, kHeight = 3;
    // A transposing step swaps the sides, so each stage needs its own size: 2 x 3 becomes 3 x 2
    // after one quarter turn and 2 x 3 again after a second.
    const int middleWidth = first.transpose ? kHeight : kWidth;
    const int middleHeight = first.transpose ? kWidth : kHeight;
    const int shownWidth = second.transpose ? middleHeight : middleWidth;
    const int shownHeight = second.transpose ? middleWidth : middleHeight;
    for (const PictureTransform candidate : AllTransforms()) {
        bool same = true;
        for (int y = 0; y < shownHeight && same; ++y) {
            for (int x = 0; x < shownWidth && same; ++x) {
                // Traced from the result back, so second is undone before first. For two clockwise
                // turns, shown (0, 0) comes from middle (0, 1) and that from stored (1, 2), which
                // matches the candidate with both mirrors and no transpose.
                const Point middle = SourceOf(second, middleWidth, middleHeight, {x, y});
                same =
                    SourceOf(first, kWidth, kHeight, middle) == SourceOf(candidate, kWidth, kHeight, {x, y});
            }
        }
        if (same) return candidate;
    }
    return {};  // not reached: the eight transforms form a group
}

int TransformBlockInto(CImgBlock* target, CImgBlock* source, PictureTransform transform) {
    // Pixels are copied as raw bytes, hence the equal depths.
    if (!target || !source || target->bitsPerPixel != source->bitsPerPixel) return 0;
    const int step = source->BytesPerPixel();
    if (step != 3 && step != 4) return 0;
    const int width = transform.transpose ? source->height : source->width;
    const int height = transform.transpose ? source->width : source->height;
    // The size must match exactly because nothing is clipped in the loop.
    if (target->width != width || target->height != height) return 0;
    BlockLock in(source);
    BlockLock out(target);
    if (!in || !out) return 0;
    // Source and target must not share pixels, since a pixel written early may still be needed as
    // a source later.
    for (int y = 0; y < height; ++y) {
        uint8_t* row = out.pixels() + ptrdiff_t(y) * target->stride;
        for (int x = 0; x < width; ++x) {
            const Point from = SourceOf(transform, source->width, source->height, {x, y});
            std::memcpy(row + ptrdiff_t(x) * step,
                        in.pixels() + ptrdiff_t(from.y) * source->stride + from.x * step, size_t(step));
        }
    }
    return 1;
}

std::unique_ptr<CImgBlock> OrientBlock(std::unique_ptr<CImgBlock> block, int orientation,
                                       CDDrawDisplay* display) {
    const PictureTransform transform = TransformOfOrientation(orientation);
    // A null block also leaves here, as null.
    if (!block || transform.IsIdentity()) return block;
    const int width = transform.transpose ? block->height : block->width;
    const int height = transform.transpose ? block->width : block->height;
    auto turned = CreateBlock(display, block->bitsPerPixel, width, height, true);
    // On failure the original is gone too, since this function owns it. That includes blocks of
    // other depths than 24 or 32 bits that need a turn.
    if (!turned || !TransformBlockInto(turned.get(), block.get(), transform)) return nullptr;
    // The copy moves pixel bytes but not the flag that says the fourth one is alpha.
    turned->hasAlpha = block->hasAlpha;
    return turned;
}

std::unique_ptr<CDIB> OrientDib(std::unique_ptr<CDIB> block, int orientation) {
    const PictureTransform transform = TransformOfOrientation(orientation);
    if (!block || transform.IsIdentity()) return block;
    const int width = transform.transpose ? block->height : block->width;
    const int height = transform.transpose ? block->width : block->height;
    auto turned = std::make_unique<CDIB>(block->bitsPerPixel, width, height, false);
    if (!turned->pixels || !TransformBlockInto(turned.get(), block.get(), transform)) return nullptr;
    turned->hasAlpha = block->hasAlpha;
    return turned;
}
