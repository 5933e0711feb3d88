/*
 * Turns a font request into a LOGFONTA, then measures and draws strings by asking the current text
 * engine for metrics, widths and coverage masks. MeasureString and DrawString share one path:
 * split the text into lines, measure the block, align it in the layout. Drawing then blends glyph
 * masks and ruled lines into the caller's pixels through a single clipping routine. A Font that
 * failed to construct keeps its status, and both calls return it before the engine is asked. The
 * engine is looked up on use, so replacing it also affects fonts that already exist.
 */
#include "platform/gfx/text/GdiPlusText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/ui/TextEngine.h"

namespace Gdiplus {
namespace {

// Works at a fixed 96 pixels to the inch, with 72 points or 300 document units to the inch: 12
// points become 16 pixels. The remaining units pass through as pixels.
float EmPixels(float emSize, Unit unit) {
    switch (unit) {
        case UnitPoint:
            return emSize * 96.0f / 72.0f;
        case UnitInch:
            return emSize * 96.0f;
        case UnitDocument:
            return emSize * 96.0f / 300.0f;
        default:
            return emSize;
    }
}

// The views point into the caller's text, which must outlive them. The result has at least one
// line, and a final '\n' adds an empty one: "a\r\nb\n" gives "a", "b" and "", so it is three lines
// high.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        // Drops the '\r' of a "\r\n" pair, so it is neither measured nor drawn.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

struct TextBox {
    int width = 0;
    int ascent = 0;
    int descent = 0;
    int lineHeight = 0;
    int lines = 0;
    int Height() const { return lineHeight * lines; }
};

// The width is that of the widest line. Line height is ascent plus descent, with no extra leading
// between lines.
TextBox MeasureLines(const std::vector<std::string_view>& lines, const LOGFONTA& font) {
    auto& engine = platform::ui::GetTextEngine();
    const platform::ui::FontMetrics metrics = engine.Metrics(font);
    TextBox box;
    box.ascent = metrics.ascent;
    box.descent = metrics.descent;
    box.lineHeight = metrics.ascent + metrics.descent;
    box.lines = static_cast<int>(lines.size());
    for (const auto line : lines)
        box.width = std::max(box.width, engine.Width(font, line));
    return box;
}

// Gives the start of a run of the given size along one axis. With origin 0, extent 100 and size
// 50, centre gives 25 and far gives 50. Text larger than the extent starts before the origin: size
// 30 centred in extent 10 starts at -10.
float Align(StringAlignment alignment, float origin, float extent, float size) {
    if (extent <= 0) {
        // An unbounded dimension: centre and far alignment hang around the origin.
        if (alignment == StringAlignmentCenter) return origin - size / 2;
        if (alignment == StringAlignmentFar) return origin - size;
        return origin;
    }
    if (alignment == StringAlignmentCenter) return origin + (extent - size) / 2;
    if (alignment == StringAlignmentFar) return origin + extent - size;
    return origin;
}

// Coverage runs from 0 to 255. The 127 added before dividing rounds a rising value to the nearest
// step: from 0 towards 255 at coverage 128 is 32767 / 255 = 128.
uint8_t Blend(uint8_t under, uint8_t over, int coverage) {
    return static_cast<uint8_t>(under + ((over - under) * coverage + 127) / 255);
}

}  // namespace

Font::Font(const FontFamily* family, float emSize, int style, Unit unit)
    : m_emSize(emSize), m_style(style), m_unit(unit) {
    // Written as a negated comparison so that a NaN size is refused too. On failure m_logFont
    // stays zeroed, so callers must check the status before using it.
    if (!family || family->GetLastStatus() != Ok || !(emSize > 0)) {
        m_status = InvalidParameter;
        return;
    }
    const float pixels = EmPixels(emSize, unit);
    // By GDI convention a negative height means the em size rather than the cell height.
    // DrawString negates it again to get the em back.
    m_logFont.lfHeight = -std::max(1L, std::lround(pixels));
    m_logFont.lfWeight = (style & FontStyleBold) ? FW_BOLD : 400;
    m_logFont.lfItalic = (style & FontStyleItalic) ? 1 : 0;
    m_logFont.lfUnderline = (style & FontStyleUnderline) ? 1 : 0;
    m_logFont.lfStrikeOut = (style & FontStyleStrikeout) ? 1 : 0;
    m_logFont.lfCharSet = DEFAULT_CHARSET;
    m_logFont.lfQuality = ANTIALIASED_QUALITY;
    const std::string& name = family->Name();
    // A name too long for the field is cut, leaving one byte for the terminator.
    const size_t n = std::min(name.size(), sizeof(m_logFont.lfFaceName) - 1);
    std::memcpy(m_logFont.lfFaceName, name.data(), n);
    m_logFont.lfFaceName[n] = '\0';
}

// Overwrites all four channels, alpha included, without blending. The ARGB value is stored lowest
// byte first, so 0xFF000000 becomes the bytes 0, 0, 0, 255. Row bytes beyond the width are left
// alone.
Status Graphics::Clear(ARGB colour) {
    if (!m_pixels) return InvalidParameter;
    const uint8_t bgra[4] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                             static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 24)};
    for (int y = 0; y < m_height; ++y) {
        uint8_t* row = m_pixels + static_cast<ptrdiff_t>(y) * m_stride;
        for (int x = 0; x < m_width; ++x)
            std::memcpy(row + x * 4, bgra, 4);
    }
    return Ok;
}

