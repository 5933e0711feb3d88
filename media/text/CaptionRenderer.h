// Captions and labels drawn onto pictures. A string becomes a coverage mask (a 32-bit block holding the text
// in pure blue on black, so each pixel's first byte is the text's coverage), and FillColorThroughMask paints
// a colour into a picture through it. CCaptionRenderer keeps a caption's font, colours and lines together
// with their masks, which are rendered once and reused for every frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "media/image/ImgBlock.h"
#include "platform/gfx/text/GdiPlusText.h"

// Texts are limited to this many characters; longer ones are cut at a character boundary.
inline constexpr size_t kMaxTextCharacters = 259;
inline constexpr int kMaxCaptionLines = 101;

// The text with at most kMaxTextCharacters characters, never cut inside a UTF-8 sequence.
std::string_view LimitTextLength(std::string_view text);

// The mask of one string: measured in a 10000 x 10000 layout rectangle, as wide as the text plus 2 and as
// high as the text (plus 2 for a vertical format), the text drawn in the format's alignment. Null when the
// text is empty or no block can be made. With a display the block is one of its surfaces.
std::unique_ptr<CImgBlock> RenderTextToSurface(const Gdiplus::FontFamily* family, CDDrawDisplay* display,
                                               std::string_view text, float emSize, const int* fontStyle,
                                               const Gdiplus::StringFormat* format);

class CCaptionRenderer {
  public:
    CCaptionRenderer();
    CCaptionRenderer(const CCaptionRenderer&) = delete;
    CCaptionRenderer& operator=(const CCaptionRenderer&) = delete;
    virtual ~CCaptionRenderer();

    // Deletes every line mask; the lines stay.
    void FreeSurfaces();
    // The drag labels' look: style 7, no-fit-black-box format, regular face.
    void SetLabelStyle();
    // The text on a 32-bit block of its mask's size filled with the background (red, green, blue), painted
    // in textColour at baseSize. Null when the text or colour is missing or no mask can be made.
    std::unique_ptr<CDIB> RenderTextToDib(const char* text, const int* rgb);
    // Renders line 0 at currentSize when it is non-empty and has no mask.
    void RenderFirstLine();
    // Keeps masks only for the lines a frame shows: line 0 (unless withoutTitle) and lines first to
    // first + count - 1, rendering those that are missing; every other mask is deleted.
    void PrepareLineWindow(int first, int count, bool withoutTitle);

    // Replaces the caption's lines (at most kMaxCaptionLines are kept) and frees every mask, so that the
    // next frame renders the new texts.
    void SetLines(const std::vector<std::string>& newLines);
    // The mask of line k, rendered at currentSize when the line is non-empty and has none; null otherwise.
    CImgBlock* EnsureLineMask(int k);
    CImgBlock* LineMask(int k) const { return k >= 0 && k < lineCount ? lineMasks[k].get() : nullptr; }

    // Surfaces come from this display when one is set (it is not owned); without one masks are
    // system-memory blocks of the screen's 32-bit format.
    CDDrawDisplay* display = nullptr;
    std::array<std::string, kMaxCaptionLines> lines;
    std::array<std::unique_ptr<CImgBlock>, kMaxCaptionLines> lineMasks;
    int lineCount = 0;
    uint32_t textColour = 0xFFFFFF;
    uint32_t backColour = 0xFF0000;
    int style = 0;
    std::unique_ptr<Gdiplus::FontFamily> fontFamily;
    float baseSize = 30.0f;
    float currentSize = 30.0f;
    int fontStyle = Gdiplus::FontStyleRegular;
    std::unique_ptr<Gdiplus::StringFormat> stringFormat;

  private:
    void DeleteMask(int k);
};
