// Importing single files into a real library: the rows the sqlite3 tool reads back, the stored thumbnails as
// djpeg decodes them, the picture time and place taken from EXIF, and the thumbnails decoded again for the
// grid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/db/MediaDb.h"
#include "core/db/MediaEntries.h"
#include "core/db/ThumbTable.h"
#include "media/items/MediaObject.h"
#include "media/items/MediaObjectMaker.h"
#include "media/tests/items_test_util.h"
#include "platform/base/FileTime.h"

namespace {

// Imports picture files into a new library in a temporary folder and checks the outcome from two
// sides: the returned object, and what separate programs read from disk (sqlite3 for the mmdb and
// thumbdb files, djpeg for the stored JPEG bytes). SetUp makes the folders, opens the database
// there and sets the size limits before a test imports anything; TearDown closes it. The tests
// write their files below the pictures folder, call ImportMediaFile, and use the returned mediaId
// to look up thumbnails and rows.
class LibraryImport : public ::testing::Test {
  protected:
    void SetUp() override {
        library = dir.File("library");
        pictures = dir.File("pictures");
        // Both folders must exist before Open and the fixtures use them. A fatal failure here
        // makes gtest skip the test body.
        ASSERT_TRUE(RunQuiet("mkdir -p '" + library + "' '" + pictures + "'"));
        ASSERT_EQ(db.Open(library.c_str()), TRUE);
        // The fixtures lean on these limits: icon.jpg at 100x80 passes, tiny.jpg at 50x50 does
        // not.
        db.m_minPictureWidth = 70;
        db.m_minPictureHeight = 70;
        db.m_minVideoWidth = 20;
        db.m_minVideoHeight = 20;
    }
    void TearDown() override { db.Close(); }

    // The query stands inside double quotes in the shell, so it may hold single quotes but no
    // double quotes, dollar signs or backticks. sqlite3 puts | between columns and ends each row
    // with a newline, which the expected texts include.
    std::string Sql(const std::string& query) {
        return CommandOutput("sqlite3 '" + library + "/mmdb' \"" + query + "\"");
    }
    // Gives 0x0 when the table is missing, when no blob is loaded and when djpeg refuses the
    // bytes. An expected {0, 0} therefore stands for "no such thumbnail".
    DecodedSize StoredSize(std::int64_t mediaId, bool small) {
        auto* thumbs = dynamic_cast<CThumbTable*>(db.GetTable("thumbdb.Tbl_Thumb", FALSE));
        std::vector<BYTE> bytes;
        if (!thumbs || !thumbs->LoadThumbnailBlob(mediaId, bytes, small ? TRUE : FALSE)) return {};
        return DjpegSize(dir.Path(), bytes.data(), bytes.size());
    }

    // Declared before db, so it is destroyed after it and the folder object outlives the database.
    ItemsTempDir dir;
    std::string library, pictures;
    MediaDb db;
};

}  // namespace

