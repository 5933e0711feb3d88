/*
 * Checks how thumbnails are stored in thumbdb and found again through the media rows of mmdb.
 * Thumbnails go in directly or together with a medium, and come back by thumbnail id, by media id
 * or by the size of the box to fill; the bytes must match exactly. The last tests lose thumbdb
 * while mmdb keeps its rows. They rest on the link between the files: a media row holds a
 * thumb_id, so an id given out twice would show one medium's picture for another.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "core/db/ThumbTable.h"
#include "core/tests/db_test_util.h"

namespace {

using dbtest::PhotoFixture;
using dbtest::Sqlite;

// The table name carries the thumbdb prefix because both files are reached through one local
// connection. The Thumbdb helper opens the file on its own, so its SQL needs no prefix.
class ThumbTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db.Open(folder.Path().c_str()));
        media = static_cast<CMediaTable*>(db.GetTable("Tbl_Media", FALSE));
        thumbs = static_cast<CThumbTable*>(db.GetTable("thumbdb.Tbl_Thumb", FALSE));
        ASSERT_NE(media, nullptr);
        ASSERT_NE(thumbs, nullptr);
    }
    std::string Thumbdb(const std::string& sql) { return Sqlite(folder.File("thumbdb"), sql); }

    // Declared before db so that it is destroyed after it, when the library has let go of the
    // files.
    dbtest::TempFolder folder;
    MediaDb db;
    CMediaTable* media = nullptr;
    CThumbTable* thumbs = nullptr;
};

TEST_F(ThumbTableTest, StoredThumbnailsComeBackByteIdentical) {
    // Every byte value, and the bytes the text form must escape, in both thumbnails.
    std::vector<BYTE> large(4096);
    // As 7 is odd, i * 7 taken modulo 256 runs through all 256 byte values before it repeats,
    // which gives 16 rounds in 4096 bytes.
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<BYTE>(i * 7);
    const std::vector<BYTE> small{0x00, 0x27, 0x01, 0xFF, 0x00, 0x00, 0x27};
    MediaThumbnails thumbnails;
    thumbnails.large = large;
    thumbnails.small = small;
    thumbnails.signature[0] = 0.125;
    thumbnails.signature[1] = -2.5e-300;
    thumbnails.signature[2] = 1.0 / 3.0;
    const std::int64_t thumbId = thumbs->InsertThumbnails(thumbnails);
    ASSERT_EQ(thumbId, 1);

    // Two layers come off here: the hex that sqlite3 prints, then the escaped text form kept in
    // the column.
    EXPECT_EQ(dbtest::DecodeHexBlobText(Thumbdb("select hex(big_thumbnail) from Tbl_Thumb;")), large);
    EXPECT_EQ(dbtest::DecodeHexBlobText(Thumbdb("select hex(Thumbnail) from Tbl_Thumb;")), small);
    const auto signature = CThumbTable::SignatureBytes(thumbnails.signature);
    EXPECT_EQ(dbtest::DecodeHexBlobText(Thumbdb("select hex(Avgl) from Tbl_Thumb;")),
              std::vector<BYTE>(signature.begin(), signature.end()));

    ThumbnailBlobs blobs;
    ASSERT_TRUE(thumbs->LoadThumbnailBlobs(thumbId, &blobs));
    const BYTE* bytes = blobs.large.Bytes();
    EXPECT_EQ(std::vector<BYTE>(bytes, bytes + blobs.large.ByteCount()), large);
    bytes = blobs.signature.Bytes();
    ASSERT_EQ(blobs.signature.ByteCount(), 24);
    // The buffer need not be aligned for double, hence the copy. Exact comparison is right, since
    // the bits themselves are stored and no rounding comes between.
    double read[3];
    std::memcpy(read, bytes,
                sizeof read);  // the doubles are stored little-endian, as this machine keeps them
    EXPECT_EQ(read[1], -2.5e-300);
    EXPECT_EQ(read[2], 1.0 / 3.0);
    // Both failed loads must leave blobs as it was, because the insert below still uses it as the
    // copy of row 1.
    EXPECT_FALSE(thumbs->LoadThumbnailBlobs(thumbId + 1, &blobs));
    EXPECT_FALSE(thumbs->LoadThumbnailBlobs(0, &blobs));

    // A whole row moved as text arrives unchanged.
    ASSERT_EQ(thumbs->InsertItemThumbnails(blobs), 2);
    EXPECT_EQ(
        Thumbdb(
            "select (select hex(Thumbnail)||hex(big_thumbnail)||hex(Avgl) from Tbl_Thumb where Thumb_id=1)="
            "(select hex(Thumbnail)||hex(big_thumbnail)||hex(Avgl) from Tbl_Thumb where Thumb_id=2);"),
        "1");
}

TEST_F(ThumbTableTest, BlobsOfAMediumThroughItsRow) {
    PhotoFixture photo("/p/a.jpg", 5, 3000, 700);
    const std::int64_t id = media->InsertMedia(&photo.record, photo.thumbnails);
    ASSERT_GT(id, 0);
    std::vector<BYTE> bytes;
    // The id is the medium's, not the thumbnail's, and TRUE picks the small thumbnail.
    ASSERT_TRUE(thumbs->LoadThumbnailBlob(id, bytes, TRUE));
    EXPECT_EQ(bytes, photo.small);
    ASSERT_TRUE(thumbs->LoadThumbnailBlob(id, bytes, FALSE));
    EXPECT_EQ(bytes, photo.large);
    // A failed load also empties the vector, so the previous picture can't be shown by mistake.
    EXPECT_FALSE(thumbs->LoadThumbnailBlob(id + 1, bytes, FALSE));
    EXPECT_TRUE(bytes.empty());

    // A worker's own connection reads the same rows.
    auto worker = db.OpenWorkerConnection();
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(thumbs->LoadThumbnailBlob(id, bytes, FALSE, worker->Connection()));
    EXPECT_EQ(bytes, photo.large);
}

TEST_F(ThumbTableTest, TheRequestedBoxChoosesTheThumbnail) {
    struct Case {
        int width, height;
        BOOL preferLarge;
        bool small;
    };
    // The small thumbnail serves while neither side exceeds 128. A side of 0 sets no limit, so 0 x
    // 200 is decided by the 200 alone. The flag counts when both sides are 0; with 100 x 0 it has
    // no effect.
    const Case cases[] = {
        {96, 96, FALSE, true},   {128, 128, FALSE, true}, {128, 129, FALSE, false},
        {129, 10, FALSE, false}, {0, 100, FALSE, true},   {0, 200, FALSE, false},
        {0, 0, FALSE, true},     {0, 0, TRUE, false},     {100, 0, TRUE, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CThumbTable::PrefersSmall(c.width, c.height, c.preferLarge), c.small)
            << c.width << "x" << c.height << " " << c.preferLarge;

    PhotoFixture both("/p/both.jpg", 1, 2000, 500);
    PhotoFixture fits("/p/fits.jpg", 2, 900, 0);  // a 100 x 80 picture: no small thumbnail
    const std::int64_t bothId = media->InsertMedia(&both.record, both.thumbnails);
    const std::int64_t fitsId = media->InsertMedia(&fits.record, fits.thumbnails);
    std::vector<BYTE> bytes;
    ASSERT_TRUE(thumbs->LoadThumbnailForBox(bothId, 96, 96, FALSE, bytes));
    EXPECT_EQ(bytes, both.small);
    ASSERT_TRUE(thumbs->LoadThumbnailForBox(bothId, 128, 129, FALSE, bytes));
    EXPECT_EQ(bytes, both.large);
    // The box asks for the small thumbnail, but this medium has none, so the large one is given
    // instead of a failure.
    ASSERT_TRUE(thumbs->LoadThumbnailForBox(fitsId, 96, 96, FALSE, bytes));
    EXPECT_EQ(bytes, fits.large);
    EXPECT_FALSE(thumbs->LoadThumbnailForBox(fitsId + 5, 96, 96, FALSE, bytes));
    EXPECT_FALSE(thumbs->LoadThumbnailForBox(fitsId + 5, 300, 300, FALSE, bytes));
}

TEST_F(ThumbTableTest, SceneThumbnailsNeedATableNobodyMakes) {
    // Built by hand on the local connection. Opening the library makes no table for this kind, and
    // the calls must report that by returning false.
    CThumbTable scenes(db.GetConnection(FALSE), &db, CThumbTable::kSceneThumbs);
    const std::vector<std::int64_t> ids{1, 2};
    EXPECT_FALSE(scenes.DeleteSceneThumbnails(&ids));
    std::vector<BYTE> bytes;
    EXPECT_FALSE(scenes.LoadThumbnailBlob(1, bytes, FALSE));
}

// thumbdb lost (deleted, or left empty) while mmdb still lists media: the library opens with a new thumbdb,
// reports the media that lost their thumbnails, and never hands their thumbnail ids to new media.
class LostThumbdb : public ::testing::TestWithParam<bool> {};

TEST_P(LostThumbdb, NewThumbnailsNeverTakeTheIdsOfOldMedia) {
    const bool leftEmpty = GetParam();
    dbtest::TempFolder folder;
    {
        // The inner scope closes the library before its file is removed or cut.
        MediaDb db;
        ASSERT_TRUE(db.Open(folder.Path().c_str()));
        auto* media = static_cast<CMediaTable*>(db.GetTable("Tbl_Media", FALSE));
        for (unsigned i = 1; i <= 3; ++i) {
            PhotoFixture photo("/old/" + std::to_string(i) + ".jpg", i);
            ASSERT_EQ(media->InsertMedia(&photo.record, photo.thumbnails), i);
        }
        EXPECT_TRUE(db.LostThumbnails().empty());
    }
    // A file of length 0 is a valid empty SQLite database: it opens without error but has no
    // tables, so it is a different case from a missing file.
    if (leftEmpty)
        std::filesystem::resize_file(folder.File("thumbdb"), 0);
    else
        std::filesystem::remove(folder.File("thumbdb"));

    MediaDb db;
    ASSERT_TRUE(db.Open(folder.Path().c_str()));
    EXPECT_EQ(db.LostThumbnails(), (std::vector<std::int64_t>{1, 2, 3}));
    auto* media = static_cast<CMediaTable*>(db.GetTable("Tbl_Media", FALSE));
    auto* thumbs = static_cast<CThumbTable*>(db.GetTable("thumbdb.Tbl_Thumb", FALSE));
    PhotoFixture fresh("/new/4.jpg", 4);
    const std::int64_t freshId = media->InsertMedia(&fresh.record, fresh.thumbnails);
    // The media id would be 4 in any case, as mmdb is intact. The thumbnail id is what matters: a
    // new thumbdb counting from 1 would give this picture to medium 1.
    ASSERT_EQ(freshId, 4);
    EXPECT_EQ(Sqlite(folder.File("mmdb"), "select media_id,thumb_id from Tbl_Media where thumb_id<=3;"),
              "1|1\n2|2\n3|3");
    EXPECT_EQ(Sqlite(folder.File("thumbdb"), "select Thumb_id from Tbl_Thumb;"), "4");
    // The old media show no thumbnail (rather than the new one), and deleting one keeps the new thumbnail.
    std::vector<BYTE> bytes;
    EXPECT_FALSE(thumbs->LoadThumbnailBlob(1, bytes, FALSE));
    // Medium 1 still names thumbnail 1, which is gone; the deletion must succeed all the same.
    ASSERT_TRUE(media->DeleteMedia(1));
    ASSERT_TRUE(thumbs->LoadThumbnailBlob(freshId, bytes, FALSE));
    EXPECT_EQ(bytes, fresh.large);
    // A worker connection opened now keeps to the same rule.
    auto worker = db.OpenWorkerConnection();
    ASSERT_NE(worker, nullptr);
    EXPECT_TRUE(worker->LostThumbnails().empty());  // reported once, by the opening that found the loss
    PhotoFixture next("/new/5.jpg", 5);
    ASSERT_EQ(worker->MediaTable()->InsertMedia(&next.record, next.thumbnails), 5);
    // Media 2, 3, 4 and 5 remain, so four distinct values mean that no thumbnail id is shared.
    EXPECT_EQ(Sqlite(folder.File("mmdb"), "select count(distinct thumb_id) from Tbl_Media;"), "4");
}

// Runs the test twice, with the file removed (false) and with it emptied (true).
INSTANTIATE_TEST_SUITE_P(MissingOrEmpty, LostThumbdb, ::testing::Bool());

}  // namespace
