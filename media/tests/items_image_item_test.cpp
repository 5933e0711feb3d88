// The image item on real files: thumbnails of ImageMagick pictures checked with djpeg, the header-only and
// size-limit cases, EXIF picture time and GPS from exiftool fixtures, hostile files, the import pool task
// and its progress callback, and saving over the user's photo.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "media/files/MediaFileType.h"
#include "media/items/ImageItem.h"
#include "media/items/ImageItemExif.h"
#include "media/items/ImportProgressHook.h"
#include "media/items/MediaRecordInfo.h"
#include "media/tests/items_test_util.h"
#include "platform/base/FileTime.h"

namespace {

// Exercises CImageItem on files made in a temporary directory. An item gets its type from the
// extension, LoadThumbnail fills in size, times, position and encoded thumbnails, and djpeg
// decodes those thumbnails independently to check them. PrepareThumbnails does the same work as a
// pool task and also computes the signature; its outcome depends on the global
// ImportProgressCallback, which takes ownership of the item when set. Tests that install a
// callback share g_reports, so they rely on ScopedCallback to clear and restore that state.
std::unique_ptr<CImageItem> ItemFor(const std::string& path) {
    auto item = std::make_unique<CImageItem>(path.c_str());
    item->fileType = MediaTypeFromExtension(path.c_str());
    return item;
}

// The size comes from decoding the JPEG bytes, not from fields of the item, so a wrong
// thumbnailSize or a broken stream shows up as well.
DecodedSize LargeSize(const ItemsTempDir& dir, const CMediaObject& item) {
    return DjpegSize(dir.Path(), item.thumbnail.get(), size_t(item.thumbnailSize));
}

DecodedSize SmallSize(const ItemsTempDir& dir, const CMediaObject& item) {
    return DjpegSize(dir.Path(), item.smallThumbnail.get(), size_t(item.smallThumbnailSize));
}

}  // namespace

TEST(ImageItem, JpegThumbnailsDecodeToTheFittedSizes) {
    ItemsTempDir dir;
    struct Case {
        int width, height;
        DecodedSize large, small;  // small {0, 0}: none made
    };
    // Pictures shrink to fit 320 and 128 boxes but are never enlarged. 300x1000 scales by 0.32 to
    // 96x320 and by 0.128 to 38x128, with 38.4 becoming 38. 128x128 already fits the small box, so
    // no small thumbnail is made.
    const Case cases[] = {
        {800, 600, {320, 240}, {128, 96}}, {4000, 3000, {320, 240}, {128, 96}},
        {300, 1000, {96, 320}, {38, 128}}, {320, 240, {320, 240}, {128, 96}},
        {120, 90, {120, 90}, {0, 0}},      {128, 128, {128, 128}, {0, 0}},
    };
    for (const Case& c : cases) {
        const std::string path =
            dir.File("p" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".jpg");
        ASSERT_TRUE(MakePicture(path, c.width, c.height));
        auto item = ItemFor(path);
        // The first two arguments are the box, the third asks for encoded thumbnails, and the
        // zeros switch off the minimum width and height.
        ASSERT_EQ(item->LoadThumbnail(320, 320, TRUE, FALSE, 0, 0, 10), 1) << path;
        EXPECT_EQ(item->width, c.width);
        EXPECT_EQ(item->height, c.height);
        EXPECT_EQ(item->depth, 24);
        EXPECT_EQ(item->mediaType, 0);
        ASSERT_TRUE(item->decodedPicture);
        EXPECT_EQ(LargeSize(dir, *item), c.large) << path;
        if (c.small.width == 0) {
            EXPECT_FALSE(item->smallThumbnail) << path;
            EXPECT_EQ(item->smallThumbnailSize, 0);
        } else {
            EXPECT_EQ(SmallSize(dir, *item), c.small) << path;
        }
        // Freeing drops the decoded picture along with the encoded data and resets the size, so
        // pointer and size stay in step.
        item->FreeThumbnails();
        EXPECT_FALSE(item->thumbnail);
        EXPECT_FALSE(item->decodedPicture);
        EXPECT_EQ(item->thumbnailSize, 0);
    }
}

