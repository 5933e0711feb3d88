// Stage 4, the composite image, and what the layer and pattern readers share with it: the four channel
// compressions (raw, PackBits, zlib, zlib with prediction) and the colour rules into ARGB.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/psd/PsdInternal.h"

namespace {

// These numbers are compared by order as well as by equality: the stage refuses what lies above
// kMethodZipPredicted and treats kMethodZip and up as zlib. PsdMaxDecodedBytes switches on the
// same numbers, so the two must change together.
constexpr int32_t kMethodRaw = 0;
constexpr int32_t kMethodRle = 1;
constexpr int32_t kMethodZip = 2;
constexpr int32_t kMethodZipPredicted = 3;

// Truncates rather than rounds. The test is written as "not above zero" so that a NaN also gives 0
// and never reaches the cast, where it would be undefined.
uint8_t ToByte(double value) {
    if (!(value > 0)) return 0;
    return value >= 255 ? 255 : static_cast<uint8_t>(value);
}

// Inverse of the CIE Lab curve: the cube, except near black, where a straight line takes over. For
// f = 0.5 the cube 0.125 is returned; for f = 16/116 the cube is about 0.0026, so the line applies
// and gives 0.
double LabCurve(double f) {
    const double cubed = f * f * f;
    return cubed > 0.008856 ? cubed : (f - 16.0 / 116.0) / 7.787;
}

// Linear light to the sRGB curve. Negative values, which colours outside the sRGB range produce,
// take the linear branch, so pow gets no negative base; ToByte then clamps them to 0.
double Companded(double v) {
    return v > 0.0031308 ? 1.055 * std::pow(v, 1 / 2.4) - 0.055 : 12.92 * v;
}

// Sample k of pixel i of the planes: the byte at depth 8, the high byte of the big-endian sample at depth 16.
struct PlaneReader {
    const uint8_t* planes;
    int64_t planeSize;
    int32_t step;  // 1 or 2
    // With planeSize 1000 and step 2, pixel 3 of plane 1 is byte 1006. The caller must have made
    // sure that the plane exists before asking for it.
    uint8_t operator()(int32_t plane, int64_t pixel) const {
        return planes[plane * planeSize + pixel * step];
    }
};

// The single-layer copy of a document that has no layers.
int32_t MakeCompositeLayer(PsdContext* context) {
    PsdLayer layer;
    layer.bottom = layer.height = context->height;
    layer.right = layer.width = context->width;
    // A negative count would turn into a huge size in the resize and assign calls below, hence the
    // floor of 0.
    const int32_t channels = std::max(0, context->colorChannelCount);
    // Documents store the transparency plane after the colour planes.
    const bool lastIsAlpha = (context->colorMode == kPsdModeRgb && channels == 4) ||
                             (context->colorMode == kPsdModeCmyk && channels == 5);
    layer.channels.resize(static_cast<size_t>(channels));
    for (int32_t i = 0; i < channels; ++i)
        layer.channels[i].id = static_cast<int16_t>(i);
    // The transparency plane gets id -1 and the others keep their plane index, so four RGB
    // channels become 0, 1, 2, -1. The count is 4 or 5 whenever this runs, so back() has an
    // element.
    if (lastIsAlpha) layer.channels.back().id = -1;
    layer.maskDisabled = 1;
    // The bits are those of unsigned 65535, but read as int16_t the value is -1.
    layer.compositeRange[1] = layer.compositeRange[3] = static_cast<int16_t>(0xFFFF);
    layer.sourceBlack.assign(static_cast<size_t>(channels), 0);
    layer.sourceWhite.assign(static_cast<size_t>(channels), static_cast<int16_t>(0xFFFF));
    layer.destBlack.assign(static_cast<size_t>(channels), 0);
    layer.destWhite.assign(static_cast<size_t>(channels), static_cast<int16_t>(0xFFFF));
    // In layers mode the picture is handed over and the context's own composite ends up empty.
    // Otherwise the context and the layer each hold a copy.
    if (context->mode == PSD_READ_LAYERS) {
        layer.pixels = std::move(context->composite);
        context->composite.clear();
    } else {
        layer.pixels = context->composite;
    }
    context->layers.clear();
    context->layers.push_back(std::move(layer));
    context->layerCount = 1;
    return kPsdOk;
}

// Whether `remaining` bytes of composite data in `method` can fill the first of `channels` planes of
// `height` rows: raw data byte for byte; run-length data after the whole row table, with at least one
// two-byte run for every 128 bytes of each row. zlib is held to filling every plane by the caller.
bool CanFillFirstPlane(int32_t method, int64_t remaining, int64_t channels, int32_t height,
                       int64_t planeSize) {
    if (method == kMethodRaw) return remaining >= planeSize;
    if (method != kMethodRle) return true;
    // Keeps the division by height below from meeting zero.
    if (height <= 0) return false;
    const int64_t table = 2 * channels * height;
    const int64_t rowBytes = planeSize / height;
    // Rounded up: a row of 300 bytes needs three runs, since two reach only 256. With 3 channels
    // of 10 rows the data must hold 60 bytes of table and 60 bytes of runs.
    const int64_t runsPerRow = (rowBytes + 127) / 128;
    return remaining >= table && remaining - table >= 2 * runsPerRow * height;
}

}  // namespace

