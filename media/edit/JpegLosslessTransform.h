// Turning and mirroring a JPEG without decoding it: the DCT coefficient blocks are moved, transposed and
// sign-flipped, so every pixel stays exactly as it was encoded. The quantisation tables, sampling and
// progressive or baseline coding of the source are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "media/files/jpeg/JpegMetadata.h"
#include "media/image/PictureTransform.h"

// Whether the transform can be done without loss: an axis that is mirrored must be a whole number of MCUs
// long, because a partial edge MCU would move to the start of the picture. Null bytes or a header that does
// not read give false.
bool CanTransformJpegLosslessly(const uint8_t* jpeg, size_t size, PictureTransform transform);

// The transformed JPEG carrying the source's metadata segments made true for it (SegmentsForRewrittenPicture:
// EXIF upright at the new size, its thumbnail transformed too). Nothing when the transform cannot be done
// without loss or the data does not decode.
std::optional<std::string> TransformJpegLosslessly(const uint8_t* jpeg, size_t size,
                                                   PictureTransform transform);

// Gives the EXIF thumbnail among the segments the transform of the picture it stands for: without loss where
// it can, else decoded, transformed and encoded again. A thumbnail that cannot be transformed stays as it is.
void TransformExifThumbnail(std::vector<JpegSegment>& segments, PictureTransform transform);

// The JPEG quality (1 to 100) whose scaled standard tables come closest to the source's luminance table;
// 0 when the header does not read.
int EstimateJpegQuality(const uint8_t* jpeg, size_t size);