TEST(ImageItem, HeaderOnlyAndSizeLimits) {
    ItemsTempDir dir;
    const std::string normal = dir.File("normal.jpg");
    ASSERT_TRUE(MakePicture(normal, 640, 480));
    auto header = ItemFor(normal);
    // An empty box asks for the header only: the call succeeds and fills in size and depth without
    // decoding pixels.
    EXPECT_EQ(header->LoadThumbnail(0, 0, TRUE, FALSE, 70, 70, 10), 1);
    EXPECT_EQ(header->width, 640);
    EXPECT_EQ(header->height, 480);
    EXPECT_EQ(header->depth, 24);
    EXPECT_FALSE(header->decodedPicture);
    EXPECT_FALSE(header->thumbnail);

    // Below the minimum size: the size is recorded but nothing is decoded.
    const std::string small = dir.File("small.jpg");
    ASSERT_TRUE(MakePicture(small, 100, 50));
    auto tooSmall = ItemFor(small);
    // One short side is enough to refuse: 100 passes the minimum of 70, 50 does not. A result of 0
    // therefore doesn't mean that the record is unchanged.
    EXPECT_EQ(tooSmall->LoadThumbnail(320, 320, TRUE, FALSE, 70, 70, 10), 0);
    EXPECT_EQ(tooSmall->width, 100);
    EXPECT_EQ(tooSmall->height, 50);
    EXPECT_FALSE(tooSmall->decodedPicture);
    EXPECT_FALSE(tooSmall->thumbnail);

    // Sides of 15000 and more (JPEG) or 5000 and more (BMP) are not read at all.
    struct Limit {
        const char* name;
        int width, height;
    };
    // The limit depends on the format, as 6000 would pass for a JPEG. Unlike the picture that is
    // too small, these leave width and height at 0.
    for (const Limit& limit : {Limit{"wide.jpg", 16000, 100}, Limit{"wide.bmp", 6000, 100}}) {
        const std::string path = dir.File(limit.name);
        ASSERT_TRUE(MakePicture(path, limit.width, limit.height));
        auto item = ItemFor(path);
        EXPECT_EQ(item->LoadThumbnail(320, 320, TRUE, FALSE, 0, 0, 10), 0) << limit.name;
        EXPECT_EQ(item->width, 0) << limit.name;
        EXPECT_EQ(item->height, 0);
        EXPECT_FALSE(item->thumbnail);
    }
}

TEST(ImageItem, BmpGoesThroughItsReader) {
    ItemsTempDir dir;
    const std::string path = dir.File("picture.bmp");
    ASSERT_TRUE(MakePicture(path, 640, 480));
    auto item = ItemFor(path);
    ASSERT_EQ(item->fileType, kMediaTypeBmp);
    ASSERT_EQ(item->LoadThumbnail(320, 320, TRUE, FALSE, 70, 70, 10), 1);
    EXPECT_EQ(item->width, 640);
    EXPECT_EQ(LargeSize(dir, *item), (DecodedSize{320, 240}));
    EXPECT_EQ(SmallSize(dir, *item), (DecodedSize{128, 96}));
}

