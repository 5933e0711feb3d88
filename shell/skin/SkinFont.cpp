/*
 * Describes the skin's default font and reorders colour bytes.
 */
#include "shell/skin/SkinFont.h"

#include <cstring>

LOGFONTA SkinLogFont(LONG weight, BYTE underline) {
    LOGFONTA lf{};
    lf.lfHeight = -12;
    lf.lfWeight = weight;
    lf.lfUnderline = underline;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = 6;
    lf.lfPitchAndFamily = FF_SWISS;
    std::strcpy(lf.lfFaceName, "Verdana");
    return lf;
}

uint32_t ColourRefToRgb(COLORREF colour) {
    // Red and blue change places: 0x00332211 has red 0x11 and becomes 0x112233.
    return uint32_t(GetRValue(colour)) << 16 | uint32_t(GetGValue(colour)) << 8 | GetBValue(colour);
}
