// The text half of GDI+ that the picture code draws with: font families, fonts by em size and style, string
// formats, and a Graphics that measures strings and draws them onto 32-bit B,G,R,A pixels. Glyphs come from
// the window layer's text engine (Pango through fontconfig, or the fixed-pitch engine tests install), so a
// test that swaps the engine gets exact, font-independent sizes here as well.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/WinGdi.h"

namespace Gdiplus {

enum Status { Ok = 0, GenericError = 1, InvalidParameter = 2, OutOfMemory = 3 };

enum FontStyle {
    FontStyleRegular = 0,
    FontStyleBold = 1,
    FontStyleItalic = 2,
    FontStyleBoldItalic = 3,
    FontStyleUnderline = 4,
    FontStyleStrikeout = 8
};

enum Unit { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2, UnitPoint = 3, UnitInch = 4, UnitDocument = 5 };

enum StringAlignment { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };

enum StringFormatFlags {
    StringFormatFlagsDirectionRightToLeft = 0x0001,
    StringFormatFlagsDirectionVertical = 0x0002,
    StringFormatFlagsNoFitBlackBox = 0x0004,
    StringFormatFlagsDisplayFormatControl = 0x0020,
    StringFormatFlagsNoFontFallback = 0x0400,
    StringFormatFlagsMeasureTrailingSpaces = 0x0800,
    StringFormatFlagsNoWrap = 0x1000,
    StringFormatFlagsLineLimit = 0x2000,
    StringFormatFlagsNoClip = 0x4000
};

using ARGB = uint32_t;

struct RectF {
    float X = 0;
    float Y = 0;
    float Width = 0;
    float Height = 0;
};

class FontFamily {
  public:
    explicit FontFamily(std::string_view name) : m_name(name) {}
    std::unique_ptr<FontFamily> Clone() const { return std::make_unique<FontFamily>(m_name); }
    const std::string& Name() const { return m_name; }
    Status GetLastStatus() const { return m_name.empty() ? InvalidParameter : Ok; }

  private:
    std::string m_name;
};

class Font {
  public:
    Font(const FontFamily* family, float emSize, int style = FontStyleRegular, Unit unit = UnitPoint);
    float GetSize() const { return m_emSize; }
    int GetStyle() const { return m_style; }
    Unit GetUnit() const { return m_unit; }
    Status GetLastStatus() const { return m_status; }
    // The engine works in whole pixels: the em size is rounded to the nearest one (at least 1).
    const LOGFONTA& EngineFont() const { return m_logFont; }

  private:
    float m_emSize = 0;
    int m_style = FontStyleRegular;
    Unit m_unit = UnitPoint;
    Status m_status = Ok;
    LOGFONTA m_logFont{};
};

class StringFormat {
  public:
    explicit StringFormat(int flags = 0, LANGID language = LANG_NEUTRAL)
        : m_flags(flags), m_language(language) {}
    Status SetAlignment(StringAlignment alignment) {
        m_alignment = alignment;
        return Ok;
    }
    Status SetLineAlignment(StringAlignment alignment) {
        m_lineAlignment = alignment;
        return Ok;
    }
    Status SetFormatFlags(int flags) {
        m_flags = flags;
        return Ok;
    }
    StringAlignment GetAlignment() const { return m_alignment; }
    StringAlignment GetLineAlignment() const { return m_lineAlignment; }
    int GetFormatFlags() const { return m_flags; }
    LANGID GetLanguage() const { return m_language; }

  private:
    int m_flags = 0;
    LANGID m_language = LANG_NEUTRAL;
    StringAlignment m_alignment = StringAlignmentNear;
    StringAlignment m_lineAlignment = StringAlignmentNear;
};

// Measures strings and draws them. Text is UTF-8; each '\n' starts a new line (lines are never wrapped).
// Drawing blends the brush colour into 32-bit B,G,R,A pixels (rows top-down) by the glyphs' coverage and is
// cut to the pixels and, unless StringFormatFlagsNoClip is set, to the layout rectangle.
class Graphics {
  public:
    // A Graphics for measuring only.
    Graphics() = default;
    Graphics(uint8_t* pixels, int width, int height, int stride)
        : m_pixels(pixels), m_width(width), m_height(height), m_stride(stride) {}

    Status Clear(ARGB colour);
    // The box the string occupies when drawn into the layout rectangle; a layout width or height of 0
    // leaves that dimension unbounded.
    Status MeasureString(std::string_view text, const Font& font, const RectF& layout,
                         const StringFormat* format, RectF* bounding) const;
    Status DrawString(std::string_view text, const Font& font, const RectF& layout,
                      const StringFormat* format, ARGB brush);

  private:
    uint8_t* m_pixels = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
};

}  // namespace Gdiplus
