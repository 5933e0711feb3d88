#include "core/services/MemStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/services/StreamValues.h"

namespace {
// Typed writes check for this much room whatever their width.
constexpr int64_t kTypedWriteReserve = 8;
constexpr int kMaxGrowStep = 8;
}  // namespace

CMemStream::CMemStream(void* buffer, int capacity)
    : owned(buffer ? 0 : 1),
      size(std::max(capacity, 0)),
      position(0),
      growStep(std::min(std::max(capacity, 0) * 3 / 4, kMaxGrowStep)),
      data(static_cast<uint8_t*>(buffer)) {
    if (owned) {
        // malloc(0) may give null; keep one byte so an empty owned stream still has a block to grow.
        data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(std::max<int64_t>(size, 1))));
        if (!data) size = 0;
    }
}

CMemStream::~CMemStream() {
    if (owned) std::free(data);
}

int CMemStream::Read(void* buffer, int length) {
    if (length <= 0 || position >= size) return 0;
    const int64_t count = std::min<int64_t>(length, size - position);
    std::memcpy(buffer, data + position, static_cast<size_t>(count));
    position += count;
    return static_cast<int>(count);
}

uint64_t CMemStream::ReadTyped(int count, uint64_t preset) {
    return stream_values::ReadOver(*this, count, preset);
}

uint16_t CMemStream::ReadUInt16() {
    return static_cast<uint16_t>(ReadTyped(2, 0xFFFF));
}
uint32_t CMemStream::ReadUInt32() {
    return static_cast<uint32_t>(ReadTyped(4, 0xFFFFFFFF));
}
uint8_t CMemStream::ReadByte() {
    return static_cast<uint8_t>(ReadTyped(1, 0xFF));
}
double CMemStream::ReadDouble() {
    return stream_values::DoubleOf(ReadTyped(8, stream_values::BitsOf(-1.0)));
}

bool CMemStream::MakeRoom(int64_t length, int64_t reserve) {
    if (!owned) {
        // A caller's block cannot be reallocated; the callers size such blocks for their data.
        return position + length <= size;
    }
    if (!data) return false;
    if (position < size - reserve) return true;
    // Grows even when the data would exactly fill the block, keeping a little slack for the next write.
    const int64_t newSize = std::max(size + growStep + reserve, position + length);
    auto* grown = static_cast<uint8_t*>(std::realloc(data, static_cast<size_t>(newSize)));
    if (!grown) return false;
    // Clear the new bytes: the slack (and any gap left by a seek past the end) is readable.
    std::memset(grown + size, 0, static_cast<size_t>(newSize - size));
    data = grown;
    size = newSize;
    return true;
}

int CMemStream::Write(const void* buffer, int length) {
    if (length < 0 || position < 0) return -1;
    if (!MakeRoom(length, length)) return -1;
    if (length > 0) std::memcpy(data + position, buffer, static_cast<size_t>(length));
    position += length;
    return length;
}

int CMemStream::WriteTyped(uint64_t value, int count) {
    if (!MakeRoom(count, kTypedWriteReserve)) return -1;
    stream_values::StoreLittleEndian(value, data + position, count);
    position += count;
    return count;
}

int CMemStream::WriteByte(int value) {
    return WriteTyped(static_cast<uint32_t>(value), 1);
}
int CMemStream::WriteUInt16(int value) {
    return WriteTyped(static_cast<uint32_t>(value), 2);
}
int CMemStream::WriteUInt32(int value) {
    return WriteTyped(static_cast<uint32_t>(value), 4);
}
int CMemStream::WriteDouble(double value) {
    return WriteTyped(stream_values::BitsOf(value), 8);
}

int64_t CMemStream::Seek(int64_t offset, int origin) {
    int64_t target;
    switch (origin) {
        case kSeekFromStart:
            target = offset;
            break;
        case kSeekFromCurrent:
            target = position + offset;
            break;
        case kSeekFromEnd:
            target = size + offset;
            break;
        default:
            return position;
    }
    if (target < 0) return -1;
    position = target;
    return position;
}
