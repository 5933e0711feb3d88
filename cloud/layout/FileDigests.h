// Digests of a media file: the media key that names a medium's objects and the Content-MD5 of an upload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cloud::layout {

inline constexpr int64_t kMediaKeyHeadBytes = 50LL << 20;
inline constexpr size_t kMediaKeyBlockBytes = 16384;

// The media key: 40 lower-case hex digits of SHA-1 over the file size (8 bytes, least significant first),
// the file's first 50 MiB, and for a larger file one more block (see MediaKeyTailOffset).
// Returns the file size with the key in `key`; -1 when the file cannot be opened or its size read; 0 for an
// empty file, a read error or a digest failure.
int64_t ComputeMediaKey(const std::string& path, std::string& key);

// Whether a downloaded medium's bytes are the ones its key names: the key is a medium's key and the file's
// media key is the one in it.
bool MediumMatchesItsKey(const std::string& path, std::string_view objectKey);

// Where the extra block of a file above 50 MiB is read: the low 32 bits of the size less 50 MiB, taken as a
// signed 32-bit number, as every stored key was made. Nothing when that number is negative: the block that
// follows the first 50 MiB is read instead.
std::optional<int32_t> MediaKeyTailOffset(int64_t size);

// Digest bytes as lower-case hex digits, two a byte.
std::string LowerHex(const unsigned char* bytes, size_t count);

enum class FileDigestKind { Md5, Sha256 };
// The digest of the whole file; nothing when it cannot be opened or read.
std::optional<std::vector<unsigned char>> ComputeFileDigest(const std::string& path, FileDigestKind kind);

// The base64 MD5 (the Content-MD5 of a PUT) of `length` bytes of the file from `offset`; nothing when they
// cannot all be read.
std::optional<std::string> ComputeRangeContentMd5(const std::string& path, uint64_t offset, uint64_t length);
// The base64 MD5 of bytes in memory.
std::string ContentMd5Of(const void* bytes, size_t count);

// The MD5 of bytes that arrive piece by piece (a download), as lower-case hex.
class StreamMd5 {
  public:
    StreamMd5();
    ~StreamMd5();
    StreamMd5(const StreamMd5&) = delete;
    StreamMd5& operator=(const StreamMd5&) = delete;
    void Restart();
    void Add(const void* bytes, size_t count);
    // Empty when the digest failed.
    std::string Hex();

  private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// Whether a whole object's bytes match its ETag, when the ETag is the plain MD5 of the bytes (an object put
// in one piece: 32 hex digits, with or without quotes). True for any other ETag: it names no content hash.
bool MatchesPlainETag(const std::string& eTag, const std::string& md5Hex);

// The 24-character base64 text of the MD5 of the whole file; nothing when it cannot be opened or read.
std::optional<std::string> ComputeFileContentMd5(const std::string& path);

}  // namespace cloud::layout
