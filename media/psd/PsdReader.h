// The layered-document (PSD) reader: one entry that walks a file stage by stage into a context record and
// one that releases it. Plain procedural on purpose: the context is a record, every function returns a 32-bit
// status (0 success, negative failure), and the caller releases the context explicitly with PsdFree.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "media/psd/PsdTypes.h"

struct _ExifData;

// Which parts of the file a read decodes.
enum PsdReadMode : int32_t {
    PSD_READ_ALL = 0,
    PSD_READ_HEADER = 1,
    PSD_READ_LAYERS = 2,
    PSD_READ_IMAGE = 3,
    PSD_READ_THUMBNAIL = 4,
    PSD_READ_EXIF = 5,
};

// Stages of the read, in file order.
inline constexpr uint32_t kPsdStageHeader = 0;
inline constexpr uint32_t kPsdStageColorMode = 1;
inline constexpr uint32_t kPsdStageResources = 2;
inline constexpr uint32_t kPsdStageLayers = 3;
inline constexpr uint32_t kPsdStageImage = 4;
inline constexpr uint32_t kPsdStageDone = 5;

inline constexpr int32_t kPsdReadBufferSize = 4096;

struct PsdContext {
    // input
    const char* fileName = nullptr;  // the caller's string
    FILE* file = nullptr;
    std::vector<uint8_t> readBuffer;
    int32_t bufferCount = 0;     // bytes held in the buffer
    int32_t bufferPosition = 0;  // next unread byte in the buffer
    int32_t fileSize = 0;
    int32_t position = 0;  // bytes consumed so far
    bool skippedPastEnd = false;

    // control
    uint32_t stage = kPsdStageHeader;
    int32_t mode = PSD_READ_ALL;

    // header
    int32_t width = 0;
    int32_t height = 0;
    uint16_t channelCount = 0;
    uint16_t depth = 0;
    uint32_t colorMode = 0;

    // palette
    int32_t paletteCount = 0;
    std::vector<uint32_t> palette;

    // resources
    int32_t colorChannelCount = 0;
    bool hasAlphaInfo = false;
    std::vector<PsdAlphaChannel> alphaChannels;
    bool hasThumbnail = false;
    PsdThumbnail thumbnail;
    bool hasExif = false;
    _ExifData* exif = nullptr;  // released through libexif
    PsdResources resources;

    // layers
    int16_t layerCount = 0;
    std::vector<PsdLayer> layers;
    uint32_t maskOverlayColor = 0;
    int16_t maskOpacity = 0;
    uint8_t maskKind = 0;
    std::vector<PsdPattern> patterns;

    // pixels
    std::vector<uint32_t> composite;  // width x height ARGB, rows top to bottom
    std::vector<uint8_t> planes;      // working planes of a layer or pattern
    std::vector<uint8_t> compressed;  // compressed channel data of a layer or pattern
    int32_t planeSize = 0;
    int32_t planeStride = 0;
};

// Opens and reads `fileName` in `mode`. On 0 *out holds the context (release with PsdFree); on any other
// status nothing is left behind and *out is null.
int32_t PsdOpen(const char* fileName, PsdContext** out, int32_t mode);
// Releases everything the read built. -1 for a null context, else 0.
int32_t PsdFree(PsdContext* context);

// Input primitives: read at the stream position and advance it by what they consume.
int32_t PsdRead(int32_t count, PsdContext* context, void* destination);
int32_t PsdSkip(int32_t count, PsdContext* context);
uint8_t PsdReadU8(PsdContext* context);
uint8_t PsdReadBool(PsdContext* context);
uint16_t PsdReadU16(PsdContext* context);
uint32_t PsdReadU32(PsdContext* context);
float PsdReadFloat(PsdContext* context);
double PsdReadDouble(PsdContext* context);
// A colour structure (space and four components) as ARGB.
uint32_t PsdReadColor(PsdContext* context);
// A four-character blend mode key as its code.
int32_t PsdReadBlendKey(PsdContext* context);
