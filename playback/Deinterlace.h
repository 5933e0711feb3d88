// Deinterlacing by line blending: every line becomes the rounded average (a + b + 1) / 2 of itself and the
// line below it, so the two fields of an interlaced picture merge instead of combing.
#pragma once

#include <cstdint>

// Blends `rows` lines of `rowBytes` bytes (stride apart) in place; the last line stays as it is.
void BlendInterlacedRows(uint8_t* pixels, int stride, int rowBytes, int rows);