TEST(ImageItem, UnreadableFilesFailWithoutChangingTheRecord) {
    ItemsTempDir dir;
    auto missing = ItemFor(dir.File("missing.jpg"));
    EXPECT_EQ(missing->LoadThumbnail(320, 320, TRUE, FALSE, 70, 70, 10), 0);
    EXPECT_EQ(missing->fileSize, 0) << "a file that cannot be opened changes nothing";
    EXPECT_EQ(missing->title, "");
    EXPECT_EQ(missing->pictureTime, 0);

    // Every reader path with files that are not what their names say: empty, noise, and real pictures cut
    // short after their headers.
    std::vector<std::string> paths;
    // Any 16-bit field read from this noise is 0x5A5A, or 23130, so a reader that trusted it as a
    // size would ask for a huge picture.
    const std::string noise(5000, '\x5A');
    for (const char* extension : {"jpg", "bmp", "tga", "pcx", "png", "gif", "tif", "psd", "dng", "pgm"}) {
        const std::string empty = dir.File(std::string("empty.") + extension);
        WriteBytes(empty, "", 0);
        const std::string garbage = dir.File(std::string("noise.") + extension);
        WriteBytes(garbage, noise.data(), noise.size());
        paths.insert(paths.end(), {empty, garbage});
        const std::string real = dir.File(std::string("real.") + extension);
        // A format that MakePicture cannot write just goes without its cut variant; the empty and
        // noise files are still tested.
        if (std::string(extension) != "dng" && MakePicture(real, 96, 72)) {
            auto bytes = FileBytes(real);
            const std::string cut = dir.File(std::string("cut.") + extension);
            WriteBytes(cut, bytes.data(), bytes.size() / 2);
            paths.push_back(cut);
        }
    }
    for (const std::string& path : paths) {
        auto item = ItemFor(path);
        const int result = item->LoadThumbnail(320, 320, TRUE, FALSE, 70, 70, 10);
        // Either result is accepted, since a reader may recover part of a cut file. What must hold
        // is that failure leaves neither a thumbnail nor a decoded picture behind.
        if (result == 0) {
            EXPECT_FALSE(item->thumbnail) << path;
            EXPECT_FALSE(item->decodedPicture) << path;
        } else {
            EXPECT_TRUE(item->thumbnail) << path << ": success always comes with a thumbnail";
        }
        // LoadImage stands left of the &&, so it runs for each path and must survive the damage,
        // but only an empty file is required to give no picture.
        EXPECT_FALSE(item->LoadImage(320, 320, 32, nullptr) && path.find("empty.") != std::string::npos)
            << path;
    }
}

TEST(ImageItem, TransparentPicturesAreFlattenedOverLightGrey) {
    ItemsTempDir dir;
    const std::string path = dir.File("clear.png");
    // TrueColorAlpha makes the PNG keep its alpha channel. Each pixel is fully transparent, so the
    // thumbnail shows nothing but the background colour.
    ASSERT_TRUE(Magick("convert", "-size 400x200 xc:none -type TrueColorAlpha '" + path + "'"));
    auto item = ItemFor(path);
    ASSERT_EQ(item->fileType, kMediaTypePng);
    ASSERT_EQ(item->LoadThumbnail(320, 320, TRUE, FALSE, 70, 70, 10), 1);
    EXPECT_EQ(item->width, 400);
    EXPECT_EQ(LargeSize(dir, *item), (DecodedSize{320, 160}));
    // The thumbnail's centre pixel as djpeg decodes it: about 0xE6 in every channel.
    WriteBytes(dir.File("clear-thumb.jpg"), item->thumbnail.get(), size_t(item->thumbnailSize));
    ASSERT_TRUE(RunQuiet("djpeg -pnm -outfile '" + dir.File("clear-thumb.ppm") + "' '" +
                         dir.File("clear-thumb.jpg") + "'"));
    // The fx values run from 0 to 1, hence the factor 255. Pixel 160,80 is the centre of the
    // 320x160 thumbnail, and the tolerance of 3 below allows for JPEG loss.
    const std::string pixel = test_support::MagickOutput(
        "convert", "'" + dir.File("clear-thumb.ppm") +
                       "' -format '%[fx:int(255*p{160,80}.r)] %[fx:int(255*p{160,80}.g)] "
                       "%[fx:int(255*p{160,80}.b)]' info:");
    int r = 0, g = 0, b = 0;
    ASSERT_EQ(std::sscanf(pixel.c_str(), "%d %d %d", &r, &g, &b), 3) << pixel;
    EXPECT_NEAR(r, 0xE6, 3);
    EXPECT_NEAR(g, 0xE6, 3);
    EXPECT_NEAR(b, 0xE6, 3);
}

