// A stream over a POSIX file descriptor: the ordinary way to open media files for reading and writing.
#pragma once
#include "core/services/ByteStream.h"

// Open modes of OpenFileDescriptor and CFileStream.
inline constexpr int kFileOpenRead = 0;       // read only
inline constexpr int kFileOpenWrite = 1;      // write only, create, truncate
inline constexpr int kFileOpenReadWrite = 2;  // read and write, create
inline constexpr int kFileOpenWriteKeep = 3;  // write only, create, keep the content

// Opens a path (UTF-8, "/" or Windows-style with a drive letter) in one of the modes above. Returns the
// descriptor, or -1 when the open failed (0 is a valid descriptor). Created files get read and write
// permission (less the umask). Sharing is not enforced: Linux has no mandatory share locks.
int OpenFileDescriptor(int mode, const char* path);

class CFileStream : public CByteStream {
  public:
    CFileStream(const char* path, int mode);
    ~CFileStream() override;

    int Read(void* buffer, int length) override;
    int GetHandle() override { return descriptor; }
    uint16_t ReadUInt16() override;
    uint32_t ReadUInt32() override;
    uint8_t ReadByte() override;
    double ReadDouble() override;  // -1.0 at the end of the file
    int Write(const void* buffer, int length) override;
    int WriteByte(int value) override;
    int WriteUInt16(int value) override;
    int WriteUInt32(int value) override;
    int WriteDouble(double value) override;
    int64_t Seek(int64_t offset, int origin) override;
    int64_t Tell() override;
    int64_t GetLength() override;
    bool IsOpen() override { return descriptor >= 0; }

  private:
    int descriptor = -1;  // -1 when not open
};
