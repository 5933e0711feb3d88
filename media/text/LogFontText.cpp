/*
 * Turns one line of text into a 32-bit block and paints it in colour onto another block. The text
 * is measured and rendered through GDI+, with GDI's DrawText as the fallback measurement, and the
 * result serves as a mask through which DrawTextOnBlock fills the colour. When no mask could be
 * made, nothing is painted.
 */
#include "media/text/LogFontText.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "media/image/PixelOps.h"
#include "media/text/CaptionRenderer.h"
#include "platform/gfx/text/GdiPlusText.h"
#include "platform/ui/WinUser.h"

namespace {

// a x b / c rounded half away from zero, -1 when c is 0 (as the system's MulDiv).
int MulDivRounded(int a, int b, int c) {
    if (c == 0) return -1;
    // The product is taken in 64 bits so that two large ints cannot overflow before the division.
    // Adding half the divisor to the magnitude does the rounding: 7 x 1 / 2 gives (7 + 1) / 2 = 4,
    // and -7 gives -4.
    const int64_t product = int64_t{a} * b;
    const int64_t half = std::llabs(int64_t{c}) / 2;
    const bool negative = (product < 0) != (c < 0);
    const int64_t magnitude = (std::llabs(product) + half) / std::llabs(int64_t{c});
    return static_cast<int>(negative ? -magnitude : magnitude);
}

int ScreenDotsPerInch() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    // 96 stands in both for a missing DC and for a non-positive reading, so the divisor
    // LogFontEmSize gets from here is never 0.
    return dpi > 0 ? dpi : 96;
}

}  // namespace

void InitVerdanaLogFont(LOGFONTA* font, int height, int weight) {
    if (!font) return;
    *font = LOGFONTA{};
    font->lfHeight = height;
    font->lfWeight = weight;
    font->lfCharSet = DEFAULT_CHARSET;
    font->lfOutPrecision = 0;
    font->lfClipPrecision = 0;
    font->lfQuality = CLEARTYPE_NATURAL_QUALITY;
    font->lfPitchAndFamily = FF_SWISS;
    std::strcpy(font->lfFaceName, "Verdana");
}

float LogFontEmSize(const LOGFONTA& font, int dotsPerInch) {
    // The sign flips because a LOGFONT gives a character height as a negative number: height -16
    // at 96 dpi makes 72 x -16 / 96 = -12, so 12 is returned.
    return static_cast<float>(-MulDivRounded(72, font.lfHeight, dotsPerInch));
}

int LogFontStyle(const LOGFONTA& font) {
    return font.lfWeight == FW_BOLD ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular;
}

RECT MeasureTextGdi(const LOGFONTA& font, std::string_view text) {
    RECT rect{0, 0, 100000, 10000};
    HDC screen = GetDC(nullptr);
    if (!screen) return rect;
    HFONT hfont = CreateFontIndirectA(&font);
    HGDIOBJ previous = hfont ? SelectObject(screen, hfont) : nullptr;
    // DrawTextA is given length -1 and so needs a terminator, which a string_view does not
    // promise; the std::string copy supplies it.
    const std::string limited(LimitTextLength(text));
    DrawTextA(screen, limited.c_str(), -1, &rect, DT_CALCRECT);
    if (hfont) {
        // A font must be out of the DC before it is deleted.
        SelectObject(screen, previous);
        DeleteObject(hfont);
    }
    ReleaseDC(nullptr, screen);
    return rect;
}

std::unique_ptr<CImgBlock> RenderLogFontText(CDDrawDisplay* display, const LOGFONTA& font,
                                             std::string_view text) {
    try {
        const std::string_view limited = LimitTextLength(text);
        Gdiplus::StringFormat format(0, LANG_NEUTRAL);
        format.SetAlignment(Gdiplus::StringAlignmentCenter);
        format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
        // The name is read up to LF_FACESIZE at most, so one that fills the array without a
        // terminator stays bounded.
        const Gdiplus::FontFamily family(
            std::string_view(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE)));
        const Gdiplus::Font gdiFont(&family, LogFontEmSize(font, ScreenDotsPerInch()), LogFontStyle(font),
                                    Gdiplus::UnitPixel);
        const Gdiplus::Graphics measuring;
        Gdiplus::RectF box;
        measuring.MeasureString(limited, gdiFont, Gdiplus::RectF{}, &format, &box);
        float width = 0, height = 0;
        if (box.Width > 0 && box.Height > 0) {
            // Leaves a spare pixel each way: a box of 40.3 x 15.2 becomes 41.3 x 16.2, cut to a 41
            // x 16 surface below.
            width = box.Width + 1.0f;
            height = box.Height + 1.0f;
        } else {
            const RECT extent = MeasureTextGdi(font, limited);
            width = static_cast<float>(extent.right - extent.left + 1);
            height = static_cast<float>(extent.bottom - extent.top + 1);
        }
        if (width <= 0 || height <= 0) return nullptr;
        const int surfaceWidth = static_cast<int>(width), surfaceHeight = static_cast<int>(height);
        if (surfaceWidth <= 0 || surfaceHeight <= 0) return nullptr;

        std::unique_ptr<CImgBlock> surface = CreateBlock(display, 32, surfaceWidth, surfaceHeight, false);
        if (!surface) return nullptr;
        FillBlockRect(0, 0, surfaceWidth, surfaceHeight, 0, surface.get());
        BlockLock lock(surface.get());
        if (!lock) return nullptr;
        Gdiplus::Graphics graphics(lock.pixels(), surfaceWidth, surfaceHeight, surface->stride);
        graphics.Clear(0xFF000000);
        // Opaque blue on black leaves the glyph coverage in the lowest colour byte of each pixel.
        graphics.DrawString(limited, gdiFont, Gdiplus::RectF{0, 0, width, height}, &format, 0xFF0000FF);
        return surface;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void DrawTextOnBlock(CImgBlock* target, CDDrawDisplay* display, std::string_view text, const LOGFONTA& font,
                     int x, int y) {
    const std::unique_ptr<CImgBlock> mask = RenderLogFontText(display, font, text);
    if (mask) FillColorThroughMask(kBlockHintColour, target, x, y, mask.get(), 0x10000);
}
