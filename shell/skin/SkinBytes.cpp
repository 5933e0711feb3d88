/*
 * Reads little-endian numbers, records, names and images out of skin data, with every range
 * checked by Require, which throws on data that is too short. A slice carries its own bounds, so a
 * wrong size inside a record cannot reach into the next one.
 */
#include "shell/skin/SkinBytes.h"

#include <algorithm>
#include <cstring>

#include "core/services/MyError.h"

namespace {

constexpr size_t kImageHeaderSize = 16;
constexpr size_t kAbsentImageSize = 4;
constexpr uint32_t kMaxImageSide = 0x7FFF;

}  // namespace

void ThrowSkinError() {
    throw EMyUIError();
}

void SkinBytes::Require(size_t offset, size_t length) const {
    // Subtracting avoids the overflow that offset + length could have; the first test keeps the
    // subtraction from wrapping. With 10 bytes, offset 8 and length 4 fail because 4 > 2.
    if (offset > m_size || length > m_size - offset) ThrowSkinError();
}

uint32_t SkinBytes::UInt32At(size_t offset) const {
    Require(offset, 4);
    const uint8_t* p = m_data + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t SkinBytes::UInt16At(size_t offset) const {
    Require(offset, 2);
    const uint8_t* p = m_data + offset;
    return uint16_t(p[0] | p[1] << 8);
}

SkinBytes SkinBytes::Slice(size_t offset, size_t length) const {
    Require(offset, length);
    return SkinBytes(m_data + offset, length);
}

SkinBytes TakeSkinRecord(const SkinBytes& area, size_t offset) {
    // A size below the header would overlap the next record with this one (0 would never advance).
    const uint32_t size = area.UInt32At(offset);
    if (size < kSkinRecordHeaderSize) ThrowSkinError();
    return area.Slice(offset, size);
}

void ReadSkinName(const SkinBytes& record, char (&name)[kSkinNameSize]) {
    const SkinBytes field = record.Slice(4, kSkinNameSize);
    const auto* begin = reinterpret_cast<const char*>(field.data());
    // The field need not be terminated: at most kSkinNameSize - 1 characters are taken, leaving
    // room for the zero.
    const size_t length = strnlen(begin, kSkinNameSize - 1);
    std::memcpy(name, begin, length);
    name[length] = '\0';
}

std::unique_ptr<CDIB> ReadSkinImage(const SkinBytes& record, size_t offset, size_t* consumed) {
    const uint32_t blockSize = record.UInt32At(offset);
    // Sizes 0 to 4 mean no image and still consume 4 bytes; 5 to 15 cannot hold the header and
    // throw.
    if (blockSize <= kAbsentImageSize) {
        *consumed = kAbsentImageSize;
        return nullptr;
    }
    if (blockSize < kImageHeaderSize) ThrowSkinError();
    const SkinBytes block = record.Slice(offset, blockSize);
    const uint32_t height = block.UInt32At(4);
    const uint32_t width = block.UInt32At(8);
    const uint32_t bits = block.UInt32At(12);
    if ((bits != 24 && bits != 32) || width == 0 || height == 0 || width > kMaxImageSide ||
        height > kMaxImageSide)
        ThrowSkinError();
    // Stored rows are padded to 4 bytes: 5 pixels at 24 bits are 15 bytes, stored as 16. The side
    // limit keeps rowBytes * height below 2^32.
    const size_t rowBytes = (size_t(width) * (bits / 8) + 3) & ~size_t(3);
    const SkinBytes rows = block.Slice(kImageHeaderSize, rowBytes * height);

    auto image = std::make_unique<CDIB>(int(bits), int(width), int(height), false);
    if (!image->pixels) ThrowSkinError();
    // Rows are copied singly because the image's stride may differ from the stored row size.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(image->pixels + size_t(y) * image->stride, rows.data() + size_t(y) * rowBytes,
                    std::min(rowBytes, size_t(image->rowBytes)));
    *consumed = blockSize;
    return image;
}