TEST(ImageItem, ExifGivesPictureTimeAndPosition) {
    ItemsTempDir dir;
    const std::string path = dir.File("gps.jpg");
    ASSERT_TRUE(MakePicture(path, 400, 300));
    // Without -overwrite_original exiftool would leave a backup copy beside the picture.
    ASSERT_TRUE(
        RunQuiet("exiftool -overwrite_original -DateTimeOriginal='2008:07:04 12:00:00' "
                 "-GPSLatitude='37 25 19.07' -GPSLatitudeRef=N -GPSLongitude='122 5 6' "
                 "-GPSLongitudeRef=W '" +
                 path + "'"));
    auto item = ItemFor(path);
    ASSERT_EQ(item->LoadThumbnail(320, 320, TRUE, FALSE, 70, 70, 10), 1);
    EXPECT_EQ(item->pictureTime, Ticks(2008, 7, 4, 12, 0, 0));
    // Degrees, minutes and seconds become decimal degrees: 37 + 25 / 60 + 19.07 / 3600 =
    // 37.421964. The W reference makes the longitude negative.
    EXPECT_NEAR(item->latitude, 37.421964, 1e-9);
    EXPECT_NEAR(item->longitude, -122.085, 1e-9);
    EXPECT_FALSE(item->exif->HasExif()) << "the EXIF data serves only the reading";

    // A time later than the file's own is not believed; no GPS leaves the coordinates unset.
    const std::string future = dir.File("future.jpg");
    ASSERT_TRUE(MakePicture(future, 400, 300));
    ASSERT_TRUE(
        RunQuiet("exiftool -overwrite_original -DateTimeOriginal='2098:01:01 00:00:00' '" + future + "'"));
    auto later = ItemFor(future);
    ASSERT_EQ(later->LoadThumbnail(320, 320, FALSE, FALSE, 70, 70, 10), 1);
    EXPECT_NE(later->pictureTime, Ticks(2098, 1, 1, 0, 0, 0));
    // A rejected EXIF time falls back to the earlier of the two file times.
    EXPECT_EQ(later->pictureTime, std::min(later->createTime, later->modifyTime));
    // 360 lies outside the range of real coordinates and so marks a position as unset; 0 would be
    // a valid place.
    EXPECT_EQ(later->latitude, 360.0);
    EXPECT_EQ(later->longitude, 360.0);
    EXPECT_FALSE(later->thumbnail) << "no encoding asked";
}

namespace {

// Reports in order of arrival. The pointers are for identity only: after an outcome the object is
// already deleted and must not be dereferenced.
std::vector<std::pair<CMediaObject*, int>> g_reports;

// Runs twice for an object, at the start and with the outcome. Deleting at the start would pull
// the object away from the PrepareThumbnails call still working on it.
void RecordingCallback(CMediaObject* object, int code) {
    g_reports.push_back({object, code});
    // The callback takes the object over with the outcome.
    if (code != kImportProgressStarted) delete object;
}

// Installs the global callback for one scope. The destructor sets it back to null, so later tests
// keep ownership of their items; clearing g_reports first keeps out entries from an earlier test.
class ScopedCallback {
  public:
    explicit ScopedCallback(ImportProgressCallbackFn callback) {
        g_reports.clear();
        ImportProgressCallback = callback;
    }
    ~ScopedCallback() { ImportProgressCallback = nullptr; }
};

}  // namespace

