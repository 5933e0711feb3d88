// Deinterlacing by line blending, as the MPEG decoder does its planes: line 0 becomes the rounded average
// (a + b + 1) / 2 of lines 0 and 1, every later line k the average of lines k - 1 and k, so the two fields
// of an interlaced picture merge instead of combing.
#pragma once

#include <cstdint>

// Blends `rows` lines of `rowBytes` bytes (stride apart) in place; bytes past rowBytes stay as they are.
void BlendInterlacedRows(uint8_t* pixels, int stride, int rowBytes, int rows);
