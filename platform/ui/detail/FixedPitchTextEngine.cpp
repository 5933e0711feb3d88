/*
 * Measures and draws text without any font file, giving each character the same cell, whose size
 * comes only from the LOGFONTA. Metrics, Width and Render all build on the same cell height and
 * advance, so layout and drawing agree. Text is counted in UTF-8 code points, not bytes.
 */
#include "platform/ui/TextEngine.h"

#include <cstdlib>

namespace platform::ui {
namespace {
int CellHeight(const LOGFONTA& f) {
    // A negative lfHeight counts by its size, and zero means 16.
    return f.lfHeight ? std::abs(static_cast<int>(f.lfHeight)) : 16;
}
}  // namespace

int FixedPitchTextEngine::Advance(const LOGFONTA& f) {
    return f.lfWidth > 0 ? static_cast<int>(f.lfWidth) : std::max(1, CellHeight(f) / 2);
}

FontMetrics FixedPitchTextEngine::Metrics(const LOGFONTA& f) {
    const int h = CellHeight(f);
    FontMetrics m;
    // The ascent takes the rounding, so both parts add up to the height: 16 gives 12 and 4, 10
    // gives 8 and 2.
    m.ascent = h - h / 4;
    m.descent = h / 4;
    m.averageCharWidth = m.maxCharWidth = Advance(f);
    return m;
}

int FixedPitchTextEngine::Width(const LOGFONTA& f, std::string_view text) {
    return static_cast<int>(Utf8Length(text)) * Advance(f);
}

TextMask FixedPitchTextEngine::Render(const LOGFONTA& f, std::string_view text) {
    const FontMetrics m = Metrics(f);
    const int adv = Advance(f);
    TextMask mask;
    mask.width = Width(f, text);
    mask.height = m.ascent + m.descent;
    mask.coverage.assign(static_cast<size_t>(mask.width) * mask.height, 0);
    // Blocks fill the lower half of the ascent: rows 6 to 11 for a height of 16.
    const int top = m.ascent / 2, bottom = m.ascent;
    size_t i = 0;
    for (int index = 0; i < text.size(); ++index) {
        const size_t next = Utf8Offset(text.substr(i), 1) + i;
        const bool blank = text.substr(i, next - i) == " " || text[i] == '\t';
        if (!blank) {
            for (int y = top; y < bottom; ++y)
                for (int x = index * adv; x < index * adv + adv - 1; ++x)
                    mask.coverage[static_cast<size_t>(y) * mask.width + x] = 255;
        }
        i = next;
    }
    return mask;
}

size_t Utf8Length(std::string_view text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Stops at the end of the text if it has fewer code points: in "aé", 1 gives 1, and 2 or more
// gives 3.
size_t Utf8Offset(std::string_view text, size_t codePoints) {
    size_t i = 0;
    while (i < text.size() && codePoints > 0) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
        --codePoints;
    }
    return i;
}

}  // namespace platform::ui
