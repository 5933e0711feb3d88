/*
 * Checks how media and library files are named and cut into objects in cloud storage. The key
 * tests follow a 40-digit media key as it gains an account prefix, is split into text and status
 * bits for storing, and is reduced again to a cache file name. The piece tests cover photos, cut
 * by size alone, and videos, whose given piece lengths must add up to the file. Most are tables of
 * inputs and expected results, and the account digests are compared with the sha1sum tool.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cloud/layout/MediaPieces.h"
#include "cloud/layout/ObjectKeys.h"
#include "tests/support/Commands.h"

namespace {

using namespace cloud::layout;
using test_support::Quote;
using test_support::RunCommand;

constexpr int64_t kMiB = 1 << 20;
// Forty lowercase hex digits, the length of a SHA-1 digest in hex; the length and digit checks
// below depend on it.
const std::string kMediaKey = "0123456789abcdef0123456789abcdef01234567";

// Hashes with the system tool, so the expected digest does not come from the code under test.
// printf %s adds no newline, which would change the digest, and the final substr drops the newline
// that ends the output.
std::string Sha1sumOf(const std::string& text) {
    const auto result = RunCommand("printf %s " + Quote(text) + " | sha1sum | cut -c1-40");
    EXPECT_TRUE(result.Ok()) << result.errors;
    return result.output.substr(0, 40);
}

// Account mode hashes the first account string alone; GigabyteAccount hashes both joined with no
// separator, here "prefix-7second". An empty second string is accepted and leaves the digest of
// the first, but an empty first string or a null account gives no key in the modes that need one.
TEST(ObjectKeys, PrefixedKeysUseTheAccountDigest) {
    const AccountKeys account{"prefix-7", "second"};
    EXPECT_EQ(BuildPrefixedObjectKey(KeyMode::MediaKeyOnly, kMediaKey, nullptr), kMediaKey);
    const auto a = BuildPrefixedObjectKey(KeyMode::Account, kMediaKey, &account);
    const auto u = BuildPrefixedObjectKey(KeyMode::GigabyteAccount, kMediaKey, &account);
    // Fatal, because both optionals are dereferenced below.
    ASSERT_TRUE(a && u);
    EXPECT_EQ(*a, "a/" + Sha1sumOf("prefix-7") + "/" + kMediaKey);
    EXPECT_EQ(*u, "u/" + Sha1sumOf("prefix-7second") + "/" + kMediaKey);
    // Two characters of prefix, 40 of digest, a slash and 40 of media key make 83, the longest key
    // allowed.
    EXPECT_EQ(u->size(), kMaxObjectKeyCharacters);
    const AccountKeys noSecondary{"prefix-7", ""};
    EXPECT_EQ(BuildPrefixedObjectKey(KeyMode::GigabyteAccount, kMediaKey, &noSecondary),
              "u/" + Sha1sumOf("prefix-7") + "/" + kMediaKey);
    const AccountKeys empty{"", "second"};
    EXPECT_FALSE(BuildPrefixedObjectKey(KeyMode::Account, kMediaKey, &empty));
    EXPECT_FALSE(BuildPrefixedObjectKey(KeyMode::GigabyteAccount, kMediaKey, nullptr));
}

TEST(ObjectKeys, NamesBucketsAndCache) {
    const std::string prefixed = "a/" + std::string(40, 'd') + "/" + kMediaKey;
    struct Case {
        std::string key;
        bool shared;
        std::string cacheName;
    };
    // The prefix decides the bucket, while the cache name drops it: the same media under "a/",
    // "u/" or no prefix shares one cache file. The library database key has no media key at its
    // end and keeps its whole text as the name.
    const Case cases[] = {{kMediaKey, false, kMediaKey},
                          {prefixed, true, kMediaKey},
                          {"u/" + prefixed.substr(2), true, kMediaKey},
                          {LibraryDatabaseKey("prefix-7"), true, "m/prefix-7"},
                          {"x", false, "x"}};
    for (const Case& c : cases) {
        EXPECT_EQ(LiesInSharedBucket(c.key), c.shared) << c.key;
        EXPECT_EQ(CacheFileName(c.key), c.cacheName) << c.key;
    }
    EXPECT_EQ(PartialCacheFileName(prefixed), kMediaKey + ".sing");
    EXPECT_EQ(ThumbObjectName(kMediaKey), kMediaKey + ".thumb");
    EXPECT_EQ(MapObjectName(kMediaKey), kMediaKey + ".map");
    EXPECT_EQ(PieceObjectName(kMediaKey, 12), kMediaKey + "-12");
}

// The leading "a/" or "u/" is cut from the stored text and kept as a status bit, so text and bits
// must be saved and restored together: the tail alone does not tell the two kinds apart.
TEST(ObjectKeys, StoredKeysKeepTheirPrefixInStatusBits) {
    const std::string tail = std::string(40, 'd') + "/" + kMediaKey;
    for (const std::string& key : {"u/" + tail, "a/" + tail, kMediaKey}) {
        const StoredKey stored = StoreObjectKey(key);
        EXPECT_EQ(RestoreObjectKey(stored.text, stored.statusBits), key);
    }
    EXPECT_EQ(StoreObjectKey("u/" + tail).statusBits, kStatusUserPrefixed);
    EXPECT_EQ(StoreObjectKey("a/" + tail).statusBits, kStatusAccountPrefixed);
    EXPECT_EQ(StoreObjectKey("a/" + tail).text, tail);
}

// Metadata "0" is the file name only: a download names the exported file by it, and the folders of the
// uploading computer are nobody else's business.
TEST(ObjectKeys, UploadNameIsTheFileNameOnly) {
    // The two UTF-8 bytes of each accented letter become percent escapes, while the space stays as
    // it is.
    EXPECT_EQ(UploadNameMetadata("/home/ann/Pictures/\xC3\xA9t\xC3\xA9 2024.jpg"), "%C3%A9t%C3%A9 2024.jpg");
    EXPECT_EQ(UploadNameMetadata("plain.mov"), "plain.mov");
}

struct PhotoCase {
    int64_t size;
    bool single;
    std::vector<ObjectPiece> pieces;
};

// Below 4 MiB a photo is one object. From there it is cut every 2 MiB, and the last piece absorbs
// the remainder instead of leaving a small extra one: 6 MiB - 1 gives 2 MiB and 4 MiB - 1, and 10
// MiB + 1 gives five pieces, the last one byte longer.
TEST(MediaPieces, PhotoTable) {
    const int64_t p = 2 * kMiB;
    const PhotoCase cases[] = {
        {1, true, {{0, 1}}},
        {4 * kMiB - 1, true, {{0, 4 * kMiB - 1}}},
        {4 * kMiB, false, {{0, p}, {p, p}}},
        {6 * kMiB - 1, false, {{0, p}, {p, 4 * kMiB - 1}}},
        {10 * kMiB + 1, false, {{0, p}, {p, p}, {2 * p, p}, {3 * p, p}, {4 * p, p + 1}}},
    };
    for (const PhotoCase& c : cases) {
        const MediaObjects objects = PhotoObjects(c.size);
        EXPECT_EQ(objects.single, c.single) << c.size;
        EXPECT_EQ(objects.pieces, c.pieces) << c.size;
    }
}

// Numbered names appear only when there are several pieces; 5 MiB makes two. Metadata then sits on
// the first piece, or on the map object when the last argument is true.
TEST(MediaPieces, NamesAndMetadataCarrier) {
    const MediaObjects one = PhotoObjects(100);
    const MediaObjects many = PhotoObjects(5 * kMiB);
    EXPECT_EQ(PieceObjectNames("K", one), std::vector<std::string>{"K"});
    EXPECT_EQ(PieceObjectNames("K", many), (std::vector<std::string>{"K-0", "K-1"}));
    EXPECT_EQ(MetadataObjectName("K", one, false), "K");
    EXPECT_EQ(MetadataObjectName("K", many, false), "K-0");
    EXPECT_EQ(MetadataObjectName("K", many, true), "K.map");
}

TEST(MediaPieces, VideoTable) {
    struct Case {
        std::vector<int64_t> lengths;
        int64_t fileSize;
        bool valid;
        bool single;
    };
    // A matching sum is not enough: {1000, 0} and {-5, 1005} both add up to 1000 and are still
    // refused, as is an empty list for an empty file.
    const Case cases[] = {
        {{1000000}, 1000000, true, true}, {{600, 400}, 1000, true, false}, {{600, 400}, 1001, false, false},
        {{600, 400}, 999, false, false},  {{}, 0, false, false},           {{1000, 0}, 1000, false, false},
        {{-5, 1005}, 1000, false, false},
    };
    for (const Case& c : cases) {
        const auto objects = VideoObjects(c.lengths, c.fileSize);
        ASSERT_EQ(objects.has_value(), c.valid) << c.fileSize;
        if (!objects) continue;
        EXPECT_EQ(objects->single, c.single);
        // Pieces lie end to end, so each offset is the sum of the lengths before it.
        int64_t offset = 0;
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            EXPECT_EQ(objects->pieces[i], (ObjectPiece{offset, c.lengths[i]}));
            offset += c.lengths[i];
        }
    }
}

// Both ends of the range count as uploadable: one byte and exactly kMaxUploadBytes.
TEST(MediaPieces, UploadableSizes) {
    EXPECT_FALSE(IsUploadableSize(0));
    EXPECT_TRUE(IsUploadableSize(1));
    EXPECT_TRUE(IsUploadableSize(kMaxUploadBytes));
    EXPECT_FALSE(IsUploadableSize(kMaxUploadBytes + 1));
}

}  // namespace

// Stricter than CacheFileName, which returns a name even for the library database key. Here the
// key must be 40 hex digits, alone or after "a/" or "u/", a digest and a slash.
TEST(ObjectKeys, OnlyStoredMediaKeysNameACacheFile) {
    const std::string digest(40, 'd');
    struct Case {
        std::string key;
        std::optional<std::string> cacheName;
    };
    // Several refused keys have the right length and fail on one detail: a slash as the last
    // character, an "x" where the separator belongs, a leading "../", or a final "g", which is no
    // hex digit.
    const Case cases[] = {
        {kMediaKey, kMediaKey},
        {"a/" + digest + "/" + kMediaKey, kMediaKey},
        {"u/" + digest + "/" + kMediaKey, kMediaKey},
        {"u/" + digest + "/../../../../etc/passwd", std::nullopt},
        {"u/" + digest + "/" + kMediaKey.substr(0, 39) + "/", std::nullopt},
        {"x/" + digest + "/" + kMediaKey, std::nullopt},
        {"a/" + digest + "x" + kMediaKey, std::nullopt},
        {"../" + kMediaKey.substr(3), std::nullopt},
        {"/etc/passwd", std::nullopt},
        {kMediaKey + ".thumb", std::nullopt},
        {LibraryDatabaseKey("prefix-7"), std::nullopt},
        {"", std::nullopt},
        {"0123456789abcdef0123456789abcdef0123456g", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MediaCacheFileName(c.key), c.cacheName) << c.key;
        // Both functions must agree on every key, so a key passes the check exactly when it yields
        // a cache name.
        EXPECT_EQ(IsMediaObjectKey(c.key), c.cacheName.has_value()) << c.key;
    }
}
