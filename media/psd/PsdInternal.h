// Shared pieces of the PSD reader's stages: sizes that cannot overflow, the stage functions, channel
// decoders, colour rules and the descriptor machinery. Not for callers outside media/psd.
#pragma once

#include <cstdint>
#include <string>

#include "media/psd/PsdReader.h"

// The largest buffer a read may ask for. Sizes are 32-bit products in the file format; anything larger is
// refused as out of memory. Below it, what a read allocates is bounded by the data the file holds.
inline constexpr int64_t kPsdMaxBuffer = 0x7FFFFFF0;

// a x b, or -1 when either is negative or the product passes the buffer limit.
inline int64_t PsdCheckedProduct(int64_t a, int64_t b) {
    if (a < 0 || b < 0) return -1;
    if (a != 0 && b > kPsdMaxBuffer / a) return -1;
    return a * b;
}

// The most bytes a channel's compressed data can decode to: raw data one for one, a run-length pair of bytes
// into 128, a zlib stream at most 1032 to 1 (deflate's limit). Method -1 means not yet known: the largest.
inline int64_t PsdMaxDecodedBytes(int32_t method, int64_t dataBytes) {
    if (dataBytes <= 0) return 0;
    switch (method) {
        case 0:
            return dataBytes;
        case 1:
            return dataBytes * 64;
        default:
            return dataBytes * 1032;
    }
}

inline int32_t PsdRemaining(const PsdContext* context) {
    return context->fileSize - context->position;
}
inline bool PsdAtEnd(const PsdContext* context) {
    return context->position >= context->fileSize;
}

// Skips from the stream position up to `end` (nothing when already at or past it).
void PsdSkipTo(PsdContext* context, int64_t end);
// Reads a four-character code as a big-endian number.
constexpr uint32_t PsdFourCC(const char (&text)[5]) {
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

// Stages.
int32_t PsdReadFileHeader(PsdContext* context);
int32_t PsdReadColorModeData(PsdContext* context);
int32_t PsdReadImageResources(PsdContext* context);
int32_t PsdReadLayerSection(PsdContext* context);
int32_t PsdReadImageData(PsdContext* context);

// Plane size in bytes of a width x height channel at the document's depth; -1 when too large.
int64_t PsdPlaneBytes(int32_t width, int32_t height, int32_t depth);

// Channel decoders. Each writes only inside [output, output + outputSize) and reads only inside its input.
// Run-length rows: `rowLengths` gives each row's compressed length; rows start every `rowBytes` bytes of the
// output. Returns the compressed bytes used.
int64_t PsdDecodeRleRows(const uint8_t* input, int64_t inputSize, const uint16_t* rowLengths, int32_t rows,
                         int32_t rowBytes, uint8_t* output, int64_t outputSize);
// Reads a table of `count` big-endian uint16 row lengths; false when the input is too short.
bool PsdReadRowTable(const uint8_t* input, int64_t inputSize, int64_t count, std::vector<uint16_t>* table);
// Inflates a zlib stream to exactly outputSize bytes: 0 or kPsdErrZlib.
int32_t PsdInflate(const uint8_t* input, int64_t inputSize, uint8_t* output, int64_t outputSize);
// Undoes horizontal prediction in rows of `width` samples of `depth` bits (8 or 16).
void PsdUndoPrediction(uint8_t* data, int64_t size, int32_t width, int32_t depth);
// Decodes one channel's data (compression method, input) into a plane of width x height at the document
// depth. 0, kPsdErrCompression or kPsdErrZlib.
int32_t PsdDecodeChannel(int32_t method, const uint8_t* input, int64_t inputSize, int32_t width,
                         int32_t height, int32_t depth, uint8_t* plane, int64_t planeSize);

// Colour rules.
uint8_t PsdCmykChannel(int32_t ink, int32_t black);
uint32_t PsdLabToArgb(int32_t lightness, int32_t a, int32_t b, uint32_t alpha);
// A colour space and four components (high bytes, signed) as ARGB.
uint32_t PsdColorToArgb(int32_t space, const int32_t (&components)[4]);
uint32_t PsdIndexedColor(const PsdContext* context, int32_t index);
// Converts planes of a colour mode at a depth into ARGB; `channels` is the number of planes that count
// (colour channels). Pairs with no rule leave the pixels as they are.
void PsdConvertPlanes(const PsdContext* context, uint32_t colorMode, int32_t depth, int32_t channels,
                      const uint8_t* planes, int64_t planeSize, int32_t width, int32_t height,
                      uint32_t* pixels, const std::vector<uint32_t>* palette);

// Layer blocks (adjustments, fills, type, effects). Each returns a status; unknown keys are not theirs.
bool PsdIsAdjustmentKey(uint32_t key);
int32_t PsdReadAdjustmentBlock(PsdContext* context, PsdLayer* layer, uint32_t key, int64_t blockEnd);
int32_t PsdReadEffectsBlock(PsdContext* context, PsdLayer* layer, uint32_t key, int64_t blockEnd);
// Adds an info entry to a layer (at most kPsdMaxInfoEntries; further ones are dropped, returning null).
PsdInfoRecord* PsdAddInfo(PsdLayer* layer, int32_t kind, bool withRecord);

// Patterns.
int32_t PsdReadPattern(PsdContext* context, int64_t blockEnd);

// Descriptor machinery shared by the fill blocks and the effects.
inline constexpr int kPsdMaxDescriptorDepth = 32;
struct PsdDescriptorKey {
    uint32_t code = 0;  // 0 when the key is text
    char text[260] = {};
};
void PsdSkipUnicode(PsdContext* context);
std::u16string PsdReadUnicode(PsdContext* context);
void PsdReadDescriptorKey(PsdContext* context, PsdDescriptorKey* key);
uint32_t PsdReadLengthId(PsdContext* context);
int32_t PsdSkipDescriptorValue(PsdContext* context, uint32_t osType, int depth = 0);
int32_t PsdSkipDescriptor(PsdContext* context, int depth);
uint32_t PsdReadDescriptorRgb(PsdContext* context);
int32_t PsdReadGradientObject(PsdContext* context, PsdGradient* gradient);
int32_t PsdReadPatternRef(PsdContext* context, PsdPatternRef* pattern);
int32_t PsdReadGradientTypeEnum(PsdContext* context);
int32_t PsdReadDescriptorBlendMode(PsdContext* context);
// The integer part of a double, saturated to the int32 range.
int32_t PsdDoubleToInt(double value);
