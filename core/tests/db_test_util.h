// Helpers of the library database tests: a temporary library folder and the sqlite3 command-line tool as
// an outside reader of the files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/db/BlobText.h"
#include "core/db/MediaRecord.h"
#include "tests/support/Commands.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace dbtest {

// Output of `sqlite3 -batch <file> <sql>` (its errors included), without the final line breaks.
inline std::string Sqlite(const std::string& file, const std::string& sql) {
    using test_support::Quote;
    std::string output =
        test_support::RunCommand("sqlite3 -batch " + Quote(file) + " " + Quote(sql) + " 2>&1").output;
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

inline constexpr auto& ReadFile = test_support::ReadFileText;

inline std::vector<unsigned char> FromHex(const std::string& hex) {
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Decodes a blob column's text given as hex (as `select hex(column)` prints it).
inline std::vector<unsigned char> DecodeHexBlobText(const std::string& hex) {
    std::vector<unsigned char> text = FromHex(hex);
    text.push_back(0);
    std::vector<unsigned char> bytes(text.size());
    const int n = DecodeBlobText(text.data(), bytes.data());
    bytes.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return bytes;
}

inline std::vector<unsigned char> RandomBytes(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<unsigned char> bytes(n);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(random());
    return bytes;
}

// A fresh folder under the system's temporary folder, removed at the end of the test.
struct TempFolder : test_support::TempDir {
    TempFolder() : TempDir("db") {}
};

// A photo record with thumbnails of the given sizes.
struct PhotoFixture {
    CMediaRecord record;
    std::vector<unsigned char> small;
    std::vector<unsigned char> large;
    MediaThumbnails thumbnails;

    PhotoFixture(const PhotoFixture&) = delete;
    PhotoFixture& operator=(const PhotoFixture&) = delete;

    PhotoFixture(const std::string& path, unsigned seed, size_t largeSize = 2000, size_t smallSize = 500) {
        record.path = path;
        record.mediaType = 0;
        record.fileType = 1;
        record.fileSize = 123456 + seed;
        record.width = 640;
        record.height = 480;
        record.depth = 24;
        record.createTime = 130000000000000000LL + seed;
        record.modifyTime = 130000000000000001LL + seed;
        record.pictureTime = 129000000000000000LL + seed;
        large = RandomBytes(largeSize, seed);
        small = RandomBytes(smallSize, seed + 1000);
        thumbnails.large = large;
        thumbnails.small = small;
        thumbnails.signature[0] = 0.25 + seed;
        thumbnails.signature[1] = -1.5;
        thumbnails.signature[2] = 1e300;
    }
};

}  // namespace dbtest
