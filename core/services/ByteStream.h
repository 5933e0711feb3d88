// The abstract little-endian source and sink of bytes that every codec reads from and writes to. Streams
// never throw: each operation reports through its return value.
#pragma once
#include <cstdint>

// Seek origins.
inline constexpr int kSeekFromStart = 0;
inline constexpr int kSeekFromCurrent = 1;
inline constexpr int kSeekFromEnd = 2;

class CByteStream {
  public:
    virtual ~CByteStream() = default;

    // Bytes read: 0 at the end, -1 on error.
    virtual int Read(void* buffer, int length) = 0;
    // The underlying descriptor or handle; -1 when the stream has none (failed open). Use IsOpen to test.
    virtual int GetHandle() = 0;
    // Typed reads; bytes not available at the end keep all-ones (0xFF...), so a read at the end yields
    // 0xFFFF, 0xFFFFFFFF, 0xFF, and ReadDouble its stream's preset value.
    virtual uint16_t ReadUInt16() = 0;
    virtual uint32_t ReadUInt32() = 0;
    virtual uint8_t ReadByte() = 0;
    virtual double ReadDouble() = 0;
    // Bytes written; 0 or -1 when nothing could be written.
    virtual int Write(const void* buffer, int length) = 0;
    // Typed writes of the low 8, 16 or 32 bits, or 8 bytes of the double; each returns the bytes actually
    // written (1, 2, 4 or 8), fewer on a short write, or -1 on failure.
    virtual int WriteByte(int value) = 0;
    virtual int WriteUInt16(int value) = 0;
    virtual int WriteUInt32(int value) = 0;
    virtual int WriteDouble(double value) = 0;
    // The new position, or -1. Origins: kSeekFromStart, kSeekFromCurrent, kSeekFromEnd.
    virtual int64_t Seek(int64_t offset, int origin) = 0;
    virtual int64_t Tell() = 0;
    virtual int64_t GetLength() = 0;

    // True when the stream has something to read or write (a failed file open gives false).
    virtual bool IsOpen() { return true; }

  protected:
    CByteStream() = default;
    CByteStream(const CByteStream&) = delete;
    CByteStream& operator=(const CByteStream&) = delete;
};
