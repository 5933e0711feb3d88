/*
 * Moves pixel rows between libjpeg and the image blocks. For reading, the output colour space is
 * chosen after the header and before decompression starts; a row reader then decodes scanlines
 * strictly downward, as BGRX or as separate Y, U and V rows, which scaling callbacks pull or a
 * planar block receives directly. For writing, the input layout is set first, and rows then go to
 * the library, with YUV rows interleaved on the way. Library calls run inside Guarded; a failure
 * becomes an exception when reading and a false result when writing.
 */
#include "media/files/jpeg/JpegRows.h"

#include <algorithm>
#include <cstring>

#include "core/services/MyError.h"
#include "media/image/ImgBlock.h"

namespace {

// JFIF equations, B,G,R in, full-range Y, Cb, Cr out (16-bit fixed point, rounded).
void BgrxToYuv(const uint8_t* bgrx, int width, uint8_t* y, uint8_t* u, uint8_t* v) {
    for (int i = 0; i < width; ++i, bgrx += 4) {
        const int b = bgrx[0], g = bgrx[1], r = bgrx[2];
        // The three weights add up to 65536, so white gives exactly 255 and luma needs no clamp.
        y[i] = uint8_t((19595 * r + 38470 * g + 7471 * b + 32768) >> 16);
        // The chroma weights add up to 0, so any grey gives 128. Rounding can pass the top: pure
        // blue comes to 256 and is clamped to 255.
        u[i] = uint8_t(std::clamp((-11059 * r - 21709 * g + 32768 * b + (128 << 16) + 32768) >> 16, 0, 255));
        v[i] = uint8_t(std::clamp((32768 * r - 27439 * g - 5329 * b + (128 << 16) + 32768) >> 16, 0, 255));
    }
}

// Sum of the two samples a half-width chroma sample stands for; a row one pixel wide has only the one.
int PairSum(const uint8_t* row, int i, int width) {
    // An odd width counts its last sample twice: with width 5 and i = 2 both indexes are 4.
    return row[2 * i] + row[std::min(2 * i + 1, width - 1)];
}

uint8_t PairMean(const uint8_t* row, int i, int width) {
    // Halves round up: 100 and 101 give 101.
    return uint8_t((PairSum(row, i, width) + 1) >> 1);
}

}  // namespace

// Must run after the header is read, which sets jpeg_color_space, and before decompression starts,
// which fixes the output format.
void ConfigureOutput(jpeg_decompress_struct& d, JpegOutput output, bool keepChromaSamples) {
    switch (d.jpeg_color_space) {
        case JCS_CMYK:
        case JCS_YCCK:
            // The library turns YCCK into CMYK; the step to B, G, R is ours (Adobe files store inverted
            // inks).
            d.out_color_space = JCS_CMYK;
            break;
        case JCS_YCbCr:
            // A file already stored as YCbCr hands its samples to a YUV target without a trip
            // through RGB and its rounding losses.
            d.out_color_space = output == JpegOutput::Yuv ? JCS_YCbCr : JCS_EXT_BGRX;
            break;
        case JCS_GRAYSCALE:
            d.out_color_space = output == JpegOutput::Yuv ? JCS_GRAYSCALE : JCS_EXT_BGRX;
            break;
        default:
            // RGB files arrive here whatever output was asked for; ReadYuv converts their rows
            // itself.
            d.out_color_space = JCS_EXT_BGRX;
            break;
    }
    // Plain upsampling repeats each stored chroma sample, so averaging the copies later gives the
    // stored value back: 90 becomes 90, 90 and then 90 again. Interpolated samples would be
    // blurred by that round trip.
    if (keepChromaSamples && d.out_color_space == JCS_YCbCr) d.do_fancy_upsampling = FALSE;
}

JpegRowReader::JpegRowReader(jpeg_decompress_struct& d, JpegErrorManager& errorManager, JpegOutput kind)
    : decompress(d), error(errorManager), output(kind), width(int(d.output_width)) {
    // The buffers are sized from output_width and output_components, so the library must have
    // computed its output size before the reader is built.
    scanline.resize(size_t(width) * std::max(d.output_components, 1) + 16);
    bgrx.resize(size_t(width) * 4 + 16);
    y.assign(size_t(width) + 16, 0);
    // 128 is neutral chroma. Grey files never write these two rows, so they keep this value for
    // the whole picture.
    u.assign(size_t(width) + 16, 128);
    v.assign(size_t(width) + 16, 128);
}

