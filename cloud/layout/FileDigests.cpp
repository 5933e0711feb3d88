/*
 * Computes the digests that name media and check transfers. A media key is a SHA-1 over the file's
 * size, its head and one further block, so large files need not be read whole. The other functions
 * hash whole files, byte ranges, memory or a stream, as hex or Base64 according to use. Files and
 * digest contexts are held by owning pointers, so each early return frees them.
 */
#include "cloud/layout/FileDigests.h"

#include <openssl/evp.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string_view>

#include "cloud/layout/ObjectKeys.h"
#include "cloud/s3/S3Encoding.h"

namespace cloud::layout {
namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

struct DigestFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestPtr = std::unique_ptr<EVP_MD_CTX, DigestFree>;

DigestPtr StartDigest(const EVP_MD* kind) {
    DigestPtr context(EVP_MD_CTX_new());
    // A context that cannot be initialised is dropped, so callers need only one null check for
    // both failures.
    if (context && EVP_DigestInit_ex(context.get(), kind, nullptr) != 1) context.reset();
    return context;
}

// Hashes one block read at the file's position; false on a read error.
bool HashBlock(FILE* file, EVP_MD_CTX* context, std::array<unsigned char, kMediaKeyBlockBytes>& block,
               size_t& read) {
    read = std::fread(block.data(), 1, block.size(), file);
    // A short read is normal at the end of the file; only ferror tells a real read error from it.
    if (read < block.size() && std::ferror(file)) return false;
    return EVP_DigestUpdate(context, block.data(), read) == 1;
}

}  // namespace

std::string LowerHex(const unsigned char* bytes, size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        // The high half of the byte comes first, so 0xA7 gives "a7".
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

std::optional<int32_t> MediaKeyTailOffset(int64_t size) {
    // Only the low 32 bits of the size count, and the result is read as signed. A size of
    // kMediaKeyHeadBytes + 1000 gives offset 1000. A difference with its top bit set comes out
    // negative and gives no offset. Changing this arithmetic would change the keys of large files.
    const auto low = static_cast<uint32_t>(static_cast<uint64_t>(size) & 0xFFFFFFFFu);
    const auto offset = static_cast<int32_t>(low - static_cast<uint32_t>(kMediaKeyHeadBytes));
    if (offset < 0) return std::nullopt;
    return offset;
}

// Returns -1 when the file cannot be opened or measured, 0 when it is empty or hashing fails, else
// its size. `key` is written only in the last case, so callers must test for a result above 0.
int64_t ComputeMediaKey(const std::string& path, std::string& key) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return -1;
    const int64_t size = ftello(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return -1;
    if (size == 0) return 0;
    DigestPtr context = StartDigest(EVP_sha1());
    if (!context) return 0;
    std::array<unsigned char, 8> sizeBytes;
    // The size goes in as eight bytes, lowest first, whatever the machine's byte order: 258
    // becomes 2, 1, 0, 0, 0, 0, 0, 0. Files with equal sampled blocks but different sizes thus get
    // different hash input.
    for (size_t i = 0; i < sizeBytes.size(); ++i)
        sizeBytes[i] = static_cast<unsigned char>(static_cast<uint64_t>(size) >> (8 * i));
    if (EVP_DigestUpdate(context.get(), sizeBytes.data(), sizeBytes.size()) != 1) return 0;

    std::array<unsigned char, kMediaKeyBlockBytes> block;
    int64_t hashed = 0;
    size_t read = 0;
    // Reads whole blocks until the head is covered or a short block marks the end of the file. A
    // file that ends exactly on a block may cost one more read of 0 bytes, which adds nothing to
    // the digest.
    do {
        if (!HashBlock(file.get(), context.get(), block, read)) return 0;
        hashed += static_cast<int64_t>(read);
    } while (read == block.size() && hashed < kMediaKeyHeadBytes);

    if (size > kMediaKeyHeadBytes) {
        // Without an offset there is no seek, and the block hashed next is the one that follows
        // the head.
        if (const auto offset = MediaKeyTailOffset(size)) std::fseek(file.get(), *offset, SEEK_SET);
        if (!HashBlock(file.get(), context.get(), block, read)) return 0;
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest;
    unsigned digestSize = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &digestSize) != 1) return 0;
    key = LowerHex(digest.data(), digestSize);
    return size;
}

