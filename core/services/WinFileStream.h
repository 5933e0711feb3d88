// A read-only stream over a file handle of the platform layer.
#pragma once
#include "core/services/ByteStream.h"
#include "platform/base/Types.h"

class CWinFileStream : public CByteStream {
  public:
    // Opens an existing file for reading (shared read). A failed open leaves INVALID_HANDLE_VALUE.
    explicit CWinFileStream(const char* path);
    ~CWinFileStream() override;

    // Bytes read; 0 at the end or when the read fails.
    int Read(void* buffer, int length) override;
    // The handle's number, -1 when the open failed.
    int GetHandle() override;
    // Typed integer reads give all-ones at the end; ReadDouble gives 0.0.
    uint16_t ReadUInt16() override;
    uint32_t ReadUInt32() override;
    uint8_t ReadByte() override;
    double ReadDouble() override;
    // The handle is read-only: writes return 0.
    int Write(const void* buffer, int length) override;
    int WriteByte(int value) override;
    int WriteUInt16(int value) override;
    int WriteUInt32(int value) override;
    int WriteDouble(double value) override;
    int64_t Seek(int64_t offset, int origin) override;
    // The full 64-bit position.
    int64_t Tell() override;
    int64_t GetLength() override;
    bool IsOpen() override;

    HANDLE GetFileHandle() const { return file; }

  private:
    HANDLE file;
};
