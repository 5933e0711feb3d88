// Bounded reading of skin container bytes: every field, record and image is checked against the bytes that
// hold it, and anything that does not fit refuses the file with EMyUIError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "media/image/ImgBlock.h"

// Refuses a damaged container.
[[noreturn]] void ThrowSkinError();

// A view of bytes whose reads never leave it.
class SkinBytes {
  public:
    SkinBytes() = default;
    SkinBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }

    uint32_t UInt32At(size_t offset) const;
    int32_t Int32At(size_t offset) const { return int32_t(UInt32At(offset)); }
    uint16_t UInt16At(size_t offset) const;
    int16_t Int16At(size_t offset) const { return int16_t(UInt16At(offset)); }
    // The bytes [offset, offset + length).
    SkinBytes Slice(size_t offset, size_t length) const;

  private:
    void Require(size_t offset, size_t length) const;

    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

// Record layout shared by every element kind.
inline constexpr size_t kSkinRecordHeaderSize = 56;
inline constexpr size_t kSkinNameSize = 32;
inline constexpr int kSkinKindButton = 0;
inline constexpr int kSkinKindSlider = 2;
inline constexpr int kSkinKindGroup = 3;
inline constexpr int kSkinKindItem = 4;
inline constexpr int kSkinKindLinkButton = 5;  // class tables only

// The record that starts at `offset` of the area, as far as its size field says; the size must cover the
// header and stay inside the area.
SkinBytes TakeSkinRecord(const SkinBytes& area, size_t offset);
// The record's name: at most 31 characters, always terminated.
void ReadSkinName(const SkinBytes& record, char (&name)[kSkinNameSize]);

// The embedded image at `offset`: null for an absent image (block size 4 or less, 4 bytes consumed), else a
// new block of 24 or 32 bits whose pixels all lie inside the image's block. `consumed` receives the bytes
// to the next image.
std::unique_ptr<CDIB> ReadSkinImage(const SkinBytes& record, size_t offset, size_t* consumed);