TEST_F(LibraryImport, PicturesBecomeRowsWithThumbnailsTimeAndPlace) {
    struct Fixture {
        const char* name;
        int width, height;
        DecodedSize large, small;
    };
    // The large thumbnail fits a 320 box and the small one a 128 box, keeping the ratio: 300x1000
    // becomes 96x320 and 38x128 (38.4 rounded down). A picture is not enlarged, so 100x80 stays as
    // it is and has no small thumbnail.
    const Fixture fixtures[] = {
        {"beach.jpg", 800, 600, {320, 240}, {128, 96}}, {"tower.jpg", 300, 1000, {96, 320}, {38, 128}},
        {"icon.jpg", 100, 80, {100, 80}, {0, 0}},       {"scan.bmp", 640, 480, {320, 240}, {128, 96}},
        {"logo.png", 400, 400, {320, 320}, {128, 128}},
    };
    for (const Fixture& f : fixtures)
        ASSERT_TRUE(MakePicture(pictures + "/" + f.name, f.width, f.height)) << f.name;
    // Must run after the pictures are made and before the import. Just beach.jpg gets a time and a
    // place, so the queries on place_id below return a single row.
    ASSERT_TRUE(
        RunQuiet("exiftool -overwrite_original -DateTimeOriginal='2008:07:04 12:00:00' "
                 "-GPSLatitude='37 25 19.07' -GPSLatitudeRef=N -GPSLongitude='122 5 6' "
                 "-GPSLongitudeRef=W '" +
                 pictures + "/beach.jpg'"));

    for (const Fixture& f : fixtures) {
        const std::string path = pictures + "/" + f.name;
        auto object = db.ImportMediaFile(path.c_str(), MediaObjectMaker::WithoutVideo());
        ASSERT_TRUE(object) << f.name;
        ASSERT_GT(object->mediaId, 0);
        EXPECT_EQ(object->width, f.width);
        EXPECT_EQ(StoredSize(object->mediaId, false), f.large) << f.name;
        EXPECT_EQ(StoredSize(object->mediaId, true), f.small) << f.name;
        EXPECT_FALSE(object->decodedPicture);
        EXPECT_GT(object->signature[0], 0.0) << f.name;
    }
    EXPECT_EQ(Sql("select count(*) from Tbl_Media;"), "5\n");
    EXPECT_EQ(Sql("select picturetime from Tbl_Media where place_id > 0;"),
              std::to_string(Ticks(2008, 7, 4, 12, 0, 0)) + "\n");
    // Degrees, minutes and seconds become decimal degrees: 122 + 5/60 + 6/3600 = 122.085, negative
    // for west, and 37 + 25/60 + 19.07/3600 = 37.421964.
    EXPECT_EQ(Sql("select round(p.longitude, 6), round(p.latitude, 6) from Tbl_Media m, Tbl_Place p "
                  "where m.place_id = p.id;"),
              "-122.085|37.421964\n");
    // The comparison yields 1 or 0, so the sum counts rows whose Avgl is not empty. icon.jpg has a
    // row too, though it lacks a small thumbnail.
    EXPECT_EQ(CommandOutput("sqlite3 '" + library +
                            "/thumbdb' 'select count(*), sum(length(Avgl) > 0) from "
                            "Tbl_Thumb;'"),
              "5|5\n");
}

TEST_F(LibraryImport, UnsupportedAndUnusableFilesAddNothing) {
    ASSERT_TRUE(MakePicture(pictures + "/tiny.jpg", 50, 50));  // below the minimum size
    WriteBytes(pictures + "/notes.txt", "text", 4);
    WriteBytes(pictures + "/broken.jpg", "not a picture at all", 20);
    // The literal is split because the f of "ftyp" would otherwise be read as another hex digit of
    // \x18. It holds zero bytes, so the length is given explicitly.
    WriteBytes(pictures + "/clip.mp4",
               "\0\0\0\x18"
               "ftypmp42",
               12);
    WriteBytes(pictures + "/noextension", "x", 1);
    WriteBytes(pictures + "/dot.", "x", 1);
    // gone.jpg is never written and covers a missing file.
    for (const char* name :
         {"tiny.jpg", "notes.txt", "broken.jpg", "clip.mp4", "noextension", "dot.", "gone.jpg"})
        EXPECT_FALSE(db.ImportMediaFile((pictures + "/" + name).c_str(), MediaObjectMaker::WithoutVideo()))
            << name;
    EXPECT_FALSE(db.ImportMediaFile(nullptr, MediaObjectMaker::WithoutVideo()));
    EXPECT_EQ(Sql("select count(*) from Tbl_Media;"), "0\n");
}

