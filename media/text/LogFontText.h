// Single lines drawn in a font described by a LOGFONT: the windows' hints and labels.
#pragma once

#include <memory>
#include <string_view>

#include "media/image/ImgBlock.h"
#include "platform/ui/WinGdi.h"

// Colour of the hint text DrawTextOnBlock paints (0x00RRGGBB).
inline constexpr uint32_t kBlockHintColour = 0xA6A9AC;

// A Verdana LOGFONT: everything 0 but the height, the weight, the default character set, natural ClearType
// quality and the Swiss family.
void InitVerdanaLogFont(LOGFONTA* font, int height, int weight);
// The em size in pixels a LOGFONT height gives on a screen of the given dots per inch.
float LogFontEmSize(const LOGFONTA& font, int dotsPerInch);
// The face style a LOGFONT asks for: bold only at weight 700 exactly, else regular (italics are not taken).
int LogFontStyle(const LOGFONTA& font);
// The mask of one line, centred both ways in a box one pixel larger than the measured text; null when the
// text measures nothing.
std::unique_ptr<CImgBlock> RenderLogFontText(CDDrawDisplay* display, const LOGFONTA& font,
                                             std::string_view text);
// The text's extent as GDI's DrawText measures it on the screen.
RECT MeasureTextGdi(const LOGFONTA& font, std::string_view text);
// Paints the text in kBlockHintColour into the block with its top-left corner at (x, y).
void DrawTextOnBlock(CImgBlock* target, CDDrawDisplay* display, std::string_view text, const LOGFONTA& font,
                     int x, int y);
