// PCX pictures (type code 5): 8-bit paletted or grey and 24-bit three-plane files, run-length encoded, read
// into 24/32-bit blocks; 24/32-bit blocks written as version-5 three-plane files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/files/MediaFile.h"

inline constexpr int kPcxHeaderSize = 128;

class CFilePCX : public CMediaFile {
  public:
    int Open(const char* path, int mode, CByteStream* stream) override;
    // 1 when the whole picture was decoded into a 24/32-bit block of the file's size, else 0.
    int Read(CImgBlock* target) override;
    // 1 when the block was written completely; 0 for other depths or a failed write.
    int Write(CImgBlock* source, int quality) override;

    std::array<uint8_t, kPcxHeaderSize> header{};
    // 256 entries of R, G, B, 0.
    std::array<uint8_t, 256 * 4> palette{};

  private:
    bool LoadPalette();
    int64_t fileLength = 0;
};

// Run-length decoding that carries a run across line ends: each call fills one line.
class PcxRleDecoder {
  public:
    PcxRleDecoder(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // Fills `length` bytes; false when the data ends first.
    bool DecodeLine(uint8_t* line, size_t length);

  private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_offset = 0;
    int m_pending = 0;  // bytes of a run still to be written
    uint8_t m_value = 0;
};

// One line of a PCX file: runs of 2 to 63 equal bytes as 0xC0 + count and the byte, a single byte of 0xC0 or
// more as 0xC1 and the byte, any other byte unchanged. Appends to `out`.
void EncodePcxRle(const uint8_t* data, size_t length, std::vector<uint8_t>& out);

// The palette of version-3 files (which carry none): the first ten and last ten entries are the standard
// system colours, then a 6 x 6 x 6 colour cube and a grey ramp. R, G, B, 0 per entry.
const std::array<uint8_t, 256 * 4>& StandardPcxPalette();
