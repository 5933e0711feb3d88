// Small operations on the pixels of image blocks: fills in any block kind, background bands, colour keys from
// the picture's corners, transparency, alpha compositing, tinting and dimming, and the coverage-mask paint of
// captions. Colours are 0x00RRGGBB integers unless stated.
#pragma once

#include <cstdint>
#include <memory>

#include "media/image/ImgBlock.h"

// ---- fills ----

// Integer BT.601 approximations (divisions truncate toward zero), stored as bytes.
void RgbToYuvBytes(int green, int blue, int red, uint8_t* y, uint8_t* u, uint8_t* v);
// Fills width pixels of `rows` rows from (x, y): 1 byte the low byte, 3 bytes bytes 0-2, 4 bytes the 32-bit
// value; 2 bytes per pixel nothing.
void FillRectRaw(int bytesPerPixel, int rows, uint8_t* pixels, int stride, int x, int y, int width,
                 uint32_t value);
// A rectangle of any block kind, cut to the block.
void FillBlockRect(int x, int y, int width, int height, uint32_t colour, CImgBlock* block);
// The four bands of the block around the inner rectangle (left, top, width, height).
void FillBlockOutsideRect(int top, CImgBlock* block, int left, int width, int height, uint32_t colour);

// ---- colours and keys ----

uint32_t SwapRedBlue(uint32_t colour);
uint32_t GetPixelColor(CImgBlock* block, int x, int y);
// The colour most frequent among the four corners; on a tie the earlier of top-left, top-right,
// bottom-left, bottom-right.
uint32_t GetDominantCornerColor(CImgBlock* block);
void ReplaceColor(CImgBlock* block, uint32_t from, uint32_t to);
void ReplaceCornerColor(CImgBlock* block, uint32_t to);
// Source pixels that differ from the source's dominant corner colour, copied to (x + column, y + row).
void CopyBlockTransparent(CImgBlock* source, CImgBlock* destination, int x, int y);
// 255 in the colour bytes where the pixel equals the key (the dominant corner colour for -1), 0 elsewhere.
std::unique_ptr<CDIB> CreateColorKeyMask(int bitsPerPixel, CImgBlock* block, int64_t key);

// ---- blending ----

// The 32-bit source over the destination at (x, y) by the source's fourth byte; negative positions count
// as 0; cut at the destination's right and bottom edges.
void AlphaBlendAt(int x, CImgBlock* destination, int y, CImgBlock* source);
// A 32-bit block with alpha composited over a background colour; the fourth byte and hasAlpha stay.
void FlattenAlpha(CImgBlock* block, uint32_t background);
// Each channel of the rectangle moved toward the colour by strength / 256.
void TintRect(uint32_t colour, int strength, CImgBlock* block, int x, int y, int width, int height);
// Every pixel outside the rectangle moved toward mid-grey (the crop tool's shading).
void DimOutsideRect(CImgBlock* block, int left, int top, int width, int height);
// Paints the colour through a coverage mask (first byte of each mask pixel) at (x, y) with a 16.16 strength.
// Clipped to every plane and row of the destination; subsampled chroma planes take the mean coverage of the
// luma pixels each chroma sample covers.
void FillColorThroughMask(uint32_t colour, CImgBlock* destination, int x, int y, CImgBlock* mask,
                          uint32_t strength);
