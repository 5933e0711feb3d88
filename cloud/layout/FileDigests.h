// Digests of a media file: the media key that names a medium's objects and the Content-MD5 of an upload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cloud::layout {

inline constexpr int64_t kMediaKeyHeadBytes = 50LL << 20;
inline constexpr size_t kMediaKeyBlockBytes = 16384;

// The media key: 40 lower-case hex digits of SHA-1 over the file size (8 bytes, least significant first),
// the file's first 50 MiB, and for a larger file one more block (see MediaKeyTailOffset).
// Returns the file size with the key in `key`; -1 when the file cannot be opened or its size read; 0 for an
// empty file, a read error or a digest failure.
int64_t ComputeMediaKey(const std::string& path, std::string& key);

// Where the extra block of a file above 50 MiB is read: the low 32 bits of the size less 50 MiB, taken as a
// signed 32-bit number, as every stored key was made. Nothing when that number is negative: the block that
// follows the first 50 MiB is read instead.
std::optional<int32_t> MediaKeyTailOffset(int64_t size);

// Digest bytes as lower-case hex digits, two a byte.
std::string LowerHex(const unsigned char* bytes, size_t count);

enum class FileDigestKind { Md5, Sha256 };
// The digest of the whole file; nothing when it cannot be opened or read.
std::optional<std::vector<unsigned char>> ComputeFileDigest(const std::string& path, FileDigestKind kind);

// The 24-character base64 text of the MD5 of the whole file; nothing when it cannot be opened or read.
std::optional<std::string> ComputeFileContentMd5(const std::string& path);

}  // namespace cloud::layout
