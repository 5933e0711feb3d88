/*
 * Fills a zeroed font description for the given height and weight; snprintf keeps the face name
 * within its field.
 */
#include "shell/skin/SkinFonts.h"

#include <cstdio>

LOGFONTA VerdanaFont(LONG height, LONG weight) {
    LOGFONTA font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = 6;
    font.lfPitchAndFamily = FF_SWISS;
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "Verdana");
    return font;
}
