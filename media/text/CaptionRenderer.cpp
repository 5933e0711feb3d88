/*
 * Turns strings into coverage masks and manages the masks of a caption's lines. A mask is rendered
 * on first request and then reused, and it is tied to its line by index alone. Changes to the
 * font, size or format therefore show only after the old mask has been deleted. Labels take a
 * separate path that renders a temporary mask and returns a finished coloured block.
 */
#include "media/text/CaptionRenderer.h"

#include <algorithm>
#include <new>

#include "media/image/PixelOps.h"
#include "platform/ui/TextEngine.h"

std::string_view LimitTextLength(std::string_view text) {
    return text.substr(0, platform::ui::Utf8Offset(text, kMaxTextCharacters));
}

std::unique_ptr<CImgBlock> RenderTextToSurface(const Gdiplus::FontFamily* family, CDDrawDisplay* display,
                                               std::string_view text, float emSize, const int* fontStyle,
                                               const Gdiplus::StringFormat* format) {
    try {
        const std::string_view limited = LimitTextLength(text);
        const Gdiplus::Font font(family, emSize, fontStyle ? *fontStyle : Gdiplus::FontStyleRegular,
                                 Gdiplus::UnitPixel);
        const Gdiplus::Graphics measuring;
        Gdiplus::RectF box;
        measuring.MeasureString(limited, font, Gdiplus::RectF{0, 0, 10000, 10000}, format, &box);
        // The cast drops the fraction, and the 2 extra pixels more than make up for it: a measured
        // 57.6 becomes 59.
        const int width = static_cast<int>(box.Width) + 2;
        int height = static_cast<int>(box.Height);
        if (format && (format->GetFormatFlags() & Gdiplus::StringFormatFlagsDirectionVertical)) height += 2;
        // As the width already includes the extra 2, a horizontal text that measures as nothing is
        // rejected by its height.
        if (width <= 0 || height <= 0) return nullptr;

        std::unique_ptr<CImgBlock> surface = CreateBlock(display, 32, width, height, false);
        if (!surface) return nullptr;
        FillBlockRect(0, 0, width, height, 0, surface.get());
        // Declared after surface, so on an exception the lock is released before the block is
        // destroyed. On success only the ownership moves to the caller and the block itself stays
        // in place for the unlock.
        BlockLock lock(surface.get());
        if (!lock) return nullptr;
        Gdiplus::Graphics graphics(lock.pixels(), width, height, surface->stride);
        graphics.Clear(0xFF000000);
        // Opaque blue on black puts the coverage into the first byte of each pixel, including the
        // partial values of smoothed edges.
        graphics.DrawString(limited, font,
                            Gdiplus::RectF{0, 0, static_cast<float>(width), static_cast<float>(height)},
                            format, 0xFF0000FF);
        return surface;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CCaptionRenderer::CCaptionRenderer()
    : fontFamily(Gdiplus::FontFamily("Arial").Clone()),
      stringFormat(std::make_unique<Gdiplus::StringFormat>(0, LANG_NEUTRAL)) {
    stringFormat->SetAlignment(Gdiplus::StringAlignmentCenter);
}

CCaptionRenderer::~CCaptionRenderer() = default;

// Checked against the array size, not lineCount, so masks beyond the current lines can be deleted
// as well.
void CCaptionRenderer::DeleteMask(int k) {
    if (k >= 0 && k < kMaxCaptionLines) lineMasks[k].reset();
}

void CCaptionRenderer::FreeSurfaces() {
    for (auto& mask : lineMasks)
        mask.reset();
}

void CCaptionRenderer::SetLabelStyle() {
    style = 7;
    stringFormat->SetFormatFlags(Gdiplus::StringFormatFlagsNoFitBlackBox);
    fontStyle = Gdiplus::FontStyleRegular;
}

std::unique_ptr<CDIB> CCaptionRenderer::RenderTextToDib(const char* text, const int* rgb) {
    if (!text || !rgb) return nullptr;
    // Uses baseSize and a mask of its own, so neither the caption's frame-dependent size nor its
    // cached line masks are touched.
    const std::unique_ptr<CImgBlock> mask =
        RenderTextToSurface(fontFamily.get(), display, text, baseSize, &fontStyle, stringFormat.get());
    if (!mask) return nullptr;
    std::unique_ptr<CDIB> dib = CDIB::CreateFilled(rgb, mask->width, mask->height, 32);
    if (!dib || !dib->pixels) return nullptr;
    FillColorThroughMask(textColour, dib.get(), 0, 0, mask.get(), 0x10000);
    return dib;
}

// The renderer keeps ownership, and the pointer is valid until the mask is deleted. A failed
// rendering leaves the slot empty, so the next call tries again.
CImgBlock* CCaptionRenderer::EnsureLineMask(int k) {
    if (k < 0 || k >= lineCount) return nullptr;
    if (!lineMasks[k] && !lines[k].empty()) {
        lineMasks[k] = RenderTextToSurface(fontFamily.get(), display, lines[k], currentSize, &fontStyle,
                                           stringFormat.get());
    }
    return lineMasks[k].get();
}

void CCaptionRenderer::RenderFirstLine() {
    EnsureLineMask(0);
}

void CCaptionRenderer::PrepareLineWindow(int first, int count, bool withoutTitle) {
    first = std::clamp(first, 0, lineCount);
    if (!withoutTitle) {
        EnsureLineMask(0);
        for (int k = 1; k < first; ++k)
            DeleteMask(k);
    } else {
        for (int k = 0; k < first; ++k)
            DeleteMask(k);
    }
    const int end = std::min(first + std::max(count, 0), lineCount);
    for (int k = first; k < end; ++k)
        EnsureLineMask(k);
    for (int k = end; k < lineCount; ++k)
        DeleteMask(k);
}

void CCaptionRenderer::SetLines(const std::vector<std::string>& newLines) {
    // Without this, a new text would be drawn with the old mask at its index, because
    // EnsureLineMask looks only for a missing mask.
    FreeSurfaces();
    lineCount = static_cast<int>(std::min<size_t>(newLines.size(), kMaxCaptionLines));
    // Runs over the whole array so that texts beyond the new count are cleared.
    for (int k = 0; k < kMaxCaptionLines; ++k)
        lines[k] = k < lineCount ? newLines[k] : std::string();
}
