/*
 * Decodes bitmaps of 1 to 32 bits per pixel into a pixel block of 8, 24 or 32 bits, and writes
 * blocks back uncompressed. Open parses and checks the headers and keeps what decoding needs:
 * size, depth, channel masks and the stream offsets of palette and pixels. Read relies on that
 * state, so Open in read mode must have succeeded first. ReadPixels then fetches the palette,
 * seeks to the pixels and decodes row by row, with run-length data going through DecodeBmpRle.
 * LoadBmpToDib runs the whole sequence for a path and picks the block depth itself.
 */
#include "media/files/bmp/FileBMP.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/services/FileStream.h"
#include "core/services/MyError.h"
#include "media/files/ByteFields.h"
#include "media/files/bmp/BmpRle.h"
#include "media/image/ImgBlock.h"

namespace {

using namespace byte_fields;

// The first two file bytes read as a little-endian number, so 'B' (0x42) is the low byte and 'M'
// (0x4D) the high one.
constexpr uint16_t kMagicBM = 0x4D42;
constexpr uint16_t kMagicBA = 0x4142;
// Magic, file size, reserved words and pixel offset: 2 + 4 + 4 + 4 bytes. The info header's own
// size field comes next.
constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
// Limits that keep a hostile header from asking for absurd allocations or overflowing row arithmetic.
constexpr int32_t kMaxBmpSide = 1 << 16;
// The side limit alone would still allow 2^32 pixels. With this cap a 32-bit picture stays within
// 2^30 bytes.
constexpr int64_t kMaxBmpPixels = int64_t(1) << 28;

// A short read counts as failure, so callers do not parse bytes that were not filled.
bool ReadExactly(CByteStream* stream, void* buffer, int length) {
    return stream->Read(buffer, length) == length;
}

// Depth 0 is refused too. This test runs before the depth is used in a shift or a row size.
bool IsSupportedDepth(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Writes one decoded pixel (palette index or B,G,R) into a target row at 1, 3 or 4 bytes per pixel.
struct PixelSink {
    // Start of the target row, with the vertical flip already applied by the caller.
    uint8_t* row;
    int bytes;
    // Used by Index alone. It holds nothing meaningful for files of more than 8 bits, which go
    // through Color.
    const uint8_t* palette;  // 256 entries of B,G,R,0

    // An 8-bit target stores the index unchanged, because its colours live in its own palette.
    // Wider targets get the colour looked up.
    void Index(int x, uint8_t index) const {
        if (bytes == 1) {
            row[x] = index;
        } else {
            Color(x, palette + 4 * index);
        }
    }
    // The fourth byte is cleared here, so a caller with an alpha value must store it after this
    // call, not before.
    void Color(int x, const uint8_t* bgr) const {
        uint8_t* p = row + ptrdiff_t(x) * bytes;
        p[0] = bgr[0];
        p[1] = bgr[1];
        p[2] = bgr[2];
        if (bytes == 4) p[3] = 0;
    }
};

// One channel of a bit-field pixel scaled to 8 bits: a mask of n bits gives values 0 .. 2^n - 1.
struct MaskedChannel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t maximum = 0;

    // Finds the lowest set bit and the largest field value: mask 0x03E0 gives shift 5 and maximum
    // 31. A zero mask returns early, since the loop would find no set bit to stop at, and leaves
    // the maximum at 0.
    explicit MaskedChannel(uint32_t channelMask) : mask(channelMask) {
        if (mask == 0) return;
        while (!((mask >> shift) & 1))
            ++shift;
        maximum = mask >> shift;
    }
    // Scales with rounding: for a 5-bit field, 31 gives (7905 + 15) / 31 = 255 and 16 gives (4080
    // + 15) / 31 = 132. The product is 64-bit because a wide mask times 255 would overflow 32
    // bits. A channel without a mask reads as 0.
    uint8_t operator()(uint32_t pixel) const {
        if (maximum == 0) return 0;
        const uint64_t value = (pixel & mask) >> shift;
        return uint8_t((value * 255 + maximum / 2) / maximum);
    }
};

}  // namespace