TEST_F(LibraryImport, StoredThumbnailsDecodeForTheGrid) {
    ASSERT_TRUE(MakePicture(pictures + "/wide.jpg", 800, 600));
    ASSERT_TRUE(MakePicture(pictures + "/icon.jpg", 100, 80));
    auto wide = db.ImportMediaFile((pictures + "/wide.jpg").c_str(), MediaObjectMaker::WithoutVideo());
    auto icon = db.ImportMediaFile((pictures + "/icon.jpg").c_str(), MediaObjectMaker::WithoutVideo());
    ASSERT_TRUE(wide && icon);

    struct Case {
        std::int64_t id;
        int width, height;
        int expectedWidth, expectedHeight;
    };
    // 128x96 scaled by 0.75 gives 96x72; 100x80 scaled by 0.96 gives 96x76.8, rounded to 77.
    const Case cases[] = {
        {wide->mediaId, 96, 96, 96, 72},      // small thumbnail, fitted
        {wide->mediaId, 320, 320, 320, 240},  // large thumbnail
        {wide->mediaId, 0, 0, 128, 96},       // own size of the small one
        {icon->mediaId, 96, 96, 96, 77},      // no small thumbnail: the large one
    };
    for (const Case& c : cases) {
        CMedia entry(c.id, 0, 0);
        auto block = db.LoadThumbnail(&entry, c.width, c.height, 0);
        ASSERT_TRUE(block) << c.id << " " << c.width;
        EXPECT_EQ(block->bitsPerPixel, 32);
        EXPECT_EQ(block->width, c.expectedWidth) << c.id << " " << c.width;
        EXPECT_EQ(block->height, c.expectedHeight) << c.id << " " << c.width;
    }
    // The large one on request, at its own size; 24 bits when asked.
    auto* thumbs = dynamic_cast<CThumbTable*>(db.GetTable("thumbdb.Tbl_Thumb", FALSE));
    ASSERT_TRUE(thumbs);
    // TRUE selects the large thumbnail here, whereas TRUE in LoadThumbnailBlob selects the small
    // one.
    auto large = thumbs->LoadThumbnailImage(wide->mediaId, 0, 0, TRUE, 24, 0, nullptr, nullptr);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->width, 320);
    EXPECT_EQ(large->height, 240);
    EXPECT_EQ(large->bitsPerPixel, 24);

    // scene has the id of a stored picture and differs from the working entries above in its
    // second argument alone, so that value is what leaves it without a thumbnail.
    CMedia none(0, 0, 0), missing(9999, 0, 0), scene(wide->mediaId, 3, 0);
    EXPECT_FALSE(db.LoadThumbnail(&none, 96, 96, 0));
    EXPECT_FALSE(db.LoadThumbnail(&missing, 96, 96, 0));
    EXPECT_FALSE(db.LoadThumbnail(&scene, 96, 96, 0));
    EXPECT_FALSE(db.LoadThumbnail(nullptr, 96, 96, 0));
}

TEST_F(LibraryImport, LongPathsAreImportedWhole) {
    // 272 bytes and, with a multi-byte name, past 1000; each folder name within the 255-byte limit.
    const std::string base = pictures + "/";
    // The 1 and the 9 are the slash and "photo.jpg", which brings the first path to exactly 272
    // bytes. The base must be 7 to 261 bytes long, or the folder name passes 255 bytes or the
    // count drops to zero or wraps.
    const std::string folder = base + std::string(272 - base.size() - 1 - 9, 'f');
    // Adds 724 bytes to the 262 of folder, giving 986; the file name and its slash add 71 more,
    // 1057 in total.
    const std::string deep = folder + "/" + std::string(200, 'g') + "/" + std::string(200, 'h') + "/" +
                             std::string(200, 'i') + "/" + std::string(120, 'j');
    ASSERT_TRUE(RunQuiet("mkdir -p '" + deep + "'"));
    const std::string paths[] = {folder + "/photo.jpg",
                                 deep + "/" + std::string(60, 'k') + "_\xc3\xa9t\xc3\xa9.jpg"};
    ASSERT_EQ(paths[0].size(), 272u);
    ASSERT_GT(paths[1].size(), 1000u);
    for (const std::string& path : paths) {
        ASSERT_TRUE(MakePicture(path, 200, 150)) << path.size();
        auto object = db.ImportMediaFile(path.c_str(), MediaObjectMaker::WithoutVideo());
        ASSERT_TRUE(object) << path.size();
        EXPECT_EQ(object->path, path);
        // Joins the stored folder and file name again, so a path cut in either column would show.
        EXPECT_EQ(Sql("select p.path_name||'/'||a.file_name from Tbl_Attrib a, Tbl_Path p where "
                      "a.path_id=p.path_id and a.media_id=" +
                      std::to_string(object->mediaId) + ";"),
                  path + "\n");
        // Importing it again finds it.
        auto again = db.ImportMediaFile(path.c_str(), MediaObjectMaker::WithoutVideo());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->mediaId, object->mediaId);
    }
    // Four imports of two files leave two rows.
    EXPECT_EQ(Sql("select count(*) from Tbl_Media;"), "2\n");
}
