// Drawing and measuring one text on a drawing surface's DC, for the owner-drawn lists and the splash. The
// font holder is the surface's text record (media/display/TextFont.h: DC, created font, previous font);
// SetTextFont there selects the font and colour.
#pragma once

#include "media/display/TextFont.h"
#include "platform/ui/WinGdi.h"

// Draws the text with DrawText in the box from (x, y) of the size of `size` (1,000,000 x 1,000,000 without
// one). DrawText's result; 0 when the holder has no DC.
int DrawTextAt(const RECT* size, int y, TextFontRecord* holder, const char* text, int x, UINT format);
// The width of the text as DrawText measures it (DT_CALCRECT in a 100,000 x 10,000 box); 0 for a null text.
int GetTextWidth(const char* text, TextFontRecord* holder);