bool CFileBMP::ReadChannelMasks(uint32_t headerSize, int64_t headerEnd) {
    // Headers of 52 bytes or more hold the masks themselves (alpha from 56 on); a 40-byte header is followed
    // by the three colour masks.
    const int64_t masksAt = headerSize >= 52 ? fileStart + kFileHeaderSize + kInfoHeaderSize : headerEnd;
    // Zeroed so that the alpha mask comes out as 0 when just the three colour masks are read.
    uint8_t bytes[16] = {};
    const int count = headerSize >= 56 ? 16 : 12;
    if (stream->Seek(masksAt, kSeekFromStart) != masksAt || !ReadExactly(stream, bytes, count)) return false;
    masks = {Le32(bytes), Le32(bytes + 4), Le32(bytes + 8), Le32(bytes + 12)};
    const ChannelMasks plain;
    // Plain masks let 32-bit rows be copied without taking each pixel apart. An alpha mask over
    // the top byte still counts as plain, since a straight copy keeps that byte in place.
    plainMasks = masks.red == plain.red && masks.green == plain.green && masks.blue == plain.blue &&
                 (masks.alpha == 0 || masks.alpha == 0xFF000000);
    return true;
}

CFileBMP::CFileBMP() = default;

CFileBMP::~CFileBMP() = default;

