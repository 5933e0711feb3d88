// A generated media library for the benchmarks: photos with made-up paths, times and places and random
// thumbnail bytes, inserted as a folder import does.
#pragma once

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/db/MediaDb.h"
#include "core/db/MediaEntries.h"
#include "core/db/MediaTable.h"

namespace bench_library {

// Compressed picture data is close to random bytes, which is what the blob text encoder sees.
inline std::vector<BYTE> RandomBytes(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<BYTE> bytes(n);
    for (auto& b : bytes)
        b = static_cast<BYTE>(random());
    return bytes;
}

inline CMediaRecord MakePhoto(int i) {
    CMediaRecord record("/home/user/Pictures/" + std::to_string(2000 + i / 500) + "/folder" +
                        std::to_string(i / 250) + "/IMG_" + std::to_string(i) + ".JPG");
    record.mediaType = 0;
    record.fileType = 1;
    record.fileSize = 3'000'000 + i;
    record.width = 4000;
    record.height = 3000;
    record.depth = 24;
    // One photo an hour, from 2009 on.
    record.pictureTime = 128'752'704'000'000'000LL + static_cast<std::int64_t>(i) * 36'000'000'000LL;
    record.createTime = record.pictureTime;
    record.modifyTime = record.pictureTime;
    if (i % 10 == 0) {
        record.latitude = 40.0 + (i % 70) * 0.01;
        record.longitude = -74.0 + (i % 70) * 0.01;
    }
    return record;
}

// A few different thumbnails, as their content does not matter to the cost.
struct ThumbnailSet {
    ThumbnailSet(size_t largeSize, size_t smallSize) {
        for (unsigned k = 0; k < 8; ++k) {
            large.push_back(RandomBytes(largeSize, k));
            small.push_back(RandomBytes(smallSize, 100 + k));
        }
    }
    std::vector<std::vector<BYTE>> large, small;
};

// Photos first .. first + count - 1, inside the caller's transaction.
inline void InsertPhotos(MediaDb& db, int first, int count, const ThumbnailSet& set) {
    auto* media = static_cast<CMediaTable*>(db.GetTable("Tbl_Media", FALSE));
    for (int i = first; i < first + count; ++i) {
        CMediaRecord record = MakePhoto(i);
        MediaThumbnails thumbnails;
        thumbnails.large = set.large[i % 8];
        thumbnails.small = set.small[i % 8];
        thumbnails.signature[0] = i * 0.5;
        if (media->InsertMedia(&record, thumbnails) <= 0) std::abort();
    }
}

inline void InsertLibrary(MediaDb& db, int count, size_t largeSize, size_t smallSize) {
    const ThumbnailSet set(largeSize, smallSize);
    db.BeginTransaction(nullptr, FALSE);
    InsertPhotos(db, 0, count, set);
    db.EndTransaction(nullptr, FALSE, FALSE);
}

}  // namespace bench_library
