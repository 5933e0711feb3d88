/*
 * Open checks the header against the file's length and keeps it in `header`, from which Read later
 * takes depth, encoding and orientation, so Read needs a successful Open in read mode first. Read
 * brings one file row at a time into a buffer, directly or through DecodeTgaRleRow, then converts
 * its pixels to B, G, R at their place in the locked block. Write fills the same `header` afresh
 * and sends the block's rows from the bottom up. A failure midway through Read returns 0 with the
 * rows decoded so far left in the target.
 */
#include "media/files/tga/FileTGA.h"

#include <cstring>
#include <new>
#include <vector>

#include "media/files/ByteFields.h"

namespace {

using namespace byte_fields;

bool WriteFully(CByteStream* stream, const void* buffer, int length) {
    return stream->Write(buffer, length) == length;
}

// A 15/16-bit value as B, G, R (5 bits each, the high bit ignored).
void Expand15(unsigned value, uint8_t* out) {
    // Multiplying by 8 moves 5 bits to the top of the byte, so the brightest value 31 becomes 248.
    // 0x7C00 gives B 0, G 0, R 248.
    out[0] = static_cast<uint8_t>((value & 0x1F) * 8);
    out[1] = static_cast<uint8_t>(((value >> 5) & 0x1F) * 8);
    out[2] = static_cast<uint8_t>(((value >> 10) & 0x1F) * 8);
}

}  // namespace

// Walks the packets until `width` pixels are out. For 5 pixels of 3 bytes, packet 0x82 with one
// pixel gives three copies and packet 0x01 with six bytes gives two more; the result is 4 + 7 = 11
// bytes used. A decoded row uses at least one packet, so 0 is free to mean failure.
size_t DecodeTgaRleRow(const uint8_t* chunk, size_t available, int width, int pixelBytes, uint8_t* row) {
    size_t used = 0;
    int done = 0;
    while (done < width) {
        if (used >= available) return 0;
        const uint8_t packet = chunk[used++];
        // The low seven bits hold the count less one: 0x00 is one pixel and 0x7F is 128.
        const int count = (packet & 0x7F) + 1;
        if (count > width - done) return 0;  // a packet may not run into the next row
        // With the high bit set, one stored pixel is repeated; otherwise `count` pixels follow as
        // they are.
        const size_t bytes =
            packet & 0x80 ? static_cast<size_t>(pixelBytes) : static_cast<size_t>(count) * pixelBytes;
        // `used` is at most `available` here, so the subtraction cannot wrap.
        if (bytes > available - used) return 0;
        uint8_t* out = row + static_cast<size_t>(done) * pixelBytes;
        if (packet & 0x80) {
            for (int i = 0; i < count; ++i)
                std::memcpy(out + static_cast<size_t>(i) * pixelBytes, chunk + used, pixelBytes);
        } else {
            std::memcpy(out, chunk + used, bytes);
        }
        used += bytes;
        done += count;
    }
    return used;
}

int CFileTGA::Open(const char* path, int mode, CByteStream* given) {
    if (!AttachStream(path, mode, given)) return 0;
    if (mode != kMediaFileRead) return 1;

    fileLength = stream->GetLength();
    if (fileLength < kTgaHeaderSize || stream->Seek(0, kSeekFromStart) != 0) return 0;
    if (!ReadFully(stream, header.data(), header.size())) return 0;

    const int imageType = header[2];
    const int depth = header[16];
    const int fileWidth = Le16(&header[12]);
    const int fileHeight = Le16(&header[14]);
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return 0;
    if (fileWidth == 0 || fileHeight == 0) return 0;
    // Types 1 to 3 are plain colour-mapped, true-colour and grey; 9 to 11 are the same three
    // run-length encoded.
    if (imageType >= 1 && imageType <= 3) {
        // 100 x 50 pixels at 24 bits with no ID field or colour map need 18 + 15000 bytes. The
        // 64-bit product cannot overflow with 16-bit sides.
        const int64_t needed =
            PixelDataOffset() + static_cast<int64_t>(fileWidth) * fileHeight * ((depth + 7) / 8);
        if (fileLength < needed) return 0;
    } else if (imageType >= 9 && imageType <= 11) {
        // A packet gives at most 128 pixels of one row for a count byte and at least one pixel's bytes: a
        // file too short for its stated size is refused before anyone allocates the picture.
        const int64_t packetsPerRow = (fileWidth + 127) / 128;
        const int64_t needed =
            PixelDataOffset() + static_cast<int64_t>(fileHeight) * packetsPerRow * (1 + (depth + 7) / 8);
        if (fileLength < needed) return 0;
    } else {
        return 0;
    }
    width = fileWidth;
    height = fileHeight;
    // 15-bit files are reported as 16 because both take two bytes per pixel; header[16] keeps the
    // real depth for Read.
    bitsPerPixel = depth == 15 ? 16 : depth;
    nativeLayout = 0;
    return 1;
}

// Pixels follow the header, an ID field of header[0] bytes and the colour map. Entry sizes round
// up to whole bytes, so 15-bit entries take 2.
int64_t CFileTGA::PixelDataOffset() const {
    const int64_t mapEntryBytes = (header[7] + 7) / 8;
    return kTgaHeaderSize + header[0] + static_cast<int64_t>(Le16(&header[5])) * mapEntryBytes;
}