std::optional<std::vector<unsigned char>> ComputeFileDigest(const std::string& path, FileDigestKind kind) {
    // Read-only: a digest never needs write access, and a read-only file is uploaded as well.
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    DigestPtr context = StartDigest(kind == FileDigestKind::Md5 ? EVP_md5() : EVP_sha256());
    if (!context) return std::nullopt;
    std::array<unsigned char, 16384> block;
    size_t read;
    while ((read = std::fread(block.data(), 1, block.size(), file.get())) > 0)
        if (EVP_DigestUpdate(context.get(), block.data(), read) != 1) return std::nullopt;
    // fread gives 0 both at the end of the file and on an error, so this check keeps the digest of
    // a partly read file from being returned.
    if (std::ferror(file.get())) return std::nullopt;
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest;
    unsigned digestSize = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &digestSize) != 1) return std::nullopt;
    return std::vector<unsigned char>(digest.begin(), digest.begin() + digestSize);
}

std::optional<std::string> ComputeRangeContentMd5(const std::string& path, uint64_t offset, uint64_t length) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file || fseeko(file.get(), static_cast<off_t>(offset), SEEK_SET) != 0) return std::nullopt;
    DigestPtr context = StartDigest(EVP_md5());
    if (!context) return std::nullopt;
    std::array<unsigned char, 16384> block;
    while (length > 0) {
        // The last piece is cut to what remains: a length of 40000 is read as 16384, 16384 and
        // 7232 bytes.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(length, block.size()));
        const size_t read = std::fread(block.data(), 1, want, file.get());
        // A short read means the file ends before the range does, or failed; either way there is
        // no digest. A length of 0 skips the loop and gives the MD5 of no bytes.
        if (read != want || EVP_DigestUpdate(context.get(), block.data(), read) != 1) return std::nullopt;
        length -= read;
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest;
    unsigned digestSize = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &digestSize) != 1) return std::nullopt;
    return s3::Base64Encode(digest.data(), digestSize);
}

std::string ContentMd5Of(const void* bytes, size_t count) {
    return s3::ContentMd5(std::string_view(static_cast<const char*>(bytes), count));
}

struct StreamMd5::Context {
    DigestPtr digest;
    bool failed = false;
};

StreamMd5::StreamMd5() : context_(std::make_unique<Context>()) {
    Restart();
}

StreamMd5::~StreamMd5() = default;

void StreamMd5::Restart() {
    // A new context replaces the old one, so Restart also works after Hex or after a failure.
    context_->digest = StartDigest(EVP_md5());
    context_->failed = !context_->digest;
}

void StreamMd5::Add(const void* bytes, size_t count) {
    // A failure sticks: later pieces are ignored and Hex gives an empty text, never the digest of
    // a stream with a gap.
    if (!context_->failed && EVP_DigestUpdate(context_->digest.get(), bytes, count) != 1)
        context_->failed = true;
}

std::string StreamMd5::Hex() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest;
    unsigned digestSize = 0;
    if (context_->failed || EVP_DigestFinal_ex(context_->digest.get(), digest.data(), &digestSize) != 1)
        return {};
    context_->failed = true;  // finished: a second Hex has nothing to give
    return LowerHex(digest.data(), digestSize);
}

bool MatchesPlainETag(const std::string& eTag, const std::string& md5Hex) {
    std::string_view text = eTag;
    // Quotes are removed only as a pair around exactly 32 characters, hence the length of 34.
    if (text.size() == 34 && text.front() == '"' && text.back() == '"') text = text.substr(1, 32);
    // Anything other than 32 hex digits is no plain MD5, such as a multipart ETag ending in "-3".
    // There is nothing to compare then, and the answer is true.
    if (text.size() != 32) return true;
    for (const char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return true;
    // An empty md5Hex, as Hex gives after a failure, does not match a plain ETag.
    if (md5Hex.size() != 32) return false;
    // Only the ETag is lowered, so md5Hex must already be lower case, as LowerHex writes it.
    for (size_t i = 0; i < 32; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != md5Hex[i]) return false;
    return true;
}

bool MediumMatchesItsKey(const std::string& path, std::string_view objectKey) {
    if (!IsMediaObjectKey(objectKey)) return false;
    std::string key;
    // Asking for more than 0 rules out unreadable and empty files, for which `key` was never
    // filled.
    return ComputeMediaKey(path, key) > 0 && key == CacheFileName(objectKey);
}

std::optional<std::string> ComputeFileContentMd5(const std::string& path) {
    const auto digest = ComputeFileDigest(path, FileDigestKind::Md5);
    if (!digest) return std::nullopt;
    // Encodes the 16 raw digest bytes and not their hex text, as a Content-MD5 header requires;
    // the result has 24 characters.
    return s3::Base64Encode(digest->data(), digest->size());
}

}  // namespace cloud::layout
