/*
 * Builds and takes apart the text of object keys. An upload key is made from the media key and, in
 * the prefixed modes, a letter and the account digest; suffixes then name the objects that belong
 * to it. For the library row a key is split into text and status bits, which must be kept together
 * to restore it. Cache names come from the same fixed positions within the key.
 */
#include "cloud/layout/ObjectKeys.h"

#include <openssl/sha.h>

#include "cloud/layout/FileDigests.h"
#include "cloud/s3/S3Encoding.h"

namespace cloud::layout {
namespace {

constexpr size_t kPrefixedKeyHeadCharacters = 43;  // "a/" + 40 hex digits + "/"
constexpr size_t kDigestCharacters = 40;

bool IsDigestText(std::string_view text) {
    return text.size() == kDigestCharacters &&
           text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

}  // namespace

std::string AccountDigest(const AccountKeys& account, KeyMode mode) {
    std::string hashed = account.keyPrefix;
    // With an empty secondary key the digest equals that of the Account mode, and only the letter
    // tells the two keys apart.
    if (mode == KeyMode::GigabyteAccount) hashed += account.secondaryKey;
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(hashed.data()), hashed.size(), digest);
    return LowerHex(digest, sizeof digest);
}

std::optional<std::string> BuildPrefixedObjectKey(KeyMode mode, std::string_view mediaKey,
                                                  const AccountKeys* account) {
    // This mode needs no account, so it returns before the pointer is looked at.
    if (mode == KeyMode::MediaKeyOnly) return std::string(mediaKey);
    if (!account || account->keyPrefix.empty()) return std::nullopt;
    const char* letter = mode == KeyMode::GigabyteAccount ? "u/" : "a/";
    return letter + AccountDigest(*account, mode) + "/" + std::string(mediaKey);
}

bool LiesInSharedBucket(std::string_view objectKey) {
    // The length test guards the index. A library key, "m/" and a prefix, passes as well.
    return objectKey.size() >= 2 && objectKey[1] == '/';
}

std::string ThumbObjectName(std::string_view objectKey) {
    return std::string(objectKey) + ".thumb";
}

std::string MapObjectName(std::string_view objectKey) {
    return std::string(objectKey) + ".map";
}

std::string PieceObjectName(std::string_view objectKey, int64_t piece) {
    return std::string(objectKey) + "-" + std::to_string(piece);
}

std::string LibraryDatabaseKey(std::string_view keyPrefix) {
    return "m/" + std::string(keyPrefix);
}

StoredKey StoreObjectKey(std::string_view objectKey) {
    if (objectKey.starts_with("u/")) return {std::string(objectKey.substr(2)), kStatusUserPrefixed};
    if (objectKey.starts_with("a/")) return {std::string(objectKey.substr(2)), kStatusAccountPrefixed};
    // A key with neither prefix, a library key included, is kept whole with no bits set.
    return {std::string(objectKey), 0};
}

std::string RestoreObjectKey(std::string_view storedText, uint32_t status) {
    // If both bits are set, "u/" wins. Other status bits have no effect.
    if (status & kStatusUserPrefixed) return "u/" + std::string(storedText);
    if (status & kStatusAccountPrefixed) return "a/" + std::string(storedText);
    return std::string(storedText);
}

std::string CacheFileName(std::string_view objectKey) {
    // A key of 43 characters or fewer stays whole, so cutting the head never leaves an empty name.
    if (LiesInSharedBucket(objectKey) && objectKey.size() > kPrefixedKeyHeadCharacters)
        return std::string(objectKey.substr(kPrefixedKeyHeadCharacters));
    return std::string(objectKey);
}

std::string PartialCacheFileName(std::string_view objectKey) {
    return CacheFileName(objectKey) + ".sing";
}

bool IsMediaObjectKey(std::string_view objectKey) {
    if (IsDigestText(objectKey)) return true;
    // The exact length, 43 + 40 = 83, comes first, so the fixed positions used below lie inside
    // the key.
    if (objectKey.size() != kPrefixedKeyHeadCharacters + kDigestCharacters) return false;
    if (!objectKey.starts_with("u/") && !objectKey.starts_with("a/")) return false;
    return IsDigestText(objectKey.substr(2, kDigestCharacters)) && objectKey[2 + kDigestCharacters] == '/' &&
           IsDigestText(objectKey.substr(kPrefixedKeyHeadCharacters));
}

std::optional<std::string> MediaCacheFileName(std::string_view objectKey) {
    if (!IsMediaObjectKey(objectKey)) return std::nullopt;
    // The result is 40 hex digits and holds no slash or dot. Keys of two accounts with the same
    // media key share one cache file.
    return CacheFileName(objectKey);
}

std::string UploadNameMetadata(std::string_view localPath) {
    const size_t slash = localPath.find_last_of('/');
    // "/music/a.mp3" gives "a.mp3"; a path without a slash is taken whole.
    return s3::PercentEncodeNonAscii(slash == std::string_view::npos ? localPath
                                                                     : localPath.substr(slash + 1));
}

}  // namespace cloud::layout