bool CFileTGA::LoadPalette() {
    palette.fill(0);
    const int imageType = header[2];
    // Grey files get a palette that maps each value to itself, so Read needs no separate path for
    // them.
    if (imageType == 3 || imageType == 11) {
        for (int k = 0; k < 256; ++k) {
            palette[k * 4] = palette[k * 4 + 1] = palette[k * 4 + 2] = static_cast<uint8_t>(k);
        }
        return true;
    }
    const int first = Le16(&header[3]);
    const int count = Le16(&header[5]);
    const int entrySize = header[7];
    if (count == 0) return true;
    if (entrySize != 15 && entrySize != 16 && entrySize != 24 && entrySize != 32) return false;
    // The map may start at a later index, and this keeps its last entry inside the 256: first 16
    // with 240 entries just fits.
    if (first + count > 256) return false;
    const int entryBytes = (entrySize + 7) / 8;
    std::vector<uint8_t> map(static_cast<size_t>(count) * entryBytes);
    if (stream->Seek(kTgaHeaderSize + header[0], kSeekFromStart) < 0) return false;
    if (!ReadFully(stream, map.data(), map.size())) return false;
    for (int i = 0; i < count; ++i) {
        const uint8_t* entry = map.data() + static_cast<size_t>(i) * entryBytes;
        uint8_t* out = &palette[static_cast<size_t>(first + i) * 4];
        if (entryBytes == 2) {
            Expand15(Le16(entry), out);
        } else {
            std::memcpy(out, entry, entryBytes);
        }
    }
    return true;
}

int CFileTGA::Read(CImgBlock* target) {
    if (!stream || width <= 0 || !target || !target->IsRgb()) return 0;
    if (target->bitsPerPixel != 24 && target->bitsPerPixel != 32) return 0;
    if (target->width != width || target->height != height) return 0;
    // Taken from the header, as bitsPerPixel no longer tells 15 from 16.
    const int depth = header[16];
    const int pixelBytes = (depth + 7) / 8;
    const bool encoded = header[2] >= 9;
    // This moves the stream to the colour map, so it must come before the seek to the pixel data
    // below.
    if (depth == 8 && !LoadPalette()) return 0;

    BlockLock lock(target);
    if (!lock) return 0;
    try {
        const size_t rowBytes = static_cast<size_t>(width) * pixelBytes;
        std::vector<uint8_t> row(rowBytes);
        // The longest a row can get is one packet per pixel: 100 pixels of 3 bytes take up to 400
        // bytes.
        std::vector<uint8_t> chunk(encoded ? static_cast<size_t>(pixelBytes + 1) * width : 0);
        int64_t position = PixelDataOffset();
        if (stream->Seek(position, kSeekFromStart) != position) return 0;

        const bool topDown = (header[17] & 0x20) != 0;
        const bool rightToLeft = (header[17] & 0x10) != 0;
        const int targetStep = target->BytesPerPixel();
        for (int fileRow = 0; fileRow < height; ++fileRow) {
            if (encoded) {
                // The chunk usually reaches into later rows, so each encoded row seeks back to
                // where the last one really ended. Near the end of the file a short read is
                // normal; the row decoder finds out whether it was enough.
                if (stream->Seek(position, kSeekFromStart) != position) return 0;
                const int got = stream->Read(chunk.data(), static_cast<int>(chunk.size()));
                if (got <= 0) return 0;
                const size_t used =
                    DecodeTgaRleRow(chunk.data(), static_cast<size_t>(got), width, pixelBytes, row.data());
                if (used == 0) return 0;
                position += static_cast<int64_t>(used);
            } else if (!ReadFully(stream, row.data(), rowBytes)) {
                return 0;
            }
            // Without the top-down bit the first file row is the bottom one: in a 50-row picture,
            // file row 0 goes to y 49.
            const int y = topDown ? fileRow : height - 1 - fileRow;
            uint8_t* out = lock.pixels() + static_cast<size_t>(y) * target->stride;
            for (int x = 0; x < width; ++x, out += targetStep) {
                const int sourceX = rightToLeft ? width - 1 - x : x;
                const uint8_t* in = row.data() + static_cast<size_t>(sourceX) * pixelBytes;
                switch (depth) {
                    case 8:
                        // Three bytes are copied here and in the 15, 16 and 24-bit cases, so the
                        // fourth byte of a 32-bit target keeps its old value.
                        std::memcpy(out, &palette[static_cast<size_t>(in[0]) * 4], 3);
                        break;
                    case 15:
                    case 16:
                        Expand15(Le16(in), out);
                        break;
                    case 24:
                        std::memcpy(out, in, 3);
                        break;
                    default:
                        // The fourth byte is carried over to a 32-bit target and dropped for a
                        // 24-bit one.
                        std::memcpy(out, in, targetStep == 4 ? 4 : 3);
                        break;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int CFileTGA::Write(CImgBlock* source, int /*quality*/) {
    if (!stream || !source || !source->IsRgb()) return 0;
    const int depth = source->bitsPerPixel;
    if (depth != 24 && depth != 32) return 0;
    // The header stores each side in 16 bits, so 65535 is the largest that can be written.
    if (source->width <= 0 || source->height <= 0 || source->width > 0xFFFF || source->height > 0xFFFF)
        return 0;

    header.fill(0);
    // Type 2 is plain true-colour. The descriptor byte header[17] stays 0, which means bottom row
    // first, so the loop below must run upwards.
    header[2] = 2;
    PutLe16(&header[12], source->width);
    PutLe16(&header[14], source->height);
    header[16] = static_cast<uint8_t>(depth);
    BlockLock lock(source);
    if (!lock) return 0;
    // A short write (disk full, closed stream) is a failed save, never a success.
    if (!WriteFully(stream, header.data(), kTgaHeaderSize)) return 0;
    // TGA rows have no padding, so the length comes from the width and not from the block's
    // stride.
    const int rowBytes = source->width * (depth / 8);
    for (int y = source->height - 1; y >= 0; --y) {
        if (!WriteFully(stream, lock.pixels() + static_cast<size_t>(y) * source->stride, rowBytes)) return 0;
    }
    return 1;
}
