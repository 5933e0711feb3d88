// Red-eye removal inside a selection the user drew around one eye: the reddest pixel seeds a region grown by
// colour similarity; a roughly round region has its red pulled down and its pixels darkened inside an
// ellipse fitted to it, fading toward the rim.
#pragma once

#include "platform/base/Types.h"

class CImgBlock;

// Works in place on a 24- or 32-bit picture (the fourth byte is never touched); the selection is in picture
// pixels, right and bottom exclusive, and is clipped to the picture. 1 when an eye was found and corrected,
// 0 otherwise (the picture is then unchanged).
int RemoveRedEye(const RECT& selection, CImgBlock* picture);

// Hue 0..360 (360 through rounding), saturation 0..100 and value 0..100, each rounded to an integer.
void RgbToHsv(int red, int green, int blue, int* hue, int* saturation, int* value);
