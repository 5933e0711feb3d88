/*
 * Implements the byte stream over a platform file handle opened for reading. The typed reads and
 * writes go through the stream_values helpers, which call back into Read and Write, so the length
 * checks and failure handling of those two apply to them as well. The handle is opened in the
 * constructor and closed in the destructor; callers should test IsOpen in between, as a failed
 * open raises nothing.
 */
#include "core/services/WinFileStream.h"

#include "core/services/StreamValues.h"
#include "platform/base/Win32.h"

CWinFileStream::CWinFileStream(const char* path)
    : file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {}

CWinFileStream::~CWinFileStream() {
    if (IsOpen()) CloseHandle(file);
}

bool CWinFileStream::IsOpen() {
    return file != INVALID_HANDLE_VALUE && file != nullptr;
}

int CWinFileStream::GetHandle() {
    return IsOpen() ? static_cast<int>(reinterpret_cast<intptr_t>(file)) : -1;
}

int CWinFileStream::Read(void* buffer, int length) {
    DWORD bytesRead = 0;
    // Lengths of 0 or less are turned away before the cast, which would make a negative one an
    // enormous DWORD.
    if (length <= 0 || !ReadFile(file, buffer, static_cast<DWORD>(length), &bytesRead, nullptr)) return 0;
    return static_cast<int>(bytesRead);
}

uint16_t CWinFileStream::ReadUInt16() {
    // Read overwrites just the bytes it gets, so a lone last byte 0x12 gives 0xFF12. A stored
    // 0xFFFF looks the same as the end of the file.
    return static_cast<uint16_t>(stream_values::ReadOver(*this, 2, 0xFFFF));
}

uint32_t CWinFileStream::ReadUInt32() {
    return static_cast<uint32_t>(stream_values::ReadOver(*this, 4, 0xFFFFFFFF));
}

uint8_t CWinFileStream::ReadByte() {
    return static_cast<uint8_t>(stream_values::ReadOver(*this, 1, 0xFF));
}

double CWinFileStream::ReadDouble() {
    return stream_values::DoubleOf(stream_values::ReadOver(*this, 8, stream_values::BitsOf(0.0)));
}

int CWinFileStream::Write(const void* buffer, int length) {
    DWORD written = 0;
    if (length <= 0 || !WriteFile(file, buffer, static_cast<DWORD>(length), &written, nullptr)) return 0;
    return static_cast<int>(written);
}

int CWinFileStream::WriteByte(int value) {
    // Only the low byte is passed on: 0x1234 would be sent as 0x34.
    return stream_values::WriteValue(*this, static_cast<uint32_t>(value), 1);
}

int CWinFileStream::WriteUInt16(int value) {
    return stream_values::WriteValue(*this, static_cast<uint32_t>(value), 2);
}

int CWinFileStream::WriteUInt32(int value) {
    return stream_values::WriteValue(*this, static_cast<uint32_t>(value), 4);
}

int CWinFileStream::WriteDouble(double value) {
    return stream_values::WriteValue(*this, stream_values::BitsOf(value), 8);
}

int64_t CWinFileStream::Seek(int64_t offset, int origin) {
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER newPosition;
    // The origin is passed on unconverted, so its values must equal FILE_BEGIN, FILE_CURRENT and
    // FILE_END.
    if (!SetFilePointerEx(file, distance, &newPosition, static_cast<DWORD>(origin))) return -1;
    return newPosition.QuadPart;
}

int64_t CWinFileStream::Tell() {
    // Moving by 0 from the current position changes nothing and returns that position, or -1 on
    // failure.
    return Seek(0, kSeekFromCurrent);
}

int64_t CWinFileStream::GetLength() {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) return -1;
    return size.QuadPart;
}