TEST(ImageItem, PoolTaskReportsToTheImportCallback) {
    ItemsTempDir dir;
    const std::string good = dir.File("good.jpg");
    ASSERT_TRUE(MakePicture(good, 640, 480));
    ScopedCallback scoped(RecordingCallback);

    // Ownership is released because the callback deletes the object; a unique_ptr still holding it
    // would delete it a second time.
    auto* item = ItemFor(good).release();
    item->PrepareThumbnails();  // hands the object to the callback
    ASSERT_EQ(g_reports.size(), 2u);
    EXPECT_EQ(g_reports[0], (std::pair<CMediaObject*, int>{item, kImportProgressStarted}));
    EXPECT_EQ(g_reports[1], (std::pair<CMediaObject*, int>{item, kImportProgressDone}));

    g_reports.clear();
    auto* broken = ItemFor(dir.File("absent.jpg")).release();
    broken->PrepareThumbnails();
    ASSERT_EQ(g_reports.size(), 2u);
    // Failure is an outcome too, so the callback has deleted this object as well and the test has
    // nothing to free.
    EXPECT_EQ(g_reports[1].second, kImportProgressFailed);
}

TEST(ImageItem, PoolTaskWithoutCallbackKeepsThumbnailsAndSignature) {
    ItemsTempDir dir;
    const std::string path = dir.File("plain.jpg");
    ASSERT_TRUE(MakePicture(path, 640, 480));
    auto item = ItemFor(path);
    // No callback is set, so the item stays with its unique_ptr. The large decoded picture is
    // dropped once the thumbnails and signature exist.
    item->PrepareThumbnails();
    EXPECT_FALSE(item->decodedPicture);
    EXPECT_EQ(LargeSize(dir, *item), (DecodedSize{320, 240}));
    EXPECT_GT(item->signature[0], 0.0);
    const MediaThumbnails stored = item->Thumbnails();
    EXPECT_EQ(stored.large.size(), size_t(item->thumbnailSize));
    EXPECT_EQ(stored.small.size(), size_t(item->smallThumbnailSize));
    EXPECT_EQ(stored.signature[0], item->signature[0]);

    // With the picture already decoded (a caller that keeps the object), only the signature is added and
    // the callback is not told.
    ScopedCallback scoped(RecordingCallback);
    auto decoded = ItemFor(path);
    // This leaves decodedPicture set, which sends PrepareThumbnails down its other path. Silence
    // from the callback matters here: a report would delete an object that the unique_ptr still
    // owns.
    ASSERT_EQ(decoded->LoadThumbnail(320, 320, TRUE, FALSE, 70, 70, 10), 1);
    decoded->PrepareThumbnails();
    EXPECT_TRUE(g_reports.empty());
    EXPECT_FALSE(decoded->decodedPicture);
    // Both routes start from the same picture and must give the same signature.
    EXPECT_EQ(decoded->signature[0], item->signature[0]);
}

TEST(ImageItem, LoadImageFitsTheBox) {
    ItemsTempDir dir;
    const std::string jpeg = dir.File("view.jpg");
    ASSERT_TRUE(MakePicture(jpeg, 1600, 1200));
    CImageItem item(jpeg.c_str());
    // JPEG: the reduced decode size covering the box, not scaled further.
    auto block = item.LoadImage(400, 300, 32, nullptr);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->width, 400);
    EXPECT_EQ(block->height, 300);
    auto bigger = item.LoadImage(500, 500, 32, nullptr);
    ASSERT_TRUE(bigger);
    EXPECT_EQ(bigger->width, 800);
    EXPECT_EQ(bigger->height, 600);

    const std::string bmp = dir.File("view.bmp");
    ASSERT_TRUE(MakePicture(bmp, 640, 480));
    CImageItem bitmap(bmp.c_str());
    // A BMP has no reduced decode, so it is scaled to the box itself: 640x480 halves to 320x240.
    auto fitted = bitmap.LoadImage(320, 320, 32, nullptr);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->width, 320);
    EXPECT_EQ(fitted->height, 240);
    auto same = bitmap.LoadImage(640, 480, 24, nullptr);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->bitsPerPixel, 24);

    // Neither file is created. The first has no picture extension and the second only lacks its
    // file; both give null, not an empty block.
    CImageItem unknown(dir.File("notes.txt").c_str());
    EXPECT_FALSE(unknown.LoadImage(100, 100, 32, nullptr));
    CImageItem missing(dir.File("gone.jpg").c_str());
    EXPECT_FALSE(missing.LoadImage(100, 100, 32, nullptr));
}

