// Text drawing state of a device context: the font made for it and the one it replaced, so text can be drawn
// in a chosen font and the context handed back as it was.
#pragma once

#include "platform/ui/WinGdi.h"

struct TextFontRecord {
    HDC dc = nullptr;
    HFONT createdFont = nullptr;   // made by SetTextFont, deleted when replaced or restored
    HFONT previousFont = nullptr;  // selected before createdFont
};

// With a font description, puts the previous font back and deletes the one made earlier, then makes the new
// font and selects it. Always sets the text colour (a GDI colour) and the transparent background mode.
// Returns whether the record now holds a created font.
bool SetTextFont(TextFontRecord* record, COLORREF textColor, const LOGFONTA* font);

// Puts the previous font back and deletes the created one; the record keeps its DC.
void RestoreTextFont(TextFontRecord* record);