void JpegRowReader::ReadScanline(uint8_t* out) {
    const bool read = Guarded(error, [&] {
        JSAMPROW row = out;
        // No delivered row counts as a failure too. Setting the flag makes later Guarded calls
        // refuse to run on this codec.
        if (jpeg_read_scanlines(&decompress, &row, 1) != 1) error.failed = true;
    });
    // Thrown only after Guarded has returned, so the exception does not pass through the library's
    // C frames.
    if (!read || error.failed) throw EMyFileFormatError();
    ++rowsRead;
}

void JpegRowReader::ConvertToBgrx(const uint8_t* samples, uint8_t* out) const {
    // CMYK samples: Adobe files hold inverted inks (0 = full ink), others plain inks.
    const bool inverted = decompress.saw_Adobe_marker;
    for (int i = 0; i < width; ++i, samples += 4, out += 4) {
        int c = samples[0], m = samples[1], ye = samples[2], k = samples[3];
        // After this step both kinds mean the same: 255 is no ink and 0 is full ink.
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            ye = 255 - ye;
            k = 255 - k;
        }
        // Yellow ink absorbs blue, so it sets the blue byte, scaled by black. Adding 127 rounds to
        // nearest: 200 and 128 give 25727 / 255 = 100.
        out[0] = uint8_t((ye * k + 127) / 255);
        out[1] = uint8_t((m * k + 127) / 255);
        out[2] = uint8_t((c * k + 127) / 255);
        out[3] = 0;
    }
}

// The caller's buffer must hold width * 4 bytes. Outside CMYK the library writes straight into it,
// so the output has to be configured as BGRX.
void JpegRowReader::ReadBgrx(uint8_t* out) {
    if (decompress.out_color_space == JCS_CMYK) {
        ReadScanline(scanline.data());
        ConvertToBgrx(scanline.data(), out);
    } else {
        ReadScanline(out);
    }
}

// The returned pointers lead into the reader's own buffers and hold this row only until the next
// read.
YuvRow JpegRowReader::ReadYuv() {
    switch (decompress.out_color_space) {
        case JCS_YCbCr: {
            ReadScanline(scanline.data());
            const uint8_t* s = scanline.data();
            for (int i = 0; i < width; ++i, s += 3) {
                y[i] = s[0];
                u[i] = s[1];
                v[i] = s[2];
            }
            break;
        }
        case JCS_GRAYSCALE:
            // Chroma stays neutral.
            ReadScanline(y.data());
            break;
        default:
            // RGB and CMYK files are brought to BGRX first and then converted.
            ReadBgrx(bgrx.data());
            BgrxToYuv(bgrx.data(), width, y.data(), u.data(), v.data());
            break;
    }
    return {y.data(), u.data(), v.data()};
}

void JpegRowReader::RgbSource(void* context, RgbRowRecord* record, int rowIndex) {
    auto* self = static_cast<JpegRowReader*>(context);
    const int height = int(self->decompress.output_height);
    // Decodes forward until the wanted row is in the buffer: with 3 rows read and row 5 wanted,
    // rows 3, 4 and 5 are decoded. The same row can be asked for again, but decoding cannot go
    // back, so requests must not descend. An index past the end gets the last row.
    while (self->rowsRead <= rowIndex && self->rowsRead < height)
        self->ReadBgrx(self->bgrx.data());
    std::memcpy(record->row, self->bgrx.data(), size_t(self->width) * 4);
}

