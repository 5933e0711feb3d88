// The skin's text face: "Verdana" at height -12, quality 6, swiss family, unless a control is given another.
#pragma once

#include "platform/ui/WinGdi.h"

LOGFONTA SkinLogFont(LONG weight = 0, BYTE underline = 0);
// COLORREF (red in the low byte) to the 0x00RRGGBB form the image-block functions take.
uint32_t ColourRefToRgb(COLORREF colour);
