// What the caption styles share: the frame being drawn, fitting masks into boxes, painting masks and parts
// of them, the ramps and fades, and the slides.
#pragma once

#include <cstdint>
#include <memory>

#include "media/image/ImgBlock.h"
#include "media/text/CaptionRenderer.h"

namespace caption {

inline constexpr int64_t kFull = 0x10000;

// Thrown when a temporary block cannot be made; DrawCaptionFrame turns it into false.
struct CaptionFailure {};

struct Frame {
    CCaptionRenderer& renderer;
    CImgBlock* target;
    int W;
    int H;
    int64_t p;
    int64_t d;
    int Bits() const { return target->bitsPerPixel; }
    bool Inside() const { return p > 0 && p < d; }
};

// A line's mask as a style uses it: the mask itself, or a scaled copy the glyphs own.
struct Glyphs {
    CImgBlock* block = nullptr;
    std::unique_ptr<CImgBlock> owned;
    int w = 0;
    int h = 0;
    explicit operator bool() const { return block != nullptr; }
};

// A new black block; throws CaptionFailure when it cannot be made.
std::unique_ptr<CDIB> NewBlock(int bits, int width, int height);
std::unique_ptr<CDIB> NewFilledBlock(int bits, int width, int height, uint32_t colour);
// Scales `source` (a rectangle of it, or all) into a rectangle of `destination`; throws on failure.
void Stretch(CImgBlock* destination, const RECT& rect, CImgBlock* source);

Glyphs Use(CImgBlock* mask);
// The mask scaled into a new black block of the given size (nothing when the size is empty).
Glyphs Scale(CImgBlock* mask, int bits, int width, int height);
// The mask when it fits the box, else scaled to min(mw, applied width) x min(mh, applied height). A box
// dimension is tested and applied separately because the reduced width is tested as W - W/5 but applied
// as 4W/5.
Glyphs Fit(CImgBlock* mask, int bits, int testWidth, int appliedWidth, int testHeight, int appliedHeight);
Glyphs FitFull(const Frame& f, CImgBlock* mask);
Glyphs FitReduced(const Frame& f, CImgBlock* mask);

// Paints textColour through the mask (or its part) at (x, y); strengths are clamped to 0..0x10000.
void Paint(const Frame& f, CImgBlock* destination, CImgBlock* mask, int x, int y, int64_t strength);
void PaintPart(const Frame& f, CImgBlock* destination, CImgBlock* mask, RECT part, int x, int y,
               int64_t strength);

// Ramps (entry and exit times) of the style groups.
int64_t RampFlight(int64_t d);   // styles 10, 12 to 15, 17
int64_t RampTwoLine(int64_t d);  // styles 21 to 25
int64_t RampStacked(int64_t d);  // style 20
int64_t RampPanel(int64_t d);    // styles 18, 19
// elapsed x 0x10000 / span, 0 for an empty span.
int64_t FadeIn(int64_t elapsed, int64_t span);
// Falls from full to 0 as elapsed goes from 0 to span: (-elapsed x 0x10000) / span + 0x10000.
int64_t FadeOut(int64_t elapsed, int64_t span);

// Slides over a span T; the travel grows from 0 to W/2 + w/2, so a block sliding in ends centred and one
// sliding out starts centred. y is the block's row.
void SlideInFromLeft(const Frame& f, const Glyphs& g, int y, int64_t elapsed, int64_t span, int64_t strength);
void SlideInFromRight(const Frame& f, const Glyphs& g, int y, int64_t elapsed, int64_t span,
                      int64_t strength);
void SlideOutToRight(const Frame& f, const Glyphs& g, int y, int64_t elapsed, int64_t span, int64_t strength);
void SlideOutToLeft(const Frame& f, const Glyphs& g, int y, int64_t elapsed, int64_t span, int64_t strength);
void PaintCentredX(const Frame& f, const Glyphs& g, int y, int64_t strength);

// Motions a style applies to one block over a period of length `period`: two converging copies (entry),
// centred (hold), splitting apart (exit), fading in and out; or simply centred with the fades.
void DrawConverging(const Frame& f, const Glyphs& g, int64_t elapsed, int64_t period, int64_t ramp);
void DrawCentredFade(const Frame& f, const Glyphs& g, int64_t elapsed, int64_t period, int64_t ramp);

bool DrawSingleLineStyle(Frame& f, int style);
bool DrawTwoLineStyle(Frame& f, int style);
bool DrawPanelStyle(Frame& f, int style);
bool DrawPagedStyle(Frame& f, int style);
bool DrawRollingStyle(Frame& f, int style);
bool DrawNewsStyle(Frame& f, int style);

}  // namespace caption