void JpegRowReader::YuvSource(void* context, YuvRowRecord* record, int rowIndex) {
    auto* self = static_cast<JpegRowReader*>(context);
    const int height = int(self->decompress.output_height);
    // Follows the same forward-only rule as RgbSource, with the current row kept in y, u and v.
    while (self->rowsRead <= rowIndex && self->rowsRead < height)
        self->ReadYuv();
    const int w = self->width;
    std::memcpy(record->y, self->y.data(), size_t(w));
    if (self->halfWidthChroma) {
        const int chromaWidth = DeliveredChromaWidth(true, w);
        // The decoded chroma is at full width here, so pairs are averaged for a consumer that
        // takes half width.
        for (int i = 0; i < chromaWidth; ++i) {
            record->u[i] = PairMean(self->u.data(), i, w);
            record->v[i] = PairMean(self->v.data(), i, w);
        }
    } else {
        std::memcpy(record->u, self->u.data(), size_t(w));
        std::memcpy(record->v, self->v.data(), size_t(w));
    }
}

// Starts at the reader's next undecoded row. The reader must be at least as wide as the target and
// have rowCount rows left, and the target's planes must have room for rowCount rows of luma.
void WriteYuvPlanes(JpegRowReader& rows, CYUV* target, int rowCount) {
    const int w = target->width;
    const int chromaWidth = target->ChromaWidth();
    const int chromaHeight = target->ChromaHeight();
    const bool hasChroma = target->layout != kFormatGrey;
    // Holds the pair sums of an even row until the odd row below it arrives.
    std::vector<int> uSum(size_t(chromaWidth) + 1), vSum(size_t(chromaWidth) + 1);
    for (int row = 0; row < rowCount; ++row) {
        const YuvRow r = rows.ReadYuv();
        std::memcpy(target->yPlane + ptrdiff_t(row) * target->yPitch, r.y, size_t(w));
        if (!hasChroma) continue;
        if (!target->HasHalfWidthChroma()) {
            std::memcpy(target->uPlane + ptrdiff_t(row) * target->uPitch, r.u, size_t(w));
            std::memcpy(target->vPlane + ptrdiff_t(row) * target->vPitch, r.v, size_t(w));
            continue;
        }
        if (!target->HasHalfHeightChroma()) {
            uint8_t* uOut = target->uPlane + ptrdiff_t(row) * target->uPitch;
            uint8_t* vOut = target->vPlane + ptrdiff_t(row) * target->vPitch;
            for (int i = 0; i < chromaWidth; ++i) {
                uOut[i] = PairMean(r.u, i, w);
                vOut[i] = PairMean(r.v, i, w);
            }
            continue;
        }
        // 4:2:0: each chroma sample is the mean of a 2 x 2 square, closed by its odd row. A last odd row has
        // no chroma row; the one row of a picture one row high is a square by itself.
        const bool closesSquare = (row & 1) == 1 || rowCount == 1;
        for (int i = 0; i < chromaWidth; ++i) {
            const int uPair = PairSum(r.u, i, w);
            const int vPair = PairSum(r.v, i, w);
            // Pair sums of 202 in the even row and 199 in the odd row give (202 + 199 + 2) >> 2 =
            // 100. Summing first and rounding once avoids the drift of averaging averages.
            if ((row & 1) == 0) {
                uSum[size_t(i)] = uPair;
                vSum[size_t(i)] = vPair;
            }
            // In a picture one row high the stored sum was set just above from this same row, so
            // it counts twice and the division by four still holds.
            if (closesSquare && row / 2 < chromaHeight) {
                target->uPlane[ptrdiff_t(row / 2) * target->uPitch + i] =
                    uint8_t((uSum[size_t(i)] + uPair + 2) >> 2);
                target->vPlane[ptrdiff_t(row / 2) * target->vPitch + i] =
                    uint8_t((vSum[size_t(i)] + vPair + 2) >> 2);
            }
        }
    }
}

// Belongs before jpeg_set_defaults, which derives its settings from in_color_space. The component
// count must match the colour space and the bytes per pixel of the rows passed later.
void ConfigureInput(jpeg_compress_struct& c, JpegInput input) {
    switch (input) {
        case JpegInput::Bgrx:
            c.in_color_space = JCS_EXT_BGRX;
            c.input_components = 4;
            break;
        case JpegInput::Bgr:
            c.in_color_space = JCS_EXT_BGR;
            c.input_components = 3;
            break;
        case JpegInput::Grey:
            c.in_color_space = JCS_GRAYSCALE;
            c.input_components = 1;
            break;
        // Both layouts are rewritten into three-byte Y, Cb, Cr pixels by WriteRows, so the library
        // sees no difference.
        case JpegInput::Planar:
        case JpegInput::Yuy2:
            c.in_color_space = JCS_YCbCr;
            c.input_components = 3;
            break;
    }
}

