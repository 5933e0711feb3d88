/*
 * Reads PCX pictures into 24/32-bit blocks and writes such blocks as three-plane files, row by row
 * through a run-length coder. Open has to succeed first: it checks the header, refuses impossible
 * sizes and keeps the header bytes and file length that Read relies on. Read loads a palette if
 * the file is indexed, pulls the compressed data into memory and lets a single decoder fill row
 * after row. Write builds a fresh header in the same member, then splits each row into planes and
 * encodes it.
 */
#include "media/files/pcx/FilePCX.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "media/files/ByteFields.h"

namespace {

using namespace byte_fields;

// Files beyond this are not pictures this reader will hold in memory at once.
constexpr int64_t kMaxPcxBytes = int64_t{1} << 30;
// The most bytes one run-length pair stands for.
constexpr int64_t kPcxLongestRun = 63;

std::array<uint8_t, 256 * 4> MakeStandardPalette() {
    std::array<uint8_t, 256 * 4> table{};
    auto set = [&table](int index, int red, int green, int blue) {
        table[index * 4] = static_cast<uint8_t>(red);
        table[index * 4 + 1] = static_cast<uint8_t>(green);
        table[index * 4 + 2] = static_cast<uint8_t>(blue);
    };
    static constexpr uint8_t kLow[10][3] = {{0, 0, 0},       {128, 0, 0},    {0, 128, 0},   {128, 128, 0},
                                            {0, 0, 128},     {128, 0, 128},  {0, 128, 128}, {192, 192, 192},
                                            {192, 220, 192}, {166, 202, 240}};
    static constexpr uint8_t kHigh[10][3] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
                                             {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
                                             {0, 255, 255},   {255, 255, 255}};
    for (int i = 0; i < 10; ++i) {
        set(i, kLow[i][0], kLow[i][1], kLow[i][2]);
        set(246 + i, kHigh[i][0], kHigh[i][1], kHigh[i][2]);
    }
    // Entries 10 to 225 are the 216 cube colours with blue changing fastest, in steps of 51 so
    // that 5 x 51 reaches 255. Red 1, green 2, blue 3 lands at 10 + 36 + 12 + 3 = 61 as 51, 102,
    // 153.
    int index = 10;
    for (int red = 0; red < 6; ++red) {
        for (int green = 0; green < 6; ++green) {
            for (int blue = 0; blue < 6; ++blue)
                set(index++, red * 51, green * 51, blue * 51);
        }
    }
    // The ramp takes the 20 entries left before the high system colours: 226 is grey 8 and 245 is
    // 8 + 19 x 12 = 236, still within a byte.
    for (int grey = 0; index < 246; ++grey)
        set(index++, 8 + grey * 12, 8 + grey * 12, 8 + grey * 12);
    return table;
}

}  // namespace

const std::array<uint8_t, 256 * 4>& StandardPcxPalette() {
    static const std::array<uint8_t, 256 * 4> table = MakeStandardPalette();
    return table;
}

// Bytes of an unfinished run are used up before new data is read, and what exceeds the line stays
// in m_pending. With a length of 4, the pair 0xC6 0xAA fills one line and puts two more 0xAA at
// the start of the next, so lines must be asked for in file order from the same decoder.
bool PcxRleDecoder::DecodeLine(uint8_t* line, size_t length) {
    size_t done = 0;
    while (done < length) {
        if (m_pending > 0) {
            const size_t count = std::min(static_cast<size_t>(m_pending), length - done);
            std::memset(line + done, m_value, count);
            done += count;
            m_pending -= static_cast<int>(count);
            continue;
        }
        if (m_offset >= m_size) return false;
        const uint8_t byte = m_data[m_offset++];
        // The low six bits are the count. A count of 0 (0xC0) consumes its value byte and writes
        // nothing; a count byte at the very end of the data has no value and fails.
        if (byte >= 0xC0) {
            if (m_offset >= m_size) return false;
            m_pending = byte & 0x3F;
            m_value = m_data[m_offset++];
        } else {
            line[done++] = byte;
        }
    }
    return true;
}