// Returns 1 on success and 0 on failure. In any mode but reading it just attaches the stream. The
// header member is set last, so on a fresh object a failed Open leaves Read returning 0.
int CFileBMP::Open(const char* path, int mode, CByteStream* given) {
    if (!AttachStream(path, mode, given)) return 0;
    if (mode != kMediaFileRead) return 1;

    // The bitmap need not begin at stream offset 0; the later positions are all computed from this
    // one.
    fileStart = stream->Tell();
    uint8_t fileHeader[kFileHeaderSize];
    uint8_t sizeField[4];
    if (!ReadExactly(stream, fileHeader, kFileHeaderSize) || !ReadExactly(stream, sizeField, 4)) return 0;
    const uint16_t magic = Le16(fileHeader);
    if (magic != kMagicBM && magic != kMagicBA) return 0;
    pixelOffset = Le32(fileHeader + 10);

    auto info = std::make_unique<BmpInfoHeader>();
    info->size = Le32(sizeField);
    // The core header is 12 bytes: the size field and four 16-bit fields. Its width and height are
    // unsigned, so such a file is always bottom-up, and compression stays at 0 (uncompressed).
    if (info->size == 12) {
        uint8_t core[8];
        if (!ReadExactly(stream, core, 8)) return 0;
        info->width = Le16(core);
        info->height = Le16(core + 2);
        info->planes = Le16(core + 4);
        info->bitCount = Le16(core + 6);
        isCoreHeader = 1;
    } else {
        // Later, longer headers begin with the same 40 bytes; a header claiming less is not a bitmap.
        if (info->size < uint32_t(kInfoHeaderSize) || info->size > 4096) return 0;
        // The size field has been read already, so each offset below is 4 less than its place in
        // the header.
        uint8_t rest[kInfoHeaderSize - 4];
        if (!ReadExactly(stream, rest, sizeof rest)) return 0;
        info->width = int32_t(Le32(rest));
        info->height = int32_t(Le32(rest + 4));
        info->planes = Le16(rest + 8);
        info->bitCount = Le16(rest + 10);
        info->compression = Le32(rest + 12);
        info->imageSize = Le32(rest + 16);
        info->xPelsPerMeter = int32_t(Le32(rest + 20));
        info->yPelsPerMeter = int32_t(Le32(rest + 24));
        info->colorsUsed = Le32(rest + 28);
        info->colorsImportant = Le32(rest + 32);
        isCoreHeader = 0;
    }
    // A negative height marks rows stored top to bottom. INT32_MIN is refused because negating it
    // overflows.
    const int32_t rawHeight = info->height;
    if (info->width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return 0;
    const int32_t absHeight = rawHeight < 0 ? -rawHeight : rawHeight;
    if (info->width > kMaxBmpSide || absHeight > kMaxBmpSide ||
        int64_t(info->width) * absHeight > kMaxBmpPixels)
        return 0;
    const int bits = info->bitCount;
    if (!IsSupportedDepth(bits)) return 0;
    // Each coding is tied to the depths it is defined for, so later code can take the depth from
    // the coding.
    switch (info->compression) {
        case kBmpRgb:
            break;
        case kBmpRle8:
            if (bits != 8) return 0;
            break;
        case kBmpRle4:
            if (bits != 4) return 0;
            break;
        case kBmpBitFields:
            if (bits != 16 && bits != 32) return 0;
            break;
        default:
            return 0;  // embedded JPEG/PNG and other codings are not ours
    }

    // 16-bit masks: inside a header of 52 bytes or more, else right after the 40-byte one.
    const int64_t headerEnd = fileStart + kFileHeaderSize + info->size;
    paletteStart = headerEnd;
    is565 = false;
    masks = ChannelMasks{};
    plainMasks = true;
    if (bits == 16) {
        // Without masks a 16-bit file is 5-5-5; with them (and an alpha mask in V4/V5 headers) it follows
        // them, as 4-4-4-4 or 1-5-5-5 files with transparency do.
        masks = {0x7C00, 0x03E0, 0x001F, 0};
        if (info->compression != kBmpRgb) {
            if (!ReadChannelMasks(info->size, headerEnd)) return 0;
            // The three masks of 4 bytes each stand between a short header and whatever follows
            // it.
            if (info->size < 52) paletteStart = headerEnd + 12;
        }
        // ReadPixels uses this flag just to decide whether a short row is an error. The colours
        // themselves are decoded from the masks.
        is565 = masks.green != 0x3E0;
        plainMasks = false;
    } else if (bits == 32 && info->compression == kBmpBitFields) {
        if (!ReadChannelMasks(info->size, headerEnd)) return 0;
        if (info->size < 52) paletteStart = headerEnd + 12;
    }
    if (bits <= 8) {
        // A 4-bit file that claims 20 colours gets 16 entries read; a claim of 0 means the full
        // 16.
        const uint32_t maximum = 1u << bits;
        // Entries beyond the depth's reach (or beyond 256) are never looked up.
        paletteCount = info->colorsUsed == 0 ? maximum : std::min(info->colorsUsed, maximum);
    } else {
        paletteCount = 0;
    }

    width = info->width;
    // The stored height is positive. Its sign survives in the header, where ReadPixels looks for
    // the row order.
    height = absHeight;
    bitsPerPixel = bits;
    nativeLayout = 0;
    header = std::move(info);
    return 1;
}

// Fills 256 entries of four bytes, whatever the entry size in the file. Clearing the table first
// makes any index beyond the stored entries black.
bool CFileBMP::ReadPalette(uint8_t* palette) {
    std::memset(palette, 0, 1024);
    if (stream->Seek(paletteStart, kSeekFromStart) != paletteStart) return false;
    const int entryBytes = isCoreHeader ? 3 : 4;
    std::vector<uint8_t> raw(size_t(paletteCount) * entryBytes);
    // A negative result from the stream counts as nothing read. A broken last entry is dropped: 10
    // bytes of 4-byte entries give 2 colours.
    const int got = std::max(stream->Read(raw.data(), int(raw.size())), 0);
    // A palette cut short keeps black for the missing entries.
    for (int i = 0; i < got / entryBytes; ++i) {
        std::memcpy(palette + 4 * i, raw.data() + i * entryBytes, 3);
        palette[4 * i + 3] = 0;
    }
    return true;
}

// Works out where the pixels should begin from the header sizes, then prefers the file's own
// offset if it is plausible. It has to run after ReadPalette, which leaves the stream elsewhere.
bool CFileBMP::SeekToPixels() {
    const int entryBytes = isCoreHeader ? 3 : 4;
    // The colours-used count may exceed the palette we read; the pixels follow all of its entries.
    const uint32_t declared =
        header->bitCount <= 8 ? std::max<uint32_t>(paletteCount, header->colorsUsed) : header->colorsUsed;
    // For an 8-bit file at stream offset 0 with a 40-byte header and 0 colours declared, this
    // gives 54 + 256 * 4 = 1078. The count is capped at 65536 entries, so a wild number cannot
    // push the position far away.
    int64_t after = paletteStart +
                    int64_t(header->bitCount <= 8 ? std::min<uint32_t>(declared, 1u << 16) : 0) * entryBytes;
    // The file header's offset is honoured when it points past the headers and inside the file.
    const int64_t offset = fileStart + int64_t(pixelOffset);
    const int64_t length = stream->GetLength();
    // An offset of 0 means none was given. A negative stream length skips the end-of-file check.
    if (pixelOffset != 0 && offset >= paletteStart && (length < 0 || offset < length)) after = offset;
    return stream->Seek(after, kSeekFromStart) == after;
}

// Turns decoding errors and failed allocations into a plain 0. Rows decoded before the failure
// stay in the block.
int CFileBMP::Read(CImgBlock* target) {
    if (!header || !target || !stream) return 0;
    try {
        return ReadPixels(target);
    } catch (const EMyError&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CFileBMP::ReadPixels(CImgBlock* target) {
    // Gives 2 for a 16-bit block, which the next line refuses.
    const int bytes = target->bitsPerPixel / 8;
    if (!target->IsRgb() || (bytes != 1 && bytes != 3 && bytes != 4)) return 0;
    // There is no scaling or cropping: the block must have exactly the size Open found.
    if (target->width != width || target->height != height) return 0;
    const int bits = header->bitCount;
    if (bytes == 1 && bits > 8) return 0;  // no palette to map colours to

    uint8_t temporaryPalette[1024];
    uint8_t* palette = temporaryPalette;
    // For an 8-bit CDIB the file's palette is read straight into the block's own. An 8-bit target
    // without one receives the indexes, and the colours are dropped with the temporary table.
    if (bytes == 1) {
        auto* dib = dynamic_cast<CDIB*>(target);
        if (dib && dib->palette) palette = dib->palette;
    }
    if (bits <= 8 && !ReadPalette(palette)) return 0;
    if (!SeekToPixels()) return 0;

    BlockLock lock(target);
    if (!lock) return 0;
    // In a bottom-up file of height 3, file row 0 lands in target row 2 and file row 2 in target
    // row 0.
    const bool bottomUp = header->height > 0;
    auto targetRow = [&](int fileRow) {
        const int y = bottomUp ? height - 1 - fileRow : fileRow;
        return lock.pixels() + ptrdiff_t(y) * target->stride;
    };

    if (header->compression == kBmpRle8 || header->compression == kBmpRle4) {
        // Takes everything from here to the end of the stream, up to 2^28 bytes, instead of
        // relying on the size in the header. The decoder stops by itself at the end-of-picture
        // code.
        const int64_t remaining = stream->GetLength() - stream->Tell();
        const int64_t wanted = std::clamp<int64_t>(remaining, 0, int64_t(1) << 28);
        std::vector<uint8_t> data(static_cast<size_t>(wanted));
        const int got = std::max(stream->Read(data.data(), int(data.size())), 0);
        // Shrunk to what arrived, so the decoder does not take the unread tail for codes.
        data.resize(size_t(got));
        BmpIndexPicture picture = DecodeBmpRle(data, width, height, header->compression == kBmpRle4 ? 4 : 8);
        for (int fileRow = 0; fileRow < height; ++fileRow) {
            // Rows the data never reached keep what the block held.
            if (!picture.Touched(fileRow)) continue;
            const uint8_t* indexes = picture.Row(fileRow);
            const PixelSink sink{targetRow(fileRow), bytes, palette};
            if (bytes == 1) {
                std::memcpy(sink.row, indexes, size_t(width));
            } else {
                for (int x = 0; x < width; ++x)
                    sink.Index(x, indexes[x]);
            }
        }
        return 1;
    }

    // File rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits make (120 + 31) / 32 * 4
    // = 16 bytes for 15 used.
    const int64_t fileRowBytes = (int64_t(width) * bits + 31) / 32 * 4;
    std::vector<uint8_t> row(static_cast<size_t>(fileRowBytes));
    // Files whose rows must be complete: a short row is a format error; the others decode as far as their
    // data reaches and leave the remaining rows as they were.
    const bool strict = (bits == 16 && !is565) || bits == 24 || (bits == 32 && bytes == 4);
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        const int got = stream->Read(row.data(), int(fileRowBytes));
        if (got != fileRowBytes) {
            if (strict) throw EMyFileFormatError();
            if (got <= 0) break;
            // A partly read row is still decoded, with its missing bytes as zero. Without this
            // they would hold the previous row's data.
            std::fill(row.begin() + got, row.end(), uint8_t(0));
        }
        const PixelSink sink{targetRow(fileRow), bytes, palette};
        const uint8_t* p = row.data();
        switch (bits) {
            // The leftmost pixel is the highest bit: pixel 10 is bit 5 of byte 1.
            case 1:
                // Through the palette like every indexed depth: files with white at index 0 exist.
                for (int x = 0; x < width; ++x)
                    sink.Index(x, uint8_t((p[x >> 3] >> (7 - (x & 7))) & 1));
                break;
            // Even pixels sit in the high half of the byte, odd ones in the low half.
            case 4:
                for (int x = 0; x < width; ++x)
                    sink.Index(x, uint8_t((x & 1) ? p[x >> 1] & 0x0F : p[x >> 1] >> 4));
                break;
            case 8:
                for (int x = 0; x < width; ++x)
                    sink.Index(x, p[x]);
                break;
            case 16: {
                // Each field scaled to the full range: white is 255, not 248.
                const MaskedChannel red(masks.red), green(masks.green), blue(masks.blue), alpha(masks.alpha);
                for (int x = 0; x < width; ++x) {
                    const uint32_t c = Le16(p + 2 * x);
                    const uint8_t bgr[3] = {blue(c), green(c), red(c)};
                    sink.Color(x, bgr);
                    // Must follow Color, which sets this byte to 0. Without an alpha mask the 0
                    // stays.
                    if (bytes == 4 && masks.alpha) sink.row[4 * x + 3] = alpha(c);
                }
                break;
            }
            case 24:
                for (int x = 0; x < width; ++x)
                    sink.Color(x, p + 3 * x);
                break;
            case 32:
                if (!plainMasks) {
                    const MaskedChannel red(masks.red), green(masks.green), blue(masks.blue),
                        alpha(masks.alpha);
                    for (int x = 0; x < width; ++x) {
                        const uint32_t c = Le32(p + 4 * x);
                        const uint8_t bgr[3] = {blue(c), green(c), red(c)};
                        sink.Color(x, bgr);
                        if (bytes == 4) sink.row[4 * x + 3] = alpha(c);
                    }
                } else if (bytes == 4) {
                    // Copies the fourth byte exactly as the file has it.
                    std::memcpy(sink.row, p, size_t(width) * 4);
                } else {
                    for (int x = 0; x < width; ++x)
                        sink.Color(x, p + 4 * x);
                }
                break;
        }
    }
    return 1;
}

// Writes headers, a palette for 8-bit blocks, then the rows. A failed write returns 0 at once and
// leaves the bytes already written in the stream.
int CFileBMP::Write(CImgBlock* source, int /*quality*/) {
    if (!source || !stream || !source->IsRgb()) return 0;
    const int bits = source->bitsPerPixel;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return 0;
    if (source->width < 1 || source->height < 1) return 0;
    const int64_t rowBytes = (int64_t(source->width) * bits + 31) / 32 * 4;
    const int64_t imageSize = rowBytes * source->height;
    // Headers and palette take at most 54 + 1024 = 1078 bytes, so this margin keeps the total file
    // size within a signed 32-bit number.
    if (imageSize > INT32_MAX - 2048) return 0;
    const uint32_t colors = bits <= 8 ? 256 : 0;

    // Fields not set below stay zero, among them the compression, which therefore reads as
    // uncompressed.
    uint8_t headers[54] = {};
    PutLe16(headers, kMagicBM);
    PutLe32(headers + 2, uint32_t(imageSize + 4 * colors + 54));
    PutLe32(headers + 10, 4 * colors + 54);
    PutLe32(headers + 14, kInfoHeaderSize);
    PutLe32(headers + 18, uint32_t(source->width));
    // A positive height declares bottom-up rows, which the loop at the end must match by writing
    // the last row first.
    PutLe32(headers + 22, uint32_t(source->height));
    PutLe16(headers + 26, 1);
    PutLe16(headers + 28, uint32_t(bits));
    PutLe32(headers + 34, uint32_t(imageSize));
    PutLe32(headers + 38, 7874);
    PutLe32(headers + 42, 7874);
    PutLe32(headers + 46, colors);
    if (stream->Write(headers, 54) != 54) return 0;

    if (colors) {
        uint8_t grey[1024];
        const auto* dib = dynamic_cast<CDIB*>(source);
        const uint8_t* palette = dib && dib->palette ? dib->palette : nullptr;
        // Without a palette the indexes are taken as brightness, so index i becomes the grey (i,
        // i, i).
        if (!palette) {
            for (int i = 0; i < 256; ++i) {
                grey[4 * i] = grey[4 * i + 1] = grey[4 * i + 2] = uint8_t(i);
                grey[4 * i + 3] = 0;
            }
            palette = grey;
        }
        if (stream->Write(palette, 1024) != 1024) return 0;
    }

    BlockLock lock(source);
    if (!lock) return 0;
    // Zeroed once and reused: the copy below touches just the used bytes, so the row padding is
    // written as zeros each time.
    std::vector<uint8_t> row(size_t(rowBytes), 0);
    const size_t used = size_t(source->width) * (bits / 8);
    for (int y = source->height - 1; y >= 0; --y) {
        std::memcpy(row.data(), lock.pixels() + ptrdiff_t(y) * source->stride, used);
        if (stream->Write(row.data(), int(rowBytes)) != rowBytes) return 0;
    }
    return 1;
}

// The caller owns the returned block. A file that opens but fails to decode also gives null, and
// the block made for it is released.
std::unique_ptr<CDIB> LoadBmpToDib(const char* path) {
    if (!path) return nullptr;
    CFileBMP file;
    if (!file.Open(path, kMediaFileRead, nullptr)) return nullptr;
    // Depths without a block of their own: palette files into 8 bits, 16-bit files into 24.
    int depth = file.bitsPerPixel;
    if (depth < 8) depth = 8;
    // An alpha mask needs the fourth byte of a 32-bit block. This must come after Open, which
    // fills in the masks.
    if (depth == 16) depth = file.Masks().alpha ? 32 : 24;
    auto block = std::make_unique<CDIB>(depth, file.width, file.height, false);
    if (!block->pixels || !file.Read(block.get())) return nullptr;
    return block;
}
