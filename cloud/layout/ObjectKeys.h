// Names of a medium's objects in cloud storage, of the library database object, and of their local copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cloud::layout {

// Object keys are at most 83 characters: "u/" or "a/", 40 hex digits, "/" and a 40-digit media key.
inline constexpr size_t kMaxObjectKeyCharacters = 83;

// How an upload names a medium: by its media key alone (an account with its own bucket), under the
// account's digest ("a/"), or under the digest of a gigabyte-quota account ("u/").
enum class KeyMode { MediaKeyOnly = 0, Account = 1, GigabyteAccount = 2 };

struct AccountKeys {
    std::string keyPrefix;     // the account's key prefix text
    std::string secondaryKey;  // empty when the account state holds none
};

// 40 lower-case hex digits of SHA-1 over the key prefix, followed for the gigabyte mode by the secondary key.
std::string AccountDigest(const AccountKeys& account, KeyMode mode);

// The object key of a medium; nothing for a prefixed mode without an account or with an empty key prefix.
std::optional<std::string> BuildPrefixedObjectKey(KeyMode mode, std::string_view mediaKey,
                                                  const AccountKeys* account);

// A key whose second character is "/" lies in the region's shared bucket, any other in the account's own.
bool LiesInSharedBucket(std::string_view objectKey);

std::string ThumbObjectName(std::string_view objectKey);
std::string MapObjectName(std::string_view objectKey);
std::string PieceObjectName(std::string_view objectKey, int64_t piece);

// The cloud library database: "m/" and the account's key prefix.
std::string LibraryDatabaseKey(std::string_view keyPrefix);

// How the cloud library row keeps a key: a prefixed key without its first two characters, flagged by a
// status bit (0x20 for "u/", 0x10 for "a/"); RestoreObjectKey puts the letters back.
inline constexpr uint32_t kStatusUserPrefixed = 0x20;
inline constexpr uint32_t kStatusAccountPrefixed = 0x10;
struct StoredKey {
    std::string text;
    uint32_t statusBits = 0;
};
StoredKey StoreObjectKey(std::string_view objectKey);
std::string RestoreObjectKey(std::string_view storedText, uint32_t status);

// The file name of a medium in the local cache: a prefixed key less its first 43 characters (its media key),
// any other key whole.
std::string CacheFileName(std::string_view objectKey);
// The name a download writes to before the cached file is complete.
std::string PartialCacheFileName(std::string_view objectKey);
// Whether a key has the form every stored medium's key has: a media key (40 hex digits) alone, or "u/" or
// "a/", 40 hex digits, "/" and a media key. Only such a key names a file of the local cache: any other (a key
// read from a damaged or foreign library database) could reach outside the cache folder.
bool IsMediaObjectKey(std::string_view objectKey);
// The cache file name of a medium's key (CacheFileName), or nothing for a key of any other form.
std::optional<std::string> MediaCacheFileName(std::string_view objectKey);

// Metadata "0": the file's name (not its folders), every byte of 0x80 or above percent-encoded. Export
// takes the name back from it.
std::string UploadNameMetadata(std::string_view localPath);

}  // namespace cloud::layout