int64_t PsdPlaneBytes(int32_t width, int32_t height, int32_t depth) {
    if (width < 0 || height < 0) return -1;
    // One-bit rows are padded to whole bytes: 10 pixels take 2 bytes, so a 10 x 4 plane is 8
    // bytes, not 5.
    if (depth == 1) return PsdCheckedProduct(height, (int64_t(width) + 7) / 8);
    const int64_t samples = PsdCheckedProduct(width, height);
    if (samples < 0) return -1;
    // Depth 16 doubles the sample count under the same limit; depths other than 1 and 16 count one
    // byte a sample.
    return depth == 16 ? PsdCheckedProduct(samples, 2) : samples;
}

bool PsdReadRowTable(const uint8_t* input, int64_t inputSize, int64_t count, std::vector<uint16_t>* table) {
    // Halving the input size instead of doubling count keeps the test free of overflow. It comes
    // before the resize, so a count the data cannot back allocates nothing and leaves the table as
    // it was.
    if (count < 0 || count > inputSize / 2) return false;
    table->resize(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        (*table)[i] = static_cast<uint16_t>((input[2 * i] << 8) | input[2 * i + 1]);
    return true;
}

int64_t PsdDecodeRleRows(const uint8_t* input, int64_t inputSize, const uint16_t* rowLengths, int32_t rows,
                         int32_t rowBytes, uint8_t* output, int64_t outputSize) {
    int64_t in = 0;
    for (int32_t row = 0; row < rows; ++row) {
        // Each row decodes into its own place, so a damaged row cannot shift the ones after it.
        const int64_t rowStart = int64_t(row) * rowBytes;
        // When the output is smaller than the rows ask for, rowEnd can fall below rowStart; room
        // then comes out as 0 and nothing is written.
        const int64_t rowEnd = std::min(rowStart + rowBytes, outputSize);
        int64_t out = rowStart;
        // The row's input ends where its table entry says, cut to the data that exists, so a run
        // cannot take bytes from the next row.
        const int64_t end = std::min<int64_t>(in + rowLengths[row], inputSize);
        while (in < end) {
            const uint8_t header = input[in++];
            // A header below 128 announces header + 1 literal bytes, so 2 copies three. The copy
            // stops at the end of the row's input or output, whichever comes first, but out
            // advances by the full count, so later runs of an overlong row find no room either.
            if (header < 128) {
                const int64_t count = header + 1;
                const int64_t available = std::min(count, end - in);
                const int64_t room = std::max<int64_t>(0, std::min(available, rowEnd - out));
                if (room > 0) std::memcpy(output + out, input + in, static_cast<size_t>(room));
                out += count;
                in += available;
            } else if (header > 128) {
                if (in >= end) break;
                // A header of 254 repeats the next byte 3 times and 129 repeats it 128 times. The
                // value 128 meets neither branch and is passed over.
                const int64_t count = 257 - header;
                const int64_t room = std::max<int64_t>(0, std::min(count, rowEnd - out));
                if (room > 0) std::memset(output + out, input[in], static_cast<size_t>(room));
                out += count;
                ++in;
            }
        }
        in = end;
        // With the input used up, the remaining rows keep what the output already held, which is
        // zero in the planes PsdReadImageData allocates.
        if (in >= inputSize) break;
    }
    return in;
}

int32_t PsdInflate(const uint8_t* input, int64_t inputSize, uint8_t* output, int64_t outputSize) {
    z_stream stream{};
    stream.next_in = const_cast<Bytef*>(input);
    // zlib counts input in 32 bits, so a longer input is cut here rather than wrapped.
    stream.avail_in = static_cast<uInt>(std::min<int64_t>(inputSize, UINT32_MAX));
    stream.next_out = output;
    // The size is cast as it is and must fit 32 bits; plane sizes from PsdPlaneBytes do.
    stream.avail_out = static_cast<uInt>(outputSize);
    if (inflateInit(&stream) != Z_OK) return kPsdErrZlib;
    int32_t status = kPsdErrZlib;
    // Every way out of this loop is a break, so inflateEnd runs and frees zlib's state. The status
    // stays an error unless the output was filled.
    for (;;) {
        const int result = inflate(&stream, Z_PARTIAL_FLUSH);
        if (result == Z_STREAM_END) {
            // A stream that ends before the planes are full leaves them undefined: treat it as damaged.
            status = stream.avail_out == 0 ? kPsdOk : kPsdErrZlib;
            break;
        }
        if (result != Z_OK) break;
        // A full output is success even when the stream has not reported its end; whatever follows
        // in the input is not read.
        if (stream.avail_out == 0) {
            status = kPsdOk;
            break;
        }
        if (stream.avail_in == 0) break;
    }
    inflateEnd(&stream);
    return status;
}

void PsdUndoPrediction(uint8_t* data, int64_t size, int32_t width, int32_t depth) {
    // A width of 0 would make rowBytes 0, and the loop below would never advance.
    if (width <= 0) return;
    const int64_t rowBytes = depth == 16 ? int64_t(width) * 2 : width;
    for (int64_t row = 0; row < size; row += rowBytes) {
        uint8_t* p = data + row;
        const int64_t bytes = std::min(rowBytes, size - row);
        if (depth == 16) {
            // Samples are restored left to right, each from the restored one before it, so the
            // direction matters. The sum wraps at 16 bits: a stored 0xFFFF after 5 gives 4. The
            // first sample of a row is stored as it is.
            for (int64_t i = 2; i + 1 < bytes; i += 2) {
                const uint16_t value =
                    static_cast<uint16_t>(((p[i] << 8) | p[i + 1]) + ((p[i - 2] << 8) | p[i - 1]));
                p[i] = static_cast<uint8_t>(value >> 8);
                p[i + 1] = static_cast<uint8_t>(value);
            }
        } else {
            // Stored bytes 10, 5, 250 become 10, 15, 9, the last sum of 265 wrapping at 256.
            for (int64_t i = 1; i < bytes; ++i)
                p[i] = static_cast<uint8_t>(p[i] + p[i - 1]);
        }
    }
}

int32_t PsdDecodeChannel(int32_t method, const uint8_t* input, int64_t inputSize, int32_t width,
                         int32_t height, int32_t depth, uint8_t* plane, int64_t planeSize) {
    switch (method) {
        case kMethodRaw:
            // Short raw data fills only the start of the plane and still counts as success; the
            // rest keeps what the caller put there.
            if (planeSize > 0 && inputSize > 0)
                std::memcpy(plane, input, static_cast<size_t>(std::min(inputSize, planeSize)));
            return kPsdOk;
        case kMethodRle: {
            std::vector<uint16_t> rows;
            if (!PsdReadRowTable(input, inputSize, height, &rows)) return kPsdOk;  // nothing decodable
            // A negative height has already been refused by PsdReadRowTable, but 0 passes it and
            // must be kept from the division.
            const int64_t rowBytes = height > 0 ? planeSize / height : 0;
            // The table here covers this one channel, so its data starts 2 * height bytes in. The
            // composite image has a single table for all channels instead.
            PsdDecodeRleRows(input + 2 * int64_t(height), inputSize - 2 * int64_t(height), rows.data(),
                             height, static_cast<int32_t>(rowBytes), plane, planeSize);
            return kPsdOk;
        }
        case kMethodZip:
        case kMethodZipPredicted: {
            const int32_t status = PsdInflate(input, inputSize, plane, planeSize);
            if (status != kPsdOk) return status;
            if (method == kMethodZipPredicted) PsdUndoPrediction(plane, planeSize, width, depth);
            return kPsdOk;
        }
        default:
            return kPsdErrCompression;
    }
}

uint8_t PsdCmykChannel(int32_t ink, int32_t black) {
    // Both arguments are inverted, 255 meaning no ink. With black at 255, ink 255 gives 65535 >> 8
    // = 255 and ink 0 gives 510 >> 8 = 1; with black at 0 each ink gives 0. At most 65280 is
    // subtracted, so the shifted number is never negative.
    return static_cast<uint8_t>((65535 - (255 - ink) * black - (255 - black) * 256) >> 8);
}

uint32_t PsdLabToArgb(int32_t lightness, int32_t a, int32_t b, uint32_t alpha) {
    // Lightness runs to 100, and a and b are signed around 0. For 100, 0, 0 all three terms are 1
    // and the result is the D65 white point: 0.95047, 1, 1.08883.
    const double fy = (lightness + 16) / 116.0;
    const double fx = a / 500.0 + fy;
    const double fz = fy - b / 200.0;
    const double x = 95.047 * LabCurve(fx) / 100, y = 100 * LabCurve(fy) / 100,
                 z = 108.883 * LabCurve(fz) / 100;
    // XYZ to linear sRGB. Saturated Lab colours can leave the range 0 to 1 here; the clamp in
    // ToByte brings them back.
    const double r = 3.2406 * x - 1.5372 * y - 0.4986 * z;
    const double g = -0.9689 * x + 1.8758 * y + 0.0415 * z;
    const double bl = 0.0557 * x - 0.2040 * y + 1.0570 * z;
    // Scaling by 256 and truncating gives each byte value an equal share of the range; exactly 1
    // would give 256 and is clamped to 255.
    return (alpha << 24) | (uint32_t(ToByte(Companded(r) * 256)) << 16) |
           (uint32_t(ToByte(Companded(g) * 256)) << 8) | uint32_t(ToByte(Companded(bl) * 256));
}

uint32_t PsdIndexedColor(const PsdContext* context, int32_t index) {
    // Without the used-colour count resource every palette entry counts.
    const int32_t used = context->resources.indexedColorCount >= 0 ? context->resources.indexedColorCount
                                                                   : context->paletteCount;
    // Unused entries and the transparent one come out as fully transparent white. The index must
    // not be negative; PsdConvertPlanes passes a byte.
    if (index >= used || index >= context->paletteCount || index == context->resources.transparentIndex)
        return 0x00FFFFFF;
    return context->palette[index];
}

void PsdConvertPlanes(const PsdContext* context, uint32_t colorMode, int32_t depth, int32_t channels,
                      const uint8_t* planes, int64_t planeSize, int32_t width, int32_t height,
                      uint32_t* pixels, const std::vector<uint32_t>* palette) {
    const int64_t count = int64_t(width) * height;
    // With empty planes no channel counts as present, so each rule returns before it reads
    // anything.
    const int32_t available = planeSize > 0 ? channels : 0;
    const PlaneReader p{planes, planeSize, depth == 16 ? 2 : 1};
    // Every plane a rule reads must exist; otherwise the pixels stay as they are.
    const auto has = [&](int32_t needed) { return available >= needed; };
    switch (colorMode) {
        case kPsdModeBitmap: {
            if (depth != 1 || !has(1)) return;
            const int64_t rowBytes = (int64_t(width) + 7) / 8;
            for (int32_t y = 0; y < height; ++y) {
                const uint8_t* row = planes + y * rowBytes;
                // The leftmost pixel is the top bit of its byte: pixel 10 is mask 0x20 of byte 1.
                // A set bit is black.
                for (int32_t x = 0; x < width; ++x)
                    pixels[int64_t(y) * width + x] =
                        (row[x >> 3] & (0x80 >> (x & 7))) ? 0xFF000000u : 0xFFFFFFFFu;
            }
            return;
        }
        case kPsdModeGrey:
        case kPsdModeDuotone: {
            if (depth == 1 || !has(1)) return;
            // Exactly two channels make the second one transparency; with any other count the
            // pixels are opaque.
            const bool withAlpha = channels == 2;
            for (int64_t i = 0; i < count; ++i) {
                const uint32_t alpha = withAlpha ? p(1, i) : 255;
                const uint32_t grey = p(0, i);
                // The product repeats the byte in all three colours: 0x80 becomes 0x808080.
                pixels[i] = (alpha << 24) + grey * 0x010101u;
            }
            return;
        }
        case kPsdModeIndexed: {
            if (depth != 8 || !has(1)) return;
            for (int64_t i = 0; i < count; ++i) {
                const int32_t index = planes[i];
                // A palette passed in replaces the document's own, together with its used-colour
                // count and transparent index.
                if (palette) {
                    pixels[i] =
                        index < static_cast<int32_t>(palette->size()) ? (*palette)[index] : 0x00FFFFFF;
                } else {
                    pixels[i] = PsdIndexedColor(context, index);
                }
            }
            return;
        }
        case kPsdModeRgb: {
            if (depth == 1 || !has(3)) return;
            const bool withAlpha = channels == 4;
            for (int64_t i = 0; i < count; ++i) {
                const uint32_t alpha = withAlpha ? p(3, i) : 255;
                pixels[i] = (alpha << 24) | (uint32_t(p(0, i)) << 16) | (uint32_t(p(1, i)) << 8) | p(2, i);
            }
            return;
        }
        case kPsdModeCmyk: {
            if (depth == 1 || !has(4)) return;
            const bool withAlpha = channels == 5;
            for (int64_t i = 0; i < count; ++i) {
                const uint32_t alpha = withAlpha ? p(4, i) : 255;
                const int32_t k = p(3, i);
                pixels[i] = (alpha << 24) | (uint32_t(PsdCmykChannel(p(0, i), k)) << 16) |
                            (uint32_t(PsdCmykChannel(p(1, i), k)) << 8) | PsdCmykChannel(p(2, i), k);
            }
            return;
        }
        case kPsdModeMultichannel: {
            if (depth != 8 || !has(3)) return;
            const bool withBlack = channels == 4;
            for (int64_t i = 0; i < count; ++i) {
                // Three planes have no black, and 255 is how PsdCmykChannel sees no black ink.
                const int32_t k = withBlack ? p(3, i) : 255;
                pixels[i] = 0xFF000000u | (uint32_t(PsdCmykChannel(p(0, i), k)) << 16) |
                            (uint32_t(PsdCmykChannel(p(1, i), k)) << 8) | PsdCmykChannel(p(2, i), k);
            }
            return;
        }
        case kPsdModeLab: {
            if (depth == 1 || !has(3)) return;
            const bool withAlpha = channels == 4;
            // The conversion is costly and pictures repeat colours in runs: keep the last one.
            uint32_t lastKey = 0xFFFFFFFF, lastColor = 0;
            for (int64_t i = 0; i < count; ++i) {
                const uint32_t alpha = withAlpha ? p(3, i) : 255;
                const uint32_t key = (uint32_t(p(0, i)) << 16) | (uint32_t(p(1, i)) << 8) | p(2, i);
                // Keys use 24 bits, so the starting 0xFFFFFFFF cannot match and the first pixel is
                // converted. Alpha stays out of the key: the cached colour carries alpha 0 and
                // each pixel adds its own.
                if (key != lastKey) {
                    lastKey = key;
                    // Bytes are brought to Lab units: a lightness of 128 becomes 50, and 128 in a
                    // or b becomes 0, which is neutral.
                    lastColor = PsdLabToArgb((p(0, i) * 100) >> 8, p(1, i) - 128, p(2, i) - 128, 0);
                }
                pixels[i] = (alpha << 24) | lastColor;
            }
            return;
        }
        default:
            return;
    }
}

int32_t PsdReadImageData(PsdContext* context) {
    if (context->mode == PSD_READ_THUMBNAIL || context->mode == PSD_READ_EXIF) return kPsdOk;
    // In layers mode the composite matters only when the document gave no layers; it then becomes
    // the single one.
    if (context->mode == PSD_READ_LAYERS && context->layerCount > 0) return kPsdOk;

    const int64_t planeSize = PsdPlaneBytes(context->width, context->height, context->depth);
    // The whole document's planes must be addressable even when only some of them are kept.
    const int64_t planesBytes = PsdCheckedProduct(planeSize, context->channelCount);
    const int64_t pixelCount = PsdCheckedProduct(context->width, context->height);
    // The last test covers the ARGB picture at four bytes a pixel. Passing these tests also means
    // that the plane sizes fit int32_t, which the casts below depend on.
    if (planeSize < 0 || planesBytes < 0 || pixelCount < 0 || PsdCheckedProduct(pixelCount, 4) < 0)
        return kPsdErrMemory;
    context->planeSize = static_cast<int32_t>(planeSize);
    const int32_t method = PsdReadU16(context);
    if (method > kMethodZipPredicted) return kPsdErrCompression;

    // Only the planes the data can fill are kept: a short file must not make the reader allocate (and
    // decode) planes it cannot hold. The conversion reads at most five colour planes; those stay even
    // when short data leaves them unset.
    const int64_t channels = context->channelCount;
    int64_t kept = channels;
    if (planeSize > 0) {
        const int64_t remaining = std::max(0, PsdRemaining(context));
        // A file cut short shows what it holds, but the data must be able to fill the first plane before
        // the planes and the picture its stated size asks for are allocated (a document without channels
        // has none to fill it).
        if (channels <= 0 || !CanFillFirstPlane(method, remaining, channels, context->height, planeSize))
            return kPsdErrShort;
        const int64_t decodable = PsdMaxDecodedBytes(method, remaining);
        // Rounded up, so a partly filled plane counts: 2500 raw bytes with planes of 1000 hold 3.
        const int64_t held = std::min(channels, (decodable + planeSize - 1) / planeSize);
        // zlib must fill every plane; data that cannot is damaged.
        if (method >= kMethodZip && decodable < planesBytes) return kPsdErrZlib;
        const int64_t converted = std::min<int64_t>(std::max(0, context->colorChannelCount), 5);
        // For 3 colour channels and one alpha, with data that reaches only into the first plane,
        // held is 1 and converted is 3, so 3 planes are kept and the alpha plane is dropped.
        kept = std::min(channels, std::max(held, converted));
    }
    const int64_t keptBytes = planeSize * kept;

    std::vector<uint8_t> planes(static_cast<size_t>(keptBytes), 0);
    if (method == kMethodRaw) {
        // A short read is no error here; the bytes it did not reach stay 0 from the allocation
        // above.
        PsdRead(static_cast<int32_t>(keptBytes), context, planes.data());
    } else {
        std::vector<uint8_t> data(static_cast<size_t>(std::max(0, PsdRemaining(context))));
        // Shrinking to what was really read keeps the decoders from taking the vector's zero
        // filler for data.
        data.resize(static_cast<size_t>(PsdRead(static_cast<int32_t>(data.size()), context, data.data())));
        const int64_t size = static_cast<int64_t>(data.size());
        if (method == kMethodRle) {
            // The table also lists the rows of planes that are not kept, so the data starts after
            // all of it. With 4 channels of 100 rows that is 800 bytes in, even if only 3 planes
            // are decoded.
            const int64_t rows = channels * context->height;
            std::vector<uint16_t> table;
            // A table the data cannot hold leaves the planes unset, like any other stream cut short.
            if (PsdReadRowTable(data.data(), size, rows, &table) && context->height > 0) {
                PsdDecodeRleRows(data.data() + 2 * rows, size - 2 * rows, table.data(),
                                 static_cast<int32_t>(kept * context->height),
                                 static_cast<int32_t>(planeSize / context->height), planes.data(), keptBytes);
            }
        } else {
            // For zlib, the check above lets only data through that could fill every plane, so
            // with a planeSize above 0 all planes are kept and the whole output is asked for.
            const int32_t status = PsdInflate(data.data(), size, planes.data(), keptBytes);
            if (status != kPsdOk) return status;
            if (method == kMethodZipPredicted)
                PsdUndoPrediction(planes.data(), keptBytes, context->width, context->depth);
        }
    }

    // Transparent black is what remains where the conversion has no rule for the mode and depth.
    context->composite.assign(static_cast<size_t>(pixelCount), 0);
    PsdConvertPlanes(context, context->colorMode, context->depth, context->colorChannelCount, planes.data(),
                     planeSize, context->width, context->height, context->composite.data(), nullptr);

    // The planes past the colour channels are the alpha channels named in the resources.
    if (context->depth != 1) {
        const int32_t firstAlpha = std::max(0, context->colorChannelCount);
        for (int32_t i = firstAlpha; i < kept; ++i) {
            // Planes and records are matched by order: with 3 colour channels, plane 3 fills
            // record 0. Planes beyond the last record are dropped, and records without a kept
            // plane are left alone.
            const int64_t record = int64_t(i) - context->colorChannelCount;
            if (record < 0 || record >= static_cast<int64_t>(context->alphaChannels.size())) break;
            std::vector<uint8_t>& plane = context->alphaChannels[record].plane;
            plane.resize(static_cast<size_t>(pixelCount));
            const uint8_t* source = planes.data() + i * planeSize;
            const int32_t step = context->depth == 16 ? 2 : 1;
            // Alpha planes are stored at one byte a pixel; at depth 16 that is the high byte,
            // which comes first.
            for (int64_t k = 0; k < pixelCount; ++k)
                plane[k] = source[k * step];
        }
    }

    if (context->layerCount > 0 || (context->mode != PSD_READ_ALL && context->mode != PSD_READ_LAYERS))
        return kPsdOk;
    return MakeCompositeLayer(context);
}