void EncodePcxRle(const uint8_t* data, size_t length, std::vector<uint8_t>& out) {
    size_t i = 0;
    while (i < length) {
        const uint8_t value = data[i];
        size_t run = 1;
        // Runs stop at 63 because 0xC0 + 63 is 0xFF, the largest count byte. 100 bytes of 0x20
        // become 0xFF 0x20 0xE5 0x20: 63 and then 37.
        while (i + run < length && run < kPcxLongestRun && data[i + run] == value)
            ++run;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(0xC0 + run));
            out.push_back(value);
        } else if (value >= 0xC0) {
            // Written bare, this byte would be read back as a count.
            out.push_back(0xC1);
            out.push_back(value);
        } else {
            out.push_back(value);
        }
        i += run;
    }
}

int CFilePCX::Open(const char* path, int mode, CByteStream* given) {
    if (!AttachStream(path, mode, given)) return 0;
    if (mode != kMediaFileRead) return 1;

    fileLength = stream->GetLength();
    if (fileLength < kPcxHeaderSize || stream->Seek(0, kSeekFromStart) != 0) return 0;
    if (!ReadFully(stream, header.data(), header.size())) return 0;
    if (header[0] != 10) return 0;
    const int xMin = Le16(&header[4]), yMin = Le16(&header[6]);
    const int xMax = Le16(&header[8]), yMax = Le16(&header[10]);
    if (xMin >= xMax || yMin >= yMax) return 0;
    const int depth = header[65] * header[3];
    if (depth < 8) return 0;
    const int fileWidth = xMax - xMin + 1;
    const int fileHeight = yMax - yMin + 1;
    // A run-length pair gives at most 63 bytes of the lines: a file too short for its stated size is refused
    // before anyone allocates the picture.
    const int64_t dataBytes = fileLength - kPcxHeaderSize;
    const int64_t lineBytes = std::max<int64_t>(Le16(&header[66]), fileWidth);
    // 1001 data bytes are at best 500 pairs and one literal, so they give no more than 500 x 63 +
    // 1 = 31501 bytes of lines.
    const int64_t decodable = dataBytes / 2 * kPcxLongestRun + dataBytes % 2;
    if (lineBytes * header[65] * fileHeight > decodable) return 0;
    width = fileWidth;
    height = fileHeight;
    bitsPerPixel = depth;
    nativeLayout = 0;
    return 1;
}

// The header decides the source: a palette field of 2 gives a grey ramp even for version 3,
// version 3 otherwise gets the fixed table, and the rest use the last 768 bytes of the file.
bool CFilePCX::LoadPalette() {
    const int paletteInfo = Le16(&header[68]);
    if (paletteInfo == 2) {
        for (int i = 0; i < 256; ++i) {
            palette[i * 4] = palette[i * 4 + 1] = palette[i * 4 + 2] = static_cast<uint8_t>(i);
            palette[i * 4 + 3] = 0;
        }
        return true;
    }
    if (paletteInfo > 2) return false;
    if (header[1] == 3) {
        // Version 3 files carry no palette; a fixed one keeps the result the same on every screen.
        palette = StandardPcxPalette();
        return true;
    }
    if (fileLength < kPcxHeaderSize + 768) return false;
    uint8_t entries[768];
    if (stream->Seek(fileLength - 768, kSeekFromStart) < 0 || !ReadFully(stream, entries, sizeof entries)) {
        return false;
    }
    for (int i = 0; i < 256; ++i) {
        palette[i * 4] = entries[i * 3];
        palette[i * 4 + 1] = entries[i * 3 + 1];
        palette[i * 4 + 2] = entries[i * 3 + 2];
        palette[i * 4 + 3] = 0;
    }
    return true;
}

