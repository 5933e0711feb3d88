// The reader's entry and release, the stage machine and the buffered input primitives.
#include <libexif/exif-data.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "media/psd/PsdInternal.h"

namespace {

// Clearing the pointer lets PsdOpen and PsdFree both call this without closing twice, and tells
// PsdRead and PsdSkip that there is no file.
void CloseFile(PsdContext* context) {
    if (context->file) {
        std::fclose(context->file);
        context->file = nullptr;
    }
}

using StageFunction = int32_t (*)(PsdContext*);

int32_t RunStages(PsdContext* context) {
    // PsdOpen sets the size to 0 for a file that is too long, so such a file is refused here
    // together with an empty one.
    if (context->fileSize <= 0) return kPsdErrShort;
    // The stage number indexes this table, so the functions must stand in the order of the stage
    // numbers. Each one picks up the stream where the one before left it.
    static constexpr StageFunction kStages[] = {PsdReadFileHeader, PsdReadColorModeData,
                                                PsdReadImageResources, PsdReadLayerSection, PsdReadImageData};
    while (context->stage < kPsdStageDone) {
        const int32_t status = kStages[context->stage](context);
        if (status != kPsdOk) return status;
        // A stage that had to skip past the end of the file read a length that the file does not hold.
        if (context->skippedPastEnd) return kPsdErrShort;
        // Header mode ends after the first stage. The other modes go through all of them, and a
        // stage may return early for a mode, as PsdReadImageData does for thumbnails.
        if (context->stage == kPsdStageHeader && context->mode == PSD_READ_HEADER) {
            context->stage = kPsdStageDone;
        } else {
            ++context->stage;
        }
    }
    return kPsdOk;
}

bool EnsureReadBuffer(PsdContext* context) {
    // Allocated on first use and kept until PsdOpen releases it. If the allocation fails, Consume
    // delivers 0 bytes instead of throwing.
    if (!context->readBuffer.empty()) return true;
    try {
        context->readBuffer.resize(kPsdReadBufferSize);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Delivers (destination non-null) or passes over up to `count` bytes.
int32_t Consume(int32_t count, PsdContext* context, uint8_t* destination) {
    if (count <= 0 || !EnsureReadBuffer(context)) return 0;
    int32_t delivered = 0;
    const int32_t unread = context->bufferCount - context->bufferPosition;
    // A request that takes all unread bytes drains the buffer first. From then on count is what is
    // still wanted and delivered is what has been handed over.
    if (unread > 0 && count >= unread) {
        if (destination)
            std::memcpy(destination, context->readBuffer.data() + context->bufferPosition, unread);
        context->bufferPosition = context->bufferCount;
        delivered = unread;
        count -= unread;
    }
    // With 10 bytes unread, a request for 30 takes those 10 above, refills the buffer here and
    // takes 20 more. A refill may bring less near the end of the file, and take shrinks with it.
    if (count > 0 && count <= kPsdReadBufferSize) {
        if (context->bufferCount - context->bufferPosition <= 0) {
            context->bufferCount = static_cast<int32_t>(
                std::fread(context->readBuffer.data(), 1, kPsdReadBufferSize, context->file));
            context->bufferPosition = 0;
        }
        const int32_t take = std::min(count, context->bufferCount - context->bufferPosition);
        if (take > 0) {
            if (destination)
                std::memcpy(destination + delivered, context->readBuffer.data() + context->bufferPosition,
                            take);
            context->bufferPosition += take;
            delivered += take;
        }
    } else if (count > kPsdReadBufferSize) {
        // The buffer never holds more than count at this point and has been drained, so the file
        // pointer stands exactly at position + delivered. Reading or seeking directly therefore
        // continues at the right byte.
        context->bufferPosition = context->bufferCount = 0;
        if (destination) {
            delivered += static_cast<int32_t>(std::fread(destination + delivered, 1, count, context->file));
        } else {
            // A skip never passes the end of the file: the position must keep meaning bytes of the file.
            const int32_t available = std::max(0, PsdRemaining(context) - delivered);
            const int32_t step = std::min(count, available);
            if (step < count) context->skippedPastEnd = true;
            if (step > 0 && std::fseek(context->file, step, SEEK_CUR) == 0) delivered += step;
        }
    }
    if (!destination && delivered < count) context->skippedPastEnd = true;
    // The position moves by what was delivered, not by what was asked for, and only once at the
    // end; the skip above relies on that when it subtracts delivered.
    context->position += delivered;
    return delivered;
}

uint64_t ReadBigEndian(PsdContext* context, int bytes) {
    uint8_t data[8] = {};
    // A short read gives 0, the same as a stored zero, and still uses up the bytes that were
    // there.
    if (Consume(bytes, context, data) != bytes) return 0;
    // Building the number by shifts makes the result independent of the host's byte order: bytes
    // 0x01 0x02 give 258.
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | data[i];
    return value;
}

uint8_t HighByte(uint16_t component) {
    return static_cast<uint8_t>(component >> 8);
}

int32_t Clamp255(double value) {
    if (!(value > 0)) return 0;
    return value >= 255 ? 255 : static_cast<int32_t>(value);
}

// One step of the hue ramp of the HSL colour rule.
double HueRamp(double p, double q, int32_t angle) {
    // The remainder keeps its sign in C++, so -120 stays -120 and needs the added turn to become
    // 240.
    angle %= 360;
    if (angle < 0) angle += 360;
    // The ramp rises from p to q over 60 degrees, holds q up to 180, falls back to p by 240 and
    // rests there. An angle of 30 lies halfway between p and q.
    if (angle < 60) return p + (q - p) * angle / 60;
    if (angle < 180) return q;
    if (angle < 240) return p + (q - p) * (240 - angle) / 60;
    return p;
}

}  // namespace

int32_t PsdRead(int32_t count, PsdContext* context, void* destination) {
    if (!destination || !context->file) return 0;
    return Consume(count, context, static_cast<uint8_t*>(destination));
}

int32_t PsdSkip(int32_t count, PsdContext* context) {
    if (count <= 0 || !context->file) return 0;
    return Consume(count, context, nullptr);
}

void PsdSkipTo(PsdContext* context, int64_t end) {
    const int64_t distance = end - context->position;
    if (distance <= 0) return;
    // The file is at most INT32_MAX bytes long, so one skip of that length is enough for any
    // farther target.
    if (distance > INT32_MAX) {
        PsdSkip(INT32_MAX, context);
        return;
    }
    PsdSkip(static_cast<int32_t>(distance), context);
}

uint8_t PsdReadU8(PsdContext* context) {
    return static_cast<uint8_t>(ReadBigEndian(context, 1));
}
uint8_t PsdReadBool(PsdContext* context) {
    return PsdReadU8(context) != 0 ? 1 : 0;
}
uint16_t PsdReadU16(PsdContext* context) {
    return static_cast<uint16_t>(ReadBigEndian(context, 2));
}
uint32_t PsdReadU32(PsdContext* context) {
    return static_cast<uint32_t>(ReadBigEndian(context, 4));
}

float PsdReadFloat(PsdContext* context) {
    const uint32_t bits = PsdReadU32(context);
    float value;
    // Copying the bytes reinterprets the bit pattern without breaking the aliasing rules, as a
    // pointer cast would.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double PsdReadDouble(PsdContext* context) {
    const uint64_t bits = ReadBigEndian(context, 8);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint32_t PsdColorToArgb(int32_t space, const int32_t (&c)[4]) {
    switch (space) {
        case 0:
            // Components can arrive as signed bytes; the cast to uint8_t turns -1 back into 255.
            return 0xFF000000u | (uint32_t(uint8_t(c[0])) << 16) | (uint32_t(uint8_t(c[1])) << 8) |
                   uint32_t(uint8_t(c[2]));
        case 1: {
            const double s = c[1] / 100.0, l = c[2] / 100.0;
            int32_t rgb[3];
            // Without saturation the hue plays no part and the result is a plain grey.
            if (s == 0) {
                rgb[0] = rgb[1] = rgb[2] = Clamp255(l * 255);
            } else {
                const double q = l <= 0.5 ? (s + 1) * l : s + l - s * l;
                const double p = 2 * l - q;
                // Red and blue read the same ramp a third of a turn to either side of green. Hue 0
                // with s = 1 and l = 0.5 gives q = 1 and p = 0; the ramp is 1 at 120 and 0 at 0
                // and 240, which is pure red.
                rgb[0] = Clamp255(HueRamp(p, q, c[0] + 120) * 255);
                rgb[1] = Clamp255(HueRamp(p, q, c[0]) * 255);
                rgb[2] = Clamp255(HueRamp(p, q, c[0] - 120) * 255);
            }
            return 0xFF000000u | (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | uint32_t(rgb[2]);
        }
        case 2: {
            const double k = c[3] / 100.0;
            int32_t rgb[3];
            // Black scales the other ink down and is then added to it: ink 50 with black 50 gives
            // 0.75, and 255 * 0.25 = 63.75 is cut to 63.
            for (int i = 0; i < 3; ++i)
                rgb[i] = Clamp255(255 * (1 - ((c[i] / 100.0) * (1 - k) + k)));
            return 0xFF000000u | (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | uint32_t(rgb[2]);
        }
        case 7:
            return PsdLabToArgb(c[0], c[1], c[2], 255);
        default:
            return 0x00FFFFFF;
    }
}

uint32_t PsdReadColor(PsdContext* context) {
    const int16_t space = static_cast<int16_t>(PsdReadU16(context));
    int32_t c[4];
    // All four components are read whatever the space uses, so a colour takes ten bytes with its
    // space number and the stream stays in step.
    for (int32_t& component : c)
        component = static_cast<int8_t>(HighByte(PsdReadU16(context)));
    return PsdColorToArgb(space, c);
}

int32_t PsdReadBlendKey(PsdContext* context) {
    static constexpr struct {
        char key[5];
        int32_t code;
    } kModes[] = {{"diss", 1},  {"dark", 2},  {"mul ", 3},  {"idiv", 4},  {"lbrn", 5},  {"lite", 6},
                  {"scrn", 7},  {"div ", 8},  {"lddg", 9},  {"over", 10}, {"sLit", 11}, {"hLit", 12},
                  {"vLit", 13}, {"lLit", 14}, {"pLit", 15}, {"hMix", 16}, {"diff", 17}, {"smud", 18},
                  {"hue ", 19}, {"sat ", 20}, {"colr", 21}, {"lum ", 22}, {"pass", 23}};
    const uint32_t key = PsdReadU32(context);
    // Shorter names are padded with a space that belongs to the key. An unknown key falls back to
    // normal, with its four bytes already read.
    for (const auto& mode : kModes) {
        if (PsdFourCC(mode.key) == key) return mode.code;
    }
    return kPsdBlendNormal;
}

int32_t PsdDoubleToInt(double value) {
    // Only a NaN differs from itself. Casting a NaN or an out-of-range double to an integer is
    // undefined, so these tests must come before the cast.
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t PsdOpen(const char* fileName, PsdContext** out, int32_t mode) {
    if (!out) return kPsdErrNoOutput;
    *out = nullptr;
    if (!fileName) return kPsdErrOpen;
    PsdContext* context = new (std::nothrow) PsdContext;
    if (!context) return kPsdErrMemory;
    context->fileName = fileName;
    context->file = std::fopen(fileName, "rb");
    if (!context->file) {
        PsdFree(context);
        return kPsdErrOpen;
    }
    // This status stands if seeking to the end of the file fails.
    int32_t status = kPsdErrShort;
    if (std::fseek(context->file, 0, SEEK_END) == 0) {
        const long size = std::ftell(context->file);
        std::fseek(context->file, 0, SEEK_SET);
        // Positions are 32-bit: a file too long for them is not a document this reader can walk.
        context->fileSize = size > INT32_MAX ? 0 : static_cast<int32_t>(std::max(0L, size));
        context->mode = mode;
        context->stage = kPsdStageHeader;
        // Stages size their vectors from numbers in the file; a failed allocation or an impossible
        // length becomes a status here instead of leaving PsdOpen as an exception.
        try {
            status = RunStages(context);
        } catch (const std::bad_alloc&) {
            status = kPsdErrMemory;
        } catch (const std::length_error&) {
            status = kPsdErrMemory;
        }
    }
    if (status != kPsdOk) {
        // Partial results go with the context, and the output pointer is still null, so after a
        // failure the caller has nothing to release.
        PsdFree(context);
        return status;
    }
    CloseFile(context);
    // Swapping with an empty vector gives the memory back, which clear() does not promise.
    std::vector<uint8_t>().swap(context->readBuffer);
    context->bufferCount = context->bufferPosition = 0;
    *out = context;
    return kPsdOk;
}

int32_t PsdFree(PsdContext* context) {
    if (!context) return -1;
    CloseFile(context);
    // The Exif data is reference counted by libexif; the context's reference has to be dropped
    // while the context still exists.
    if (context->exif) exif_data_unref(context->exif);
    delete context;
    return 0;
}
