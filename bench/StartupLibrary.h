// A large library as the start-up benchmarks see it: a folder of photo files (eight real JPEG pictures,
// hard-linked under as many names as wanted, so 100,000 files cost eight files of disk) and a library of the
// same files with their JPEG thumbnails, written through the library's own tables as an import writes them.
// Every picture is mostly the marker colour, so a screen grab can tell where their thumbnails are shown.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/db/MediaDb.h"
#include "core/db/MediaEntries.h"
#include "core/db/MediaTable.h"

namespace bench_startup {

namespace fs = std::filesystem;

inline constexpr int kPictureKinds = 8;
inline constexpr int kPhotoWidth = 1600;
inline constexpr int kPhotoHeight = 1200;

inline std::vector<BYTE> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "bench: failed: %s\n", command.c_str());
        std::abort();
    }
}

// The eight pictures and their two thumbnails (ImageMagick makes them): the marker colour with a band of
// another colour on top, and grain so the JPEG sizes are those of photos.
struct PictureSet {
    explicit PictureSet(const fs::path& folder) {
        fs::create_directories(folder);
        static const char* const bands[kPictureKinds] = {"#30A050", "#2050C0", "#E0C020", "#208080",
                                                         "#C04010", "#606060", "#80C0F0", "#104020"};
        for (int k = 0; k < kPictureKinds; ++k) {
            const fs::path photo = folder / ("picture" + std::to_string(k) + ".jpg");
            const fs::path large = folder / ("large" + std::to_string(k) + ".jpg");
            const fs::path small = folder / ("small" + std::to_string(k) + ".jpg");
            if (!fs::exists(small)) {
                Run("convert -size " + std::to_string(kPhotoWidth) + "x" + std::to_string(kPhotoHeight) +
                    " xc:'#FF00FF' -fill '" + bands[k] + "' -draw 'rectangle 0,0 " +
                    std::to_string(kPhotoWidth - 1) + "," + std::to_string(kPhotoHeight / 5) +
                    "' -attenuate 0.4 +noise Gaussian -quality 90 " + photo.string());
                Run("convert " + photo.string() + " -resize 320x320 -quality 85 " + large.string());
                Run("convert " + photo.string() + " -resize 160x160 -quality 85 " + small.string());
            }
            photos.push_back(photo);
            this->large.push_back(ReadBytes(large));
            this->small.push_back(ReadBytes(small));
        }
    }
    std::vector<fs::path> photos;
    std::vector<std::vector<BYTE>> large, small;
};

inline fs::path PhotoPath(const fs::path& folder, int i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%06d.jpg", i);
    return folder / name;
}

// count photo files in folder, hard links of the set's pictures.
inline void MakePhotoFolder(const fs::path& folder, const PictureSet& set, int count) {
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        const fs::path path = PhotoPath(folder, i);
        if (!fs::exists(path)) fs::create_hard_link(set.photos[size_t(i % kPictureKinds)], path);
    }
}

// The library at libraryFolder names the folder's count photos, one an hour from 2009 on, each with its
// picture's thumbnails.
inline void MakeLibrary(const fs::path& libraryFolder, const fs::path& photoFolder, const PictureSet& set,
                        int count) {
    fs::create_directories(libraryFolder);
    MediaDb db;
    if (!db.Open(libraryFolder.c_str())) std::abort();
    auto* media = static_cast<CMediaTable*>(db.GetTable("Tbl_Media", FALSE));
    db.BeginTransaction(nullptr, FALSE);
    for (int i = 0; i < count; ++i) {
        const size_t kind = size_t(i % kPictureKinds);
        CMediaRecord record(PhotoPath(photoFolder, i).string());
        record.mediaType = 0;
        record.fileType = 1;
        record.fileSize = static_cast<std::int64_t>(fs::file_size(set.photos[kind]));
        record.width = kPhotoWidth;
        record.height = kPhotoHeight;
        record.depth = 24;
        record.pictureTime = 128'752'704'000'000'000LL + static_cast<std::int64_t>(i) * 36'000'000'000LL;
        record.createTime = record.pictureTime;
        record.modifyTime = record.pictureTime;
        MediaThumbnails thumbnails;
        thumbnails.large = set.large[kind];
        thumbnails.small = set.small[kind];
        thumbnails.signature[0] = i * 0.5;
        if (media->InsertMedia(&record, thumbnails) <= 0) std::abort();
    }
    db.EndTransaction(nullptr, FALSE, FALSE);
}

}  // namespace bench_startup
