// TGA pictures (type code 4): colour-mapped, true-colour and grey files, plain or run-length encoded, read
// into 24/32-bit blocks; 24/32-bit blocks written as uncompressed true-colour files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "media/files/MediaFile.h"

inline constexpr int kTgaHeaderSize = 18;

class CFileTGA : public CMediaFile {
  public:
    // Read mode checks the header and sets the size; write mode only opens the file.
    int Open(const char* path, int mode, CByteStream* stream) override;
    // 1 when the whole picture was decoded into a 24/32-bit block of the file's size, else 0.
    int Read(CImgBlock* target) override;
    // 1 when the block was written completely; 0 for other depths or a failed write.
    int Write(CImgBlock* source, int quality) override;

    // The header as read or written.
    std::array<uint8_t, kTgaHeaderSize> header{};
    // 256 entries of B, G, R, 0 for 8-bit files.
    std::array<uint8_t, 256 * 4> palette{};

  private:
    bool LoadPalette();
    int64_t PixelDataOffset() const;
    int64_t fileLength = 0;
};

// Decodes one run-length encoded row of `width` pixels of `pixelBytes` bytes from `chunk` (of `available`
// bytes) into `row`. The row must end exactly at a packet end. Returns the bytes used, or 0 on failure.
size_t DecodeTgaRleRow(const uint8_t* chunk, size_t available, int width, int pixelBytes, uint8_t* row);