namespace {

bool WriteScanline(jpeg_compress_struct& c, JpegErrorManager& error, uint8_t* row) {
    return Guarded(error, [&] {
        JSAMPROW pointer = row;
        jpeg_write_scanlines(&c, &pointer, 1);
    });
}

// One interleaved Y, Cb, Cr row from the planes; half-size chroma is widened by repeating each sample.
void InterleavePlanarRow(const CYUV* block, int row, uint8_t* out) {
    const int w = block->width;
    const uint8_t* yRow = block->yPlane + ptrdiff_t(row) * block->yPitch;
    const int chromaWidth = block->ChromaWidth();
    const int chromaHeight = block->ChromaHeight();
    // The clamp covers an odd height whose last row has no chroma row of its own: with 2 chroma
    // rows, luma row 4 uses row 1, not 2. With no chroma rows the result is -1, which selects
    // neutral chroma below.
    const int chromaRow = std::min(block->HasHalfHeightChroma() ? row / 2 : row, chromaHeight - 1);
    const bool hasChroma = chromaWidth > 0 && chromaRow >= 0;
    const uint8_t* uRow = hasChroma ? block->uPlane + ptrdiff_t(chromaRow) * block->uPitch : nullptr;
    const uint8_t* vRow = hasChroma ? block->vPlane + ptrdiff_t(chromaRow) * block->vPitch : nullptr;
    for (int x = 0; x < w; ++x, out += 3) {
        // The same clamp for the width keeps an odd last pixel inside the chroma row.
        const int cx = std::min(block->HasHalfWidthChroma() ? x / 2 : x, chromaWidth - 1);
        out[0] = yRow[x];
        out[1] = hasChroma ? uRow[cx] : 128;
        out[2] = hasChroma ? vRow[cx] : 128;
    }
}

// Packed Y0, U, Y1, V pairs into an interleaved row. An odd last pixel is the first half of a pair of its
// own (its second luma unused), as the packers write it.
void InterleaveYuy2Row(const uint8_t* packed, int width, uint8_t* out) {
    for (int x = 0; x < width; ++x, out += 3) {
        // Two pixels share four bytes: pixel 5 uses the group at byte 8, with its luma at byte 10,
        // U at 9 and V at 11.
        const uint8_t* pair = packed + ptrdiff_t(x / 2) * 4;
        out[0] = pair[(x & 1) * 2];
        out[1] = pair[1];
        out[2] = pair[3];
    }
}

}  // namespace

bool WriteRows(jpeg_compress_struct& c, JpegErrorManager& error, CImgBlock* source, JpegInput input) {
    const int w = source->width;
    if (input == JpegInput::Planar) {
        // The cast is unchecked, so Planar may be passed only for a block that really is a CYUV.
        auto* planar = static_cast<CYUV*>(source);
        if (!planar->buffer) return false;
        std::vector<uint8_t> row(size_t(w) * 3);
        for (int y = 0; y < source->height; ++y) {
            InterleavePlanarRow(planar, y, row.data());
            if (!WriteScanline(c, error, row.data())) return false;
        }
        return true;
    }
    // One lock covers the whole loop, because the row addresses are taken from the locked pixels.
    BlockLock lock(source);
    if (!lock) return false;
    std::vector<uint8_t> row;
    if (input == JpegInput::Yuy2) row.resize(size_t(w) * 3);
    for (int y = 0; y < source->height; ++y) {
        uint8_t* pixels = lock.pixels() + ptrdiff_t(y) * source->stride;
        if (input == JpegInput::Yuy2) {
            InterleaveYuy2Row(pixels, w, row.data());
            // Only YUY2 needs the scratch row. Other inputs pass the block's own memory to the
            // library, so its pixel layout must match what ConfigureInput declared.
            pixels = row.data();
        }
        if (!WriteScanline(c, error, pixels)) return false;
    }
    return true;
}
