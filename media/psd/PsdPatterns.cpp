// Document patterns: small images in the "Patt"/"Pat2" block, each decoded into ARGB pixels so that pattern
// fills and overlays can find it by identifier.
#include <algorithm>
#include <cstring>

#include "media/psd/PsdInternal.h"

namespace {

// Planes a pattern of an image mode needs.
int32_t PlanesForMode(int32_t imageMode) {
    switch (imageMode) {
        case kPsdModeGrey:
        case kPsdModeDuotone:
            return 2;
        case kPsdModeRgb:
        case kPsdModeMultichannel:
        case kPsdModeLab:
            return 4;
        case kPsdModeCmyk:
            return 5;
        default:
            return 1;
    }
}

bool IsKnownColorMode(int32_t mode) {
    return (mode >= 0 && mode <= 4) || (mode >= 7 && mode <= 9);
}

}  // namespace

namespace {

int32_t ReadPatternBody(PsdContext* context, int64_t limit) {
    const auto remaining = [&] { return limit - context->position; };
    if (PsdReadU32(context) != 1) return kPsdErrPatternVersion;
    PsdPattern pattern;
    pattern.imageMode = static_cast<int32_t>(PsdReadU32(context));
    if (!IsKnownColorMode(pattern.imageMode)) return kPsdErrColorMode;
    pattern.height = static_cast<int16_t>(PsdReadU16(context));
    pattern.width = static_cast<int16_t>(PsdReadU16(context));
    pattern.name = PsdReadUnicode(context);
    const uint8_t idLength = PsdReadU8(context);
    PsdRead(std::min<int32_t>(idLength, 255), context, pattern.identifier);

    std::vector<uint32_t> palette;
    if (pattern.imageMode == kPsdModeIndexed) {
        uint8_t rgb[768] = {};
        PsdRead(768, context, rgb);
        palette.resize(256);
        for (int i = 0; i < 256; ++i)
            palette[i] =
                0xFF000000u | (uint32_t(rgb[3 * i]) << 16) | (uint32_t(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
    }
    pattern.arrayVersion = static_cast<int32_t>(PsdReadU32(context));
    PsdSkip(4, context);
    pattern.top = static_cast<int16_t>(PsdReadU32(context));
    pattern.left = static_cast<int16_t>(PsdReadU32(context));
    pattern.bottom = static_cast<int16_t>(PsdReadU32(context));
    pattern.right = static_cast<int16_t>(PsdReadU32(context));
    const uint32_t channelCount = PsdReadU32(context);

    const int32_t width = std::max<int32_t>(0, pattern.width), height = std::max<int32_t>(0, pattern.height);
    const int32_t depth = context->depth;
    const int64_t planeSize = PsdPlaneBytes(width, height, depth);
    const int32_t planesNeeded = PlanesForMode(pattern.imageMode);
    int32_t firstDepth = 0;
    bool firstWritten = true;
    for (uint32_t c = 0; c < channelCount && remaining() >= 8; ++c) {
        const uint32_t written = PsdReadU32(context);
        const int64_t channelLength = PsdReadU32(context);
        const int64_t dataBytes = channelLength - 23;
        if (dataBytes < 0) {
            if (remaining() < 13) break;
            continue;
        }
        const int32_t pixelDepth = static_cast<int32_t>(PsdReadU32(context));
        PsdSkip(18, context);
        const int32_t method = PsdReadU8(context);
        if ((written & 0xFF) == 1) {
            if (firstWritten) firstDepth = pixelDepth;
            firstWritten = false;
            if (dataBytes > remaining()) return kPsdErrShort;
            if (planeSize < 0 || PsdCheckedProduct(planeSize, planesNeeded) < 0) return kPsdErrMemory;
            if (method > 3) return kPsdErrCompression;  // before anything is allocated for it
            // Data that cannot fill the plane is passed over: a small block must not make the reader
            // allocate planes (and pixels) for the size it claims.
            if (method <= 3 && PsdMaxDecodedBytes(method, dataBytes) < planeSize) {
                PsdSkip(static_cast<int32_t>(dataBytes), context);
                if (remaining() < 13) break;
                continue;
            }
            if (pattern.decodedChannels == 0)
                context->planes.assign(static_cast<size_t>(planeSize * planesNeeded), 0);
            if (static_cast<int64_t>(context->compressed.size()) < dataBytes)
                context->compressed.resize(static_cast<size_t>(dataBytes));
            if (PsdRead(static_cast<int32_t>(dataBytes), context, context->compressed.data()) < dataBytes)
                return kPsdErrShort;
            // Channels beyond the planes the mode needs have nowhere to go and are passed over.
            if (pattern.decodedChannels < planesNeeded) {
                const int32_t status =
                    PsdDecodeChannel(method, context->compressed.data(), dataBytes, width, height, depth,
                                     context->planes.data() + pattern.decodedChannels * planeSize, planeSize);
                if (status != kPsdOk) return status;
                ++pattern.decodedChannels;
            }
        } else {
            if (dataBytes > remaining()) return kPsdErrShort;
            PsdSkip(static_cast<int32_t>(dataBytes), context);
        }
        if (remaining() < 13) break;
    }

    const int64_t pixelCount = int64_t(width) * height;
    if (PsdCheckedProduct(pixelCount, 4) < 0) return kPsdErrMemory;
    // A pattern whose data decoded nothing keeps no pixels.
    if (pattern.decodedChannels > 0) pattern.pixels.assign(static_cast<size_t>(pixelCount), 0);
    if (pattern.decodedChannels > 0 && planeSize > 0) {
        const bool bitmapOk = pattern.imageMode != kPsdModeBitmap || firstDepth == 1;
        if (bitmapOk) {
            PsdConvertPlanes(context, pattern.imageMode, pattern.imageMode == kPsdModeBitmap ? 1 : depth,
                             pattern.decodedChannels, context->planes.data(), planeSize, width, height,
                             pattern.pixels.data(), palette.empty() ? nullptr : &palette);
        }
    }
    context->patterns.push_back(std::move(pattern));
    return kPsdOk;
}

}  // namespace

int32_t PsdReadPattern(PsdContext* context, int64_t blockEnd) {
    int64_t length = PsdReadU32(context);
    length = (length + 3) & ~int64_t(3);
    // A pattern never reaches past its block (nor, with it, past the file).
    const int64_t limit = std::min<int64_t>(int64_t(context->position) + length, blockEnd);
    const int32_t status = ReadPatternBody(context, limit);
    // Whatever happened inside, the next pattern starts at this one's padded end.
    PsdSkipTo(context, limit);
    return status;
}
