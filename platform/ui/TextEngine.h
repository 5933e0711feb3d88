// Text measuring and rendering behind the DC's text functions. The process uses Pango with fontconfig
// (faces the programs ask for are mapped onto installed ones: Verdana to DejaVu Sans, Arial to Liberation
// Sans); tests install the fixed-pitch engine, whose widths and glyph boxes are exact and font-independent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/WinGdi.h"

namespace platform::ui {

struct FontMetrics {
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int averageCharWidth = 0;
    int maxCharWidth = 0;
};

// Coverage of a line of text: 0..255 per pixel; (0, 0) is the pen position at the top of the line box.
struct TextMask {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;
};

class TextEngine {
  public:
    virtual ~TextEngine() = default;
    virtual FontMetrics Metrics(const LOGFONTA& font) = 0;
    // Advance width in pixels of UTF-8 text on one line.
    virtual int Width(const LOGFONTA& font, std::string_view text) = 0;
    virtual TextMask Render(const LOGFONTA& font, std::string_view text) = 0;
};

// Deterministic engine for tests: cell height |lfHeight| (16 when 0), every character advance height / 2
// (lfWidth when set), ascent = height - height / 4; each non-space glyph is a solid box one pixel narrower
// than its advance, covering the upper half of the line box's ascent part.
class FixedPitchTextEngine final : public TextEngine {
  public:
    FontMetrics Metrics(const LOGFONTA& font) override;
    int Width(const LOGFONTA& font, std::string_view text) override;
    TextMask Render(const LOGFONTA& font, std::string_view text) override;
    static int Advance(const LOGFONTA& font);
};

std::shared_ptr<TextEngine> MakePangoTextEngine();
// Installs the engine for every DC; nullptr restores the Pango engine. Returns the previous one.
std::shared_ptr<TextEngine> SetTextEngine(std::shared_ptr<TextEngine> engine);
TextEngine& GetTextEngine();
// The installed face a LOGFONT face name maps to.
std::string MapFontFace(std::string_view face);

// Number of UTF-8 code points, and the byte offset of code point n.
size_t Utf8Length(std::string_view text);
size_t Utf8Offset(std::string_view text, size_t codePoints);

}  // namespace platform::ui

namespace platform::ui {
// The lines DrawText shows for this text, rectangle and format in the DC's font (prefixes removed, tabs
// expanded, words wrapped and ellipses applied): what DrawText would draw, for tests and DT_MODIFYSTRING.
std::vector<std::string> LayoutDrawText(HDC hdc, std::string_view text, const RECT& rect, UINT format);
}  // namespace platform::ui