TEST(ImageItem, PoolThreadsPrepareTheirOwnObjectsAtOnce) {
    ItemsTempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i) {
        paths.push_back(dir.File("pool" + std::to_string(i) + ".jpg"));
        ASSERT_TRUE(MakePicture(paths.back(), 400 + 40 * i, 300));
    }
    // A reference made on one thread before the pool starts. Picture 2 is 480x300, and each
    // picture has its own width.
    auto alone = ItemFor(paths[2]);
    alone->PrepareThumbnails();

    std::vector<std::unique_ptr<CImageItem>> items;
    for (const std::string& path : paths)
        items.push_back(ItemFor(path));
    std::vector<std::thread> pool;
    // The lambda holds a reference to the vector's element, so items must not grow or shrink until
    // the threads are joined. With no callback set, the vector keeps ownership throughout.
    for (auto& item : items)
        pool.emplace_back([&item] { item->PrepareThumbnails(); });
    for (auto& thread : pool)
        thread.join();
    for (const auto& item : items) {
        EXPECT_TRUE(item->thumbnail) << item->path;
        EXPECT_GT(item->signature[0], 0.0);
    }
    // Compared byte for byte: working state shared between threads could alter the signature even
    // when each thumbnail looked right.
    EXPECT_EQ(std::memcmp(items[2]->signature, alone->signature, sizeof alone->signature), 0);
}

TEST(ImageItem, DamagedExifDoesNotStopThePicture) {
    ItemsTempDir dir;
    const std::string path = dir.File("damaged-exif.jpg");
    ASSERT_TRUE(MakePicture(path, 400, 300));
    auto bytes = FileBytes(path);
    // An APP1 segment right after the start-of-image: the EXIF header, then a TIFF header whose offsets
    // point far outside the segment, then noise.
    std::vector<unsigned char> app1 = {0xFF, 0xE1, 0x00, 0x00, 'E', 'x',  'i',  'f',  0,
                                       0,    'I',  'I',  42,   0,   0xF0, 0xFF, 0xFF, 0x7F};
    for (int i = 0; i < 200; ++i)
        app1.push_back((unsigned char)(i * 37 + 11));
    // A JPEG segment length is big-endian and counts its own two bytes but not the marker. The
    // segment has 18 + 200 = 218 bytes, so the length is 216, stored as 0x00 0xD8.
    app1[2] = (unsigned char)((app1.size() - 2) >> 8);
    app1[3] = (unsigned char)((app1.size() - 2) & 0xFF);
    // Offset 2 is just past the start-of-image marker. The length is correct, so a decoder can
    // skip the segment and find the original data after it.
    bytes.insert(bytes.begin() + 2, app1.begin(), app1.end());
    WriteBytes(path, bytes.data(), bytes.size());

    auto item = ItemFor(path);
    ASSERT_EQ(item->LoadThumbnail(320, 320, TRUE, TRUE, 70, 70, 10), 1);
    EXPECT_EQ(LargeSize(dir, *item), (DecodedSize{320, 240}));
    // No position can be read from the damaged data, so the coordinate keeps its unset value.
    EXPECT_EQ(item->longitude, 360.0);
    auto picture = item->LoadImage(200, 150, 32, nullptr);
    ASSERT_TRUE(picture);
    // Saving goes through the item that met the damaged EXIF data, and the new file must still
    // decode, at the 200x150 of the loaded picture.
    EXPECT_EQ(item->SaveAsJpeg(picture.get(), dir.File("resaved.jpg").c_str(), 90), 1);
    const auto saved = FileBytes(dir.File("resaved.jpg"));
    EXPECT_EQ(DjpegSize(dir.Path(), saved.data(), saved.size()), (DecodedSize{200, 150}));
}