Status Graphics::MeasureString(std::string_view text, const Font& font, const RectF& layout,
                               const StringFormat* format, RectF* bounding) const {
    if (!bounding) return InvalidParameter;
    *bounding = RectF{layout.X, layout.Y, 0, 0};
    // From here on an early return leaves the caller an empty box at the layout's origin, set just
    // above. No pixels are needed for measuring.
    if (font.GetLastStatus() != Ok) return font.GetLastStatus();
    if (text.empty()) return Ok;
    const StringFormat neutral;
    const StringFormat& f = format ? *format : neutral;
    const TextBox box = MeasureLines(SplitLines(text), font.EngineFont());
    const auto width = static_cast<float>(box.width), height = static_cast<float>(box.Height());
    bounding->Width = width;
    bounding->Height = height;
    // The block is placed by its widest line, while DrawString places each line by its own width.
    // Centred in a width of 100 with an advance of 10, "ab\ncde" has its box at 35 and its lines
    // at 40 and 35.
    bounding->X = Align(f.GetAlignment(), layout.X, layout.Width, width);
    bounding->Y = Align(f.GetLineAlignment(), layout.Y, layout.Height, height);
    return Ok;
}

Status Graphics::DrawString(std::string_view text, const Font& font, const RectF& layout,
                            const StringFormat* format, ARGB brush) {
    if (!m_pixels) return InvalidParameter;
    if (font.GetLastStatus() != Ok) return font.GetLastStatus();
    if (text.empty()) return Ok;
    const StringFormat neutral;
    const StringFormat& f = format ? *format : neutral;
    const LOGFONTA& logFont = font.EngineFont();
    const auto lines = SplitLines(text);
    const TextBox box = MeasureLines(lines, logFont);

    // The area drawing may touch: the pixels, and the layout rectangle unless clipping is off.
    int clipLeft = 0, clipTop = 0, clipRight = m_width, clipBottom = m_height;
    if (!(f.GetFormatFlags() & StringFormatFlagsNoClip)) {
        // A size of 0 or less sets no limit, matching how Align treats it as unbounded. Rounding
        // outwards keeps pixels the layout covers in part: X 0.5 with width 10 allows columns
        // 0..10.
        if (layout.Width > 0) {
            clipLeft = std::max(clipLeft, static_cast<int>(std::floor(layout.X)));
            clipRight = std::min(clipRight, static_cast<int>(std::ceil(layout.X + layout.Width)));
        }
        if (layout.Height > 0) {
            clipTop = std::max(clipTop, static_cast<int>(std::floor(layout.Y)));
            clipBottom = std::min(clipBottom, static_cast<int>(std::ceil(layout.Y + layout.Height)));
        }
    }

    const uint8_t colour[4] = {static_cast<uint8_t>(brush), static_cast<uint8_t>(brush >> 8),
                               static_cast<uint8_t>(brush >> 16), static_cast<uint8_t>(brush >> 24)};
    const int brushAlpha = colour[3];
    auto& engine = platform::ui::GetTextEngine();
    const float top = Align(f.GetLineAlignment(), layout.Y, layout.Height, static_cast<float>(box.Height()));
    for (size_t i = 0; i < lines.size(); ++i) {
        // An empty line draws nothing but still takes up its height, because penY is worked out
        // from the index.
        if (lines[i].empty()) continue;
        const auto lineWidth = static_cast<float>(engine.Width(logFont, lines[i]));
        // Glyphs are placed on whole pixels: the engine renders no sub-pixel offsets.
        const int penX =
            static_cast<int>(std::lround(Align(f.GetAlignment(), layout.X, layout.Width, lineWidth)));
        // The top is rounded once and whole line heights are added, so the spacing between lines
        // stays even.
        const int penY = static_cast<int>(std::lround(top)) + static_cast<int>(i) * box.lineHeight;
        // Both glyphs and rules write through here, so this test is what keeps them inside the
        // buffer and the layout. The right and bottom limits are exclusive. Brush alpha scales the
        // coverage: 100 at alpha 128 becomes 50.
        auto plot = [&](int x, int y, int coverage) {
            if (x < clipLeft || x >= clipRight || y < clipTop || y >= clipBottom) return;
            coverage = coverage * brushAlpha / 255;
            if (coverage == 0) return;
            uint8_t* px = m_pixels + static_cast<ptrdiff_t>(y) * m_stride + static_cast<ptrdiff_t>(x) * 4;
            for (int c = 0; c < 4; ++c)
                px[c] = Blend(px[c], colour[c], coverage);
        };
        // The mask's left and top are offsets from the pen position, and its coverage is stored
        // row by row.
        const platform::ui::TextMask mask = engine.Render(logFont, lines[i]);
        for (int my = 0; my < mask.height; ++my)
            for (int mx = 0; mx < mask.width; ++mx)
                plot(penX + mask.left + mx, penY + mask.top + my,
                     mask.coverage[static_cast<size_t>(my) * mask.width + mx]);
        // The engine draws glyphs only; underline and strikeout are ruled here across the line's advance.
        const int style = font.GetStyle();
        if (style & (FontStyleUnderline | FontStyleStrikeout)) {
            const int em = -logFont.lfHeight;
            // Rounds em / 14 to the nearest whole pixel, with one as the minimum: em 20 gives 1
            // and em 28 gives 2.
            const int thickness = std::max(1, (em + 7) / 14);
            const int width = static_cast<int>(lineWidth);
            auto rule = [&](int y) {
                for (int t = 0; t < thickness; ++t)
                    for (int x = 0; x < width; ++x)
                        plot(penX + x, y + t, 255);
            };
            // Centres the rule about half the descent below the baseline, and at least one pixel
            // below it. The strikeout sits a third of the ascent above the baseline instead.
            if (style & FontStyleUnderline)
                rule(penY + box.ascent + std::max(1, box.descent / 2) - thickness / 2);
            if (style & FontStyleStrikeout) rule(penY + box.ascent - box.ascent / 3 - thickness / 2);
        }
    }
    return Ok;
}

}  // namespace Gdiplus