int CFilePCX::Read(CImgBlock* target) {
    if (!stream || width <= 0 || !target || !target->IsRgb()) return 0;
    if (target->bitsPerPixel != 24 && target->bitsPerPixel != 32) return 0;
    if (target->width != width || target->height != height) return 0;
    const int planes = header[65];
    const int bitsPerPlane = header[3];
    const size_t lineBytes = Le16(&header[66]);
    // Only one 8-bit plane (indices) and three 8-bit planes (R, G, B) are decoded.
    const bool indexed = planes == 1 && bitsPerPlane == 8;
    const bool threePlanes = planes == 3 && bitsPerPlane == 8;
    if (!indexed && !threePlanes) return 0;
    // The pixel loop indexes each plane up to width - 1, so shorter lines would run into the next
    // plane or past the buffer.
    if (lineBytes < static_cast<size_t>(width)) return 0;
    if (indexed && !LoadPalette()) return 0;

    const int paletteInfo = Le16(&header[68]);
    // 897 is the 128-byte header, the 768-byte palette and one more byte. In the other case
    // trailing bytes are loaded too and stay unread once the last line is full.
    const int64_t dataSize = fileLength - (indexed && paletteInfo == 1 ? 897 : kPcxHeaderSize);
    if (dataSize <= 0 || dataSize > kMaxPcxBytes) return 0;

    BlockLock lock(target);
    if (!lock) return 0;
    try {
        std::vector<uint8_t> data(static_cast<size_t>(dataSize));
        if (stream->Seek(kPcxHeaderSize, kSeekFromStart) != kPcxHeaderSize) return 0;
        if (!ReadFully(stream, data.data(), data.size())) return 0;
        PcxRleDecoder decoder(data.data(), data.size());
        std::vector<uint8_t> line(lineBytes * planes);
        const int step = target->BytesPerPixel();
        for (int y = 0; y < height; ++y) {
            if (!decoder.DecodeLine(line.data(), line.size())) return 0;
            uint8_t* out = lock.pixels() + static_cast<size_t>(y) * target->stride;
            for (int x = 0; x < width; ++x, out += step) {
                if (indexed) {
                    const uint8_t* entry = &palette[static_cast<size_t>(line[x]) * 4];
                    out[0] = entry[2];
                    out[1] = entry[1];
                    out[2] = entry[0];
                } else {
                    // The planes lie one after another as R, G, B: with lineBytes 6, pixel 2 takes
                    // blue from line[14], green from line[8] and red from line[2]. A fourth target
                    // byte is left alone.
                    out[0] = line[2 * lineBytes + x];
                    out[1] = line[lineBytes + x];
                    out[2] = line[x];
                }
            }
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int CFilePCX::Write(CImgBlock* source, int /*quality*/) {
    if (!stream || !source || !source->IsRgb()) return 0;
    const int depth = source->bitsPerPixel;
    if (depth != 24 && depth != 32) return 0;
    if (source->width <= 0 || source->height <= 0 || source->width > 0xFFFF || source->height > 0xFFFF)
        return 0;

    // Lines are padded to an even length: 5 pixels take 6 bytes. Width 65535 would need 65536,
    // which the 16-bit field cannot hold, so it is refused.
    const int lineBytes = (source->width + 1) & ~1;
    if (lineBytes > 0xFFFF) return 0;
    // Clearing also drops what Open read. The minimum corner stays 0, so the maxima below are the
    // size minus one.
    header.fill(0);
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    header[3] = 8;
    PutLe16(&header[8], source->width - 1);
    PutLe16(&header[10], source->height - 1);
    header[65] = 3;
    PutLe16(&header[66], lineBytes);
    BlockLock lock(source);
    if (!lock) return 0;
    try {
        // A short write (disk full, closed stream) is a failed save, never a success.
        if (stream->Write(header.data(), kPcxHeaderSize) != kPcxHeaderSize) return 0;
        // Starts zeroed, and the pixel loop does not touch the pad byte of an odd width, so that
        // byte is written as 0.
        std::vector<uint8_t> planes(static_cast<size_t>(lineBytes) * 3);
        std::vector<uint8_t> encoded;
        encoded.reserve(planes.size() * 2);
        const int step = source->BytesPerPixel();
        for (int y = 0; y < source->height; ++y) {
            const uint8_t* in = lock.pixels() + static_cast<size_t>(y) * source->stride;
            for (int x = 0; x < source->width; ++x, in += step) {
                planes[x] = in[2];
                planes[lineBytes + x] = in[1];
                planes[2 * lineBytes + x] = in[0];
            }
            encoded.clear();
            EncodePcxRle(planes.data(), planes.size(), encoded);
            const int length = static_cast<int>(encoded.size());
            if (stream->Write(encoded.data(), length) != length) return 0;
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}
