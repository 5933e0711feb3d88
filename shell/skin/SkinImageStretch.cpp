/*
 * Resizes 24 and 32 bit images along one axis by copying whole lines of bytes, a line being a
 * column when horizontal and a row otherwise. RepeatLine builds a filler block from one line, and
 * both the block-building and the drawing path put such fillers between unchanged parts of the
 * source. StretchSkinImage returns a new block and can also shorten, while DrawSkinImageStretched
 * presents the parts directly on a canvas.
 */
#include "shell/skin/SkinImageStretch.h"

#include <algorithm>
#include <cstring>

#include "shell/skin/SkinElement.h"

namespace {

// Both depths have whole bytes per pixel, which the memcpy arithmetic in CopyLines relies on.
bool IsStretchable(CImgBlock* image) {
    return image && image->IsRgb() && image->width > 0 && image->height > 0 &&
           (image->bitsPerPixel == 24 || image->bitsPerPixel == 32);
}

// Copies `count` lines (columns when horizontal, else rows) from source position `from` to target position
// `to`.
void CopyLines(CImgBlock* source, CImgBlock* target, bool horizontal, int from, int to, int count) {
    // Ranges are not checked here: callers keep them inside both blocks, which must share depth
    // and cross size because the byte counts come from the source alone.
    if (count <= 0) return;
    BlockLock in(source);
    BlockLock out(target);
    if (!in || !out) return;
    const int bytes = source->BytesPerPixel();
    if (horizontal) {
        for (int y = 0; y < source->height; ++y)
            std::memcpy(out.pixels() + size_t(y) * target->stride + size_t(to) * bytes,
                        in.pixels() + size_t(y) * source->stride + size_t(from) * bytes,
                        size_t(count) * bytes);
    } else {
        for (int i = 0; i < count; ++i)
            std::memcpy(out.pixels() + size_t(to + i) * target->stride,
                        in.pixels() + size_t(from + i) * source->stride, size_t(source->width) * bytes);
    }
}

// A block whose every line along the axis repeats source line `line`, clamped into the image.
std::unique_ptr<CDIB> RepeatLine(CImgBlock* image, bool horizontal, int line, int count) {
    if (!IsStretchable(image) || count <= 0) return nullptr;
    const int length = horizontal ? image->width : image->height;
    // A split equal to the length, as DrawSkinImageStretched can pass, therefore repeats the last
    // line.
    line = std::clamp(line, 0, length - 1);
    auto result = horizontal ? std::make_unique<CDIB>(image->bitsPerPixel, count, image->height, false)
                             : std::make_unique<CDIB>(image->bitsPerPixel, image->width, count, false);
    if (!result->pixels) return nullptr;
    for (int i = 0; i < count; ++i)
        CopyLines(image, result.get(), horizontal, line, i, 1);
    return result;
}

}  // namespace

std::unique_ptr<CDIB> StretchImageColumn(CImgBlock* image, int column, int count) {
    return RepeatLine(image, true, column, count);
}

std::unique_ptr<CDIB> StretchImageRow(CImgBlock* image, int row, int count) {
    return RepeatLine(image, false, row, count);
}

std::unique_ptr<CDIB> StretchSkinImage(CImgBlock* image, bool horizontal, int newLength, int split) {
    if (!IsStretchable(image) || newLength <= 0 || newLength > kSkinMaxLength) return nullptr;
    const int length = horizontal ? image->width : image->height;
    if (split < 0 || split >= length) split = length / 2;
    if (split > newLength - 3) split = std::max(newLength - 3, 0);

    auto result = horizontal ? std::make_unique<CDIB>(image->bitsPerPixel, newLength, image->height, false)
                             : std::make_unique<CDIB>(image->bitsPerPixel, image->width, newLength, false);
    if (!result->pixels) return nullptr;
    CopyLines(image, result.get(), horizontal, 0, 0, split);
    int tail = split;
    if (length < newLength) {
        const int gap = newLength - length;
        auto repeated = RepeatLine(image, horizontal, split, gap);
        if (!repeated) return nullptr;
        CopyLines(repeated.get(), result.get(), horizontal, 0, split, gap);
        tail = split + gap;
    }
    const int rest = newLength - tail;
    CopyLines(image, result.get(), horizontal, length - rest, tail, rest);
    return result;
}

void DrawSkinImageStretched(CWindowCanvas* canvas, CImgBlock* image, int x, int y, int targetWidth,
                            int targetHeight, bool horizontal, int split1, int split2) {
    if (!canvas || !IsStretchable(image)) return;
    const int length = horizontal ? image->width : image->height;
    // Only the target size along the axis matters; across it the image keeps its own size. A
    // negative extra draws no filler and moves the later parts back over the earlier ones.
    const int extra = (horizontal ? targetWidth : targetHeight) - length;
    split1 = std::clamp(split1, 0, length);
    const bool twoSplits = split2 >= 0;
    if (twoSplits) split2 = std::clamp(split2, split1, length);
    // An odd extra gives its spare line to the second gap: 30 lines drawn at 41 with splits 10 and
    // 20 have gaps of 5 and 6, and the parts start at 0, 15 and 31.
    const int gap1 = twoSplits ? extra / 2 : extra;
    const int gap2 = extra - gap1;

    // Source lines [from, to) drawn with their start at `at` along the axis.
    auto drawSpan = [&](int from, int to, int at) {
        if (to <= from) return;
        const RECT source = horizontal ? RECT{from, 0, to, image->height} : RECT{0, from, image->width, to};
        canvas->Present(image, horizontal ? x + at : x, horizontal ? y : y + at, &source);
    };
    auto drawGap = [&](int line, int gap, int at) {
        if (gap <= 0) return;
        auto filler = RepeatLine(image, horizontal, line, gap);
        if (filler) canvas->Present(filler.get(), horizontal ? x + at : x, horizontal ? y : y + at, nullptr);
    };

    drawSpan(0, split1, 0);
    drawGap(split1, gap1, split1);
    int restStart = split1;
    int shift = gap1;
    if (twoSplits) {
        drawSpan(split1, split2, split1 + gap1);
        drawGap(split2, gap2, split2 + gap1);
        restStart = split2;
        shift = gap1 + gap2;
    }
    drawSpan(restStart, length, restStart + shift);
}
