/*
 * Implements the byte stream over a POSIX descriptor that the constructor opens and the destructor
 * closes. A failed open leaves the descriptor at -1, and the raw calls (Read, Write, Seek, Tell,
 * GetLength) then return -1 without touching the system. The typed calls pass this stream to the
 * stream_values helpers with a byte width and, for reads, a preset that stands in for missing
 * bytes.
 */
#include "core/services/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/services/StreamValues.h"
#include "platform/base/Win32.h"

namespace {

int OpenFlagsFor(int mode) {
    switch (mode) {
        case kFileOpenRead:
            return O_RDONLY;
        case kFileOpenWrite:
            return O_WRONLY | O_CREAT | O_TRUNC;
        case kFileOpenReadWrite:
            return O_RDWR | O_CREAT;
        case kFileOpenWriteKeep:
            // With neither O_TRUNC nor O_APPEND, writing starts at offset 0 over the old content.
            // A caller that wants to append must seek to the end first, as DebugTrace does.
            return O_WRONLY | O_CREAT;
        default:
            return -1;
    }
}

}  // namespace

int OpenFileDescriptor(int mode, const char* path) {
    const int flags = OpenFlagsFor(mode);
    // The test is for a negative value because O_RDONLY is 0 on Linux and must pass.
    if (flags < 0 || !path) return -1;
    const auto nativePath = platform::ToNativePath(path);
    if (!nativePath) return -1;
    int descriptor;
    do {
        // O_CLOEXEC keeps the descriptor from being inherited by programs this process executes. A
        // signal can interrupt the open, so EINTR means trying again.
        descriptor = ::open(nativePath->c_str(), flags | O_CLOEXEC, 0666);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

CFileStream::CFileStream(const char* path, int mode) : descriptor(OpenFileDescriptor(mode, path)) {}

CFileStream::~CFileStream() {
    if (descriptor >= 0) ::close(descriptor);
}

int CFileStream::Read(void* buffer, int length) {
    if (descriptor < 0 || length < 0) return -1;
    ssize_t result;
    do {
        // May return fewer bytes than asked for, and 0 at the end of the file; only an interrupted
        // call is repeated.
        result = ::read(descriptor, buffer, static_cast<size_t>(length));
    } while (result < 0 && errno == EINTR);
    return static_cast<int>(result);
}

uint16_t CFileStream::ReadUInt16() {
    return static_cast<uint16_t>(stream_values::ReadOver(*this, 2, 0xFFFF));
}

uint32_t CFileStream::ReadUInt32() {
    return static_cast<uint32_t>(stream_values::ReadOver(*this, 4, 0xFFFFFFFF));
}

uint8_t CFileStream::ReadByte() {
    return static_cast<uint8_t>(stream_values::ReadOver(*this, 1, 0xFF));
}

double CFileStream::ReadDouble() {
    // The preset is the bit pattern of -1.0 rather than all-ones, which would read as a NaN.
    return stream_values::DoubleOf(stream_values::ReadOver(*this, 8, stream_values::BitsOf(-1.0)));
}

int CFileStream::Write(const void* buffer, int length) {
    if (descriptor < 0 || length < 0) return -1;
    // A regular file takes everything at once unless the disk fills up; keep going after a short write so
    // the count returned is what really reached the file.
    const auto* bytes = static_cast<const char*>(buffer);
    int written = 0;
    while (written < length) {
        const ssize_t result = ::write(descriptor, bytes + written, static_cast<size_t>(length - written));
        if (result < 0 && errno == EINTR) continue;
        // An error after partial progress reports the progress: if 60 of 100 bytes were written
        // before the failure, the result is 60. -1 means that nothing was written.
        if (result <= 0) return written > 0 ? written : -1;
        written += static_cast<int>(result);
    }
    return written;
}

int CFileStream::WriteByte(int value) {
    return stream_values::WriteValue(*this, static_cast<uint32_t>(value), 1);
}

int CFileStream::WriteUInt16(int value) {
    return stream_values::WriteValue(*this, static_cast<uint32_t>(value), 2);
}

int CFileStream::WriteUInt32(int value) {
    // The cast keeps the 32-bit pattern of a negative value, so -1 is passed on as 0xFFFFFFFF.
    return stream_values::WriteValue(*this, static_cast<uint32_t>(value), 4);
}

int CFileStream::WriteDouble(double value) {
    return stream_values::WriteValue(*this, stream_values::BitsOf(value), 8);
}

int64_t CFileStream::Seek(int64_t offset, int origin) {
    if (descriptor < 0) return -1;
    int whence;
    switch (origin) {
        case kSeekFromStart:
            whence = SEEK_SET;
            break;
        case kSeekFromCurrent:
            whence = SEEK_CUR;
            break;
        case kSeekFromEnd:
            whence = SEEK_END;
            break;
        default:
            // Unlike CMemStream, which returns its current position for an unknown origin, this
            // reports a failure.
            return -1;
    }
    return ::lseek(descriptor, static_cast<off_t>(offset), whence);
}

int64_t CFileStream::Tell() {
    // Moving by 0 from the current offset reports the position without changing it.
    return descriptor < 0 ? -1 : ::lseek(descriptor, 0, SEEK_CUR);
}

int64_t CFileStream::GetLength() {
    struct stat info;
    // fstat gives the size without moving the file position, which seeking to the end would do.
    if (descriptor < 0 || ::fstat(descriptor, &info) != 0) return -1;
    return info.st_size;
}
