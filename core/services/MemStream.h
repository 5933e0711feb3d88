// A stream over a memory block: JPEG encoding to memory and decoding of thumbnails and previews held in
// memory. An owned block grows on writes; a caller's block never does.
#pragma once
#include <cstdint>

#include "core/services/ByteStream.h"

class CMemStream : public CByteStream {
  public:
    // With a null buffer the stream allocates `capacity` bytes and owns them; otherwise it works inside the
    // caller's block of `capacity` bytes.
    CMemStream(void* buffer, int capacity);
    ~CMemStream() override;

    // Copies min(length, size - position) bytes; 0 at or past the end.
    int Read(void* buffer, int length) override;
    int GetHandle() override { return -1; }
    // Typed reads past the end give all-ones for the missing bytes (-1.0 for a double) and do not move past
    // the end.
    uint16_t ReadUInt16() override;
    uint32_t ReadUInt32() override;
    uint8_t ReadByte() override;
    double ReadDouble() override;
    // Returns length, or -1 when the block could not grow (owned) or the data does not fit (caller's block);
    // nothing is written then.
    int Write(const void* buffer, int length) override;
    int WriteByte(int value) override;
    int WriteUInt16(int value) override;
    int WriteUInt32(int value) override;
    int WriteDouble(double value) override;
    // Returns the new position; an unknown origin leaves it; a negative result gives -1 and leaves it.
    int64_t Seek(int64_t offset, int origin) override;
    int64_t Tell() override { return position; }
    int64_t GetLength() override { return size; }

    // Readers over the block (e.g. the bytes of an encoded picture up to Tell()).
    uint8_t* GetData() const { return data; }

    int owned;         // 1 when the stream allocated the block and frees it
    int64_t size;      // readable length of the block; grows on writes
    int64_t position;  // current offset
    int growStep;      // extra bytes added on each growth: min(capacity * 3 / 4, 8)
    uint8_t* data;

  private:
    // Makes room for a write of `length` bytes; `reserve` is the room the growth rule checks for.
    bool MakeRoom(int64_t length, int64_t reserve);
    int WriteTyped(uint64_t value, int count);
    uint64_t ReadTyped(int count, uint64_t preset);
};
