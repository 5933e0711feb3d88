// Writes hand-made MPEG video syntax for the decoder tests: fields of n bits, start codes and the headers
// that most tests need.
#pragma once

#include <cstdint>
#include <vector>

namespace mpegvideo_test {

class BitWriter {
  public:
    BitWriter& Put(std::uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            m_current = static_cast<std::uint8_t>((m_current << 1) | ((value >> i) & 1));
            if (++m_used == 8) Flush();
        }
        return *this;
    }
    // Pads with zero bits to a byte boundary and writes 00 00 01 code.
    BitWriter& StartCode(std::uint8_t code) {
        Align();
        for (std::uint8_t b : {std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{1}, code})
            m_bytes.push_back(b);
        return *this;
    }
    BitWriter& Align() {
        while (m_used)
            Put(0, 1);
        return *this;
    }
    // A sequence header of the given size and frame_rate_code; `intraMatrix` (64 values in zigzag order)
    // loads an intra matrix when given.
    BitWriter& SequenceHeader(int width, int height, int frameRateCode,
                              const std::vector<int>* intraMatrix = nullptr) {
        StartCode(0xB3)
            .Put(static_cast<std::uint32_t>(width), 12)
            .Put(static_cast<std::uint32_t>(height), 12);
        Put(1, 4)
            .Put(static_cast<std::uint32_t>(frameRateCode), 4)
            .Put(0x3FFFF, 18)
            .Put(1, 1)
            .Put(16, 10)
            .Put(0, 1);
        Put(intraMatrix ? 1 : 0, 1);
        if (intraMatrix)
            for (int v : *intraMatrix)
                Put(static_cast<std::uint32_t>(v), 8);
        return Put(0, 1);
    }
    // A sequence extension (MPEG-2 main profile, 4:2:0 unless told otherwise).
    // sizeExtension goes into both size extensions (bits 12-13 of the sizes).
    BitWriter& SequenceExtension(bool progressive, int chromaFormat = 1, int sizeExtension = 0) {
        StartCode(0xB5)
            .Put(1, 4)
            .Put(0x48, 8)
            .Put(progressive, 1)
            .Put(static_cast<std::uint32_t>(chromaFormat), 2);
        Put(static_cast<std::uint32_t>(sizeExtension), 2).Put(static_cast<std::uint32_t>(sizeExtension), 2);
        return Put(0, 12).Put(1, 1).Put(0, 8).Put(0, 1).Put(0, 2).Put(0, 5);
    }
    BitWriter& GroupHeader() { return StartCode(0xB8).Put(1u << 6, 25).Put(0, 2); }
    BitWriter& PictureHeader(int temporalReference, int codingType, int fCode = 1) {
        StartCode(0x00)
            .Put(static_cast<std::uint32_t>(temporalReference), 10)
            .Put(static_cast<std::uint32_t>(codingType), 3);
        Put(0xFFFF, 16);
        if (codingType == 2 || codingType == 3) Put(0, 1).Put(static_cast<std::uint32_t>(fCode), 3);
        if (codingType == 3) Put(0, 1).Put(static_cast<std::uint32_t>(fCode), 3);
        return Put(0, 1);
    }
    // A picture coding extension for an I picture of the given picture_structure (1 top field, 2 bottom
    // field, 3 frame) with the other flags at their simplest.
    BitWriter& PictureCodingExtension(int structure, bool framePredFrameDct = true) {
        StartCode(0xB5).Put(8, 4).Put(0xFFFF, 16).Put(0, 2).Put(static_cast<std::uint32_t>(structure), 2);
        Put(1, 1).Put(framePredFrameDct, 1).Put(0, 6);      // top_field_first ... repeat_first_field
        return Put(1, 1).Put(structure == 3, 1).Put(0, 1);  // chroma_420_type, progressive_frame, composite
    }
    // A slice of `count` intra macroblocks of an MPEG-2 picture at macroblock row `row` whose luma is
    // 128 + dcDifference / 8 x 8 (the first luma block carries the DC difference, given in 3 bits).
    BitWriter& FlatIntraSlice(int row, int count, int dcDifference) {
        StartCode(static_cast<std::uint8_t>(row + 1)).Put(8, 5).Put(0, 1);
        for (int i = 0; i < count; ++i) {
            Put(1, 1).Put(1, 1);
            if (i == 0) {
                Put(0b101, 3).Put(
                    static_cast<std::uint32_t>(dcDifference > 0 ? dcDifference : dcDifference + 7), 3);
            } else {
                Put(0b100, 3);
            }
            Put(0b10, 2);
            for (int b = 1; b < 4; ++b)
                Put(0b100, 3).Put(0b10, 2);
            for (int b = 0; b < 2; ++b)
                Put(0b00, 2).Put(0b10, 2);
        }
        return *this;
    }
    // A slice of `count` intra macroblocks of an MPEG-1 I picture whose blocks hold only a DC difference of 0
    // (mid grey), at macroblock row `row`.
    BitWriter& GreyIntraSlice(int row, int count) {
        StartCode(static_cast<std::uint8_t>(row + 1)).Put(8, 5).Put(0, 1);
        for (int i = 0; i < count; ++i) {
            Put(1, 1).Put(1, 1);  // address increment 1, intra
            for (int b = 0; b < 4; ++b)
                Put(0b100, 3).Put(0b10, 2);
            for (int b = 0; b < 2; ++b)
                Put(0b00, 2).Put(0b10, 2);
        }
        return *this;
    }
    std::vector<std::uint8_t> Bytes() {
        Align();
        return m_bytes;
    }

  private:
    void Flush() {
        m_bytes.push_back(m_current);
        m_current = 0;
        m_used = 0;
    }
    std::vector<std::uint8_t> m_bytes;
    std::uint8_t m_current = 0;
    int m_used = 0;
};

}  // namespace mpegvideo_test
