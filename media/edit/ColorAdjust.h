// The photo editor's colour filters. Each reads every pixel of the source and writes the adjusted pixel at
// the same place in a target of the same size and depth (24 or 32 bits; target and source may be one
// block). Only B, G and R are written. Each returns 1 when every pixel was done and 0 when the cancel flag
// stopped it (the target is then partly written) or when the blocks do not fit together (nothing written).
#pragma once

#include "media/edit/FilterBlocks.h"

inline constexpr int kCurvePoints = 9;

// Level 0..100, 50 no change: below 50 toward grey, above 50 a chroma boost that keeps the brightest
// channel at most sqrt(255 x max).
int AdjustColorSaturation(CImgBlock* target, CImgBlock* source, int level, const CancelFlag* cancel);
// Level 0..100, 50 no change: below 50 a blend toward the grey mean, above 50 a push away from it limited so
// that no channel leaves 0..255.
int AdjustColorIntensity(CImgBlock* target, CImgBlock* source, int level, const CancelFlag* cancel);
// Levels 0..100 per channel, 50 no change: each channel scaled by (level + 50) / 100, at most 255.
int AdjustColorBalance(CImgBlock* target, CImgBlock* source, int redLevel, int greenLevel, int blueLevel,
                       const CancelFlag* cancel);
// Two curves of kCurvePoints values -10..10 (0 no change) over the pixel's brightness, from dark to light.
int AdjustBrightnessWhiteness(CImgBlock* target, CImgBlock* source, const double* brightnessCurve,
                              const double* whitenessCurve, const CancelFlag* cancel);
// Histogram equalisation of the luminance by strength 0..100 (percent), keeping each pixel's hue. The
// histogram belongs to the call, so editors may run it on several threads at once.
int FlattenBrightness(CImgBlock* target, const CancelFlag* cancel, double strength, CImgBlock* source);
