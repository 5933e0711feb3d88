/*
 * Writes media rows and cloud thumbnails through their table classes and then checks what reached
 * the database files. The fixture opens a database in a temporary folder, opens the web database
 * on it and fetches the media table that the tests work with. Media rows are read back both
 * through the table and by plain SQL on the file webdb, so a packing mistake that cancels out
 * between write and read still shows. Thumbnails sit in a second file, webthumbdb, and the delete
 * tests check that both files stay in step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/db/MediaDb.h"
#include "core/db/WebMediaTable.h"
#include "core/db/WebThumbTable.h"
#include "core/tests/db_test_util.h"

namespace {

using dbtest::Sqlite;

class WebMediaTest : public ::testing::Test {
  protected:
    // The order matters: the web database is opened before its table is asked for. A failed ASSERT
    // here keeps the test body from running, so the tests use media without checking it.
    void SetUp() override {
        ASSERT_TRUE(db.Open(folder.Path().c_str()));
        ASSERT_TRUE(db.OpenWebDatabase());
        media = static_cast<CWebMediaTable*>(db.GetTable("Tbl_Media", TRUE));
        ASSERT_NE(media, nullptr);
    }
    std::string Webdb(const std::string& sql) { return Sqlite(folder.File("webdb"), sql); }
    // InsertMedia writes the new row's id back into the info, and this hands it on. A refused
    // insert gives 0, which no stored medium has.
    std::int64_t Insert(const std::string& key, int status = 0, int type = 0) {
        WebMediaInfo info;
        info.key = key;
        info.status = status;
        info.mediaType = type;
        return media->InsertMedia(&info) ? info.mediaId : 0;
    }

    // Members are destroyed in reverse order, so db goes before the folder that holds its files.
    dbtest::TempFolder folder;
    MediaDb db;
    CWebMediaTable* media = nullptr;
};

// The media type decides what the two meta columns hold. Type 0 stores width and height and drops
// the duration; type 1 packs height * 65536 + width into meta1 and puts the duration into meta2.
TEST_F(WebMediaTest, MetaPackingOfPhotosAndVideos) {
    struct Case {
        int type;
        WORD width, height;
        int duration;
        const char* stored;  // meta1|meta2
    };
    const Case cases[] = {
        {0, 640, 480, 99, "640|480"},
        {1, 1920, 1080, 123456, "70780800|123456"},  // 1080 * 65536 + 1920
        {1, 65535, 65535, 7, "-1|7"},                // the height fills the sign bit of the 32-bit value
    };
    for (const Case& c : cases) {
        WebMediaInfo info;
        info.key = "u/abc";
        info.mediaType = c.type;
        info.width = c.width;
        info.height = c.height;
        info.duration = c.duration;
        info.title = "Clip";
        info.size = 1000;
        info.pictureTime = 129000000000000000LL;
        info.numb = 3;
        info.metaNumb = 2;
        info.fileType = 7;
        info.placeId = 4;
        ASSERT_TRUE(media->InsertMedia(&info));
        EXPECT_EQ(Webdb("select meta1||'|'||meta2 from Tbl_Media where media_id=" +
                        std::to_string(info.mediaId) + ";"),
                  c.stored);
        int width = 0, height = 0;
        // Dimensions are unpacked from the same columns. For the third case the stored -1 has to
        // come back as 65535 by 65535, so neither half may be sign-extended.
        ASSERT_TRUE(media->GetDimensions(info.mediaId, &width, &height));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        CMediaRecord record;
        record.mediaId = info.mediaId;
        ASSERT_TRUE(media->LoadMediaItem(&record));
        EXPECT_EQ(record.width, c.width);
        EXPECT_EQ(record.height, c.height);
        EXPECT_EQ(record.mediaType, c.type);
        EXPECT_EQ(record.fileType, 7);
        EXPECT_EQ(record.fileSize, 1000);
        EXPECT_EQ(record.title, "Clip");
        EXPECT_EQ(record.pictureTime, 129000000000000000LL);
        // The test gives no import time, so the value read here was supplied on the way into the
        // table.
        EXPECT_GT(record.importTime, 130000000000000000LL);  // now
        // The photo case passed a duration of 99, but nothing stored it, so it reads as 0.
        EXPECT_EQ(record.av.duration, c.type == 1 ? c.duration : 0);
        EXPECT_EQ(record.av.duration2, c.type == 1 ? c.duration : 0);
    }
    // A fresh table numbers its rows from 1, so this is the photo of the first case.
    EXPECT_EQ(
        Webdb("select key,numb,place_id,title,size,metanumb,file_type from Tbl_Media where media_id=1;"),
        "u/abc|3|4|Clip|1000|2|7");
    // Type 2 is refused before a row is made: the count stays at the three rows of the loop.
    WebMediaInfo other;
    other.mediaType = 2;
    EXPECT_FALSE(media->InsertMedia(&other));
    EXPECT_EQ(Webdb("select count(*) from Tbl_Media;"), "3");
}

// The key column can lack its two-character prefix; status bit 0x10 then stands for "a/" and 0x20
// for "u/". Without either bit the stored key is returned as it is, and other bits such as 0x8000
// make no difference.
TEST_F(WebMediaTest, ObjectKeysGetTheirElidedPrefixBack) {
    struct Case {
        const char* stored;
        int status;
        std::string key;
    };
    // 81 characters plus the two of the prefix make 83, the longest key that comes back whole.
    const std::string key81(81, 'k');
    const Case cases[] = {
        {"abc", 0, "abc"},
        {"abc", 0x10, "a/abc"},
        {"abc", 0x20, "u/abc"},
        {"abc", 0x30, "a/abc"},  // "a/" wins
        {key81.c_str(), 0x10, "a/" + key81},
        {key81.c_str(), 0x20 | 0x8000, "u/" + key81},
        {"", 0x10, "a/"},
    };
    for (const Case& c : cases) {
        const std::int64_t id = Insert(c.stored, c.status);
        std::string key;
        // Starting at -1 shows that the 0 checked below was really written by the call.
        int numb = -1;
        ASSERT_TRUE(media->GetObjectKey(id, key, &numb));
        EXPECT_EQ(key, c.key) << c.stored;
        EXPECT_EQ(numb, 0);
        std::int64_t size = -1;
        // The number is optional here: a null pointer skips it.
        ASSERT_TRUE(media->GetObjectKeyAndSize(id, key, nullptr, &size));
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(size, 0);
    }
    // A cloud copy may hold longer keys: the result stays within the 83 bytes of an object key.
    const std::int64_t id = Insert(std::string(200, 'z'), 0x10);
    std::string key;
    ASSERT_TRUE(media->GetObjectKey(id, key));
    // Of the 200 stored characters 81 survive, because the prefix takes two of the 83.
    EXPECT_EQ(key, "a/" + std::string(81, 'z'));
}

// The mode rewrites the prefix bits and leaves 0x8000 alone. Each case starts from the status the
// one before left: 0x8030 becomes 0x8000 with mode 0, 0x8010 with mode 1, 0x8030 with mode 2, and
// mode 7 clears both bits again as mode 0 does.
TEST_F(WebMediaTest, SetObjectKeyModes) {
    const std::int64_t id = Insert("u/old", 0x8030);
    struct Case {
        BYTE mode;
        const char* status;
    };
    for (const Case c : {Case{0, "32768"}, Case{1, "32784"}, Case{2, "32816"}, Case{7, "32768"}}) {
        ASSERT_TRUE(media->SetObjectKey(id, "new", 4, c.mode));
        EXPECT_EQ(Webdb("select key||'|'||numb||'|'||status from Tbl_Media;"),
                  std::string("new|4|") + c.status);
    }
    EXPECT_FALSE(media->SetObjectKey(id, nullptr, 1, 0));
    // An update that matches no row counts as a failure.
    EXPECT_FALSE(media->SetObjectKey(id + 1, "x", 1, 0));
}

TEST_F(WebMediaTest, InvalidIdsFailWithoutAQuery) {
    // The one real row has id 1, so 0 and -1 lie just below the valid range.
    ASSERT_EQ(Insert("u/a"), 1);
    for (const std::int64_t id : {std::int64_t{0}, std::int64_t{-1}}) {
        CMediaRecord record;
        record.mediaId = id;
        std::string text = "x";
        int width = 5;
        EXPECT_FALSE(media->LoadMediaItem(&record));
        EXPECT_FALSE(media->GetDimensions(id, &width, nullptr));
        EXPECT_FALSE(media->GetDisplayName(id, text));
        // This getter returns the number itself, so 0 is its answer for a bad id.
        EXPECT_EQ(media->GetMetaNumb(id), 0);
        EXPECT_FALSE(media->GetObjectKey(id, text));
        EXPECT_FALSE(media->UpdateFileInfo(&record));
        EXPECT_FALSE(media->SetObjectKey(id, "k", 1, 0));
        // No medium has such an id: nothing was deleted, and the caller is told so.
        EXPECT_FALSE(media->DeleteMedia(id));
    }
    EXPECT_EQ(Webdb("select count(*) from Tbl_Media;"), "1");
}

TEST_F(WebMediaTest, TitlesSizesAndLookups) {
    // SQL sum() over no rows is NULL, which has to arrive as 0.
    EXPECT_EQ(media->TotalFileSize(), 0);
    WebMediaInfo info;
    info.key = "u/one";
    info.title = std::string(250, 't');
    info.size = 5'000'000'000LL;
    info.metaNumb = 6;
    ASSERT_TRUE(media->InsertMedia(&info));
    // InsertMedia cuts the 250 characters to 200.
    EXPECT_EQ(Webdb("select length(title) from Tbl_Media;"), "200");
    // Plain SQL goes around that cut and leaves a 400-character title for the readers to deal
    // with.
    db.GetConnection(TRUE)->Execute(
        ("insert into Tbl_Media(key,title,size) values('u/two','" + std::string(400, 'w') + "',7);").c_str());
    // 5,000,000,000 + 7 does not fit in 32 bits, so the sum must be 64-bit throughout.
    EXPECT_EQ(media->TotalFileSize(), 5'000'000'007LL);
    EXPECT_EQ(media->GetMetaNumb(1), 6);
    CMediaRecord record;
    record.mediaId = 2;
    record.title = "kept";
    db.GetConnection(TRUE)->Execute("update Tbl_Media set title='' where media_id=1;");
    ASSERT_TRUE(media->LoadMediaItem(&record));
    EXPECT_EQ(record.title.size(), 200u);  // a longer stored title is cut
    // The record is reused on purpose: it still holds the 200 characters from medium 2 when the
    // empty title of medium 1 is loaded.
    record.mediaId = 1;
    ASSERT_TRUE(media->LoadMediaItem(&record));
    EXPECT_EQ(record.title.size(), 200u);  // an empty title leaves the record's
    std::string name;
    ASSERT_TRUE(media->GetDisplayName(2, name));
    // The display name has its own limit, MAX_PATH - 1 characters, and not the 200 of a record's
    // title.
    EXPECT_EQ(name.size(), static_cast<size_t>(MAX_PATH - 1));
    EXPECT_EQ(media->FindMedia("u/two"), 2);
    EXPECT_EQ(media->FindMedia("u/three"), 0);
    EXPECT_EQ(media->FindMedia(nullptr), 0);
    EXPECT_FALSE(media->GetDisplayName(3, name));

    // The record was last loaded from medium 1, so its id is set back before the update.
    record.mediaId = 2;
    record.fileType = 9;
    record.fileSize = 11;
    record.width = 30;
    record.height = 40;
    ASSERT_TRUE(media->UpdateFileInfo(&record));
    EXPECT_EQ(Webdb("select file_type,size,meta1,meta2 from Tbl_Media where media_id=2;"), "9|11|30|40");
}

// Only keys starting with "u/" or "a/" stay. "uu/gone" shows that the slash must be the second
// character; the return value is the number of rows removed.
TEST_F(WebMediaTest, DeleteUnprefixedMedia) {
    EXPECT_EQ(media->DeleteUnprefixedMedia(), 0);
    Insert("0123456789abcdef0123456789abcdef01234567");
    Insert("u/keep");
    Insert("a/keep");
    Insert("uu/gone");
    EXPECT_EQ(media->DeleteUnprefixedMedia(), 2);
    // The inner ordered select gives group_concat a fixed order to work on.
    EXPECT_EQ(Webdb("select group_concat(key) from (select key from Tbl_Media order by media_id);"),
              "u/keep,a/keep");
}

TEST_F(WebMediaTest, DeletesTakeTheCloudThumbnailsAlong) {
    CWebThumbTable* thumbs = db.GetWebThumbTable();
    ASSERT_NE(thumbs, nullptr);
    const std::vector<BYTE> jpeg = dbtest::RandomBytes(300, 3);
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 4; ++i) {
        ids.push_back(Insert("u/m" + std::to_string(i)));
        ASSERT_TRUE(thumbs->SaveThumbnail(ids.back(), jpeg));
    }
    ASSERT_NE(db.GetTable("Tbl_Event", TRUE), nullptr);
    // Both columns are 1, the id of the first medium, so the link row belongs to ids[0] and must
    // go with it.
    db.GetConnection(TRUE)->Execute("insert into main.Tbl_EventMedia values(1,1);");
    ASSERT_TRUE(media->DeleteMedia(ids[0]));
    EXPECT_EQ(Webdb("select count(*) from Tbl_EventMedia;"), "0");
    const std::vector<std::int64_t> some{ids[1], ids[2]};
    ASSERT_TRUE(media->DeleteMediaList(&some, nullptr));
    // The list delete must not leave its transaction open, or later writes would join it.
    EXPECT_FALSE(db.GetConnection(TRUE)->m_bInTransaction);
    EXPECT_EQ(Webdb("select group_concat(media_id) from Tbl_Media;"), std::to_string(ids[3]));
    // Three of the four thumbnails are gone from the other file too, one by the single delete and
    // two by the list.
    EXPECT_EQ(Sqlite(folder.File("webthumbdb"), "select group_concat(media_id) from Tbl_WebThumb;"),
              std::to_string(ids[3]));
    EXPECT_FALSE(media->DeleteMediaList(nullptr, nullptr));
}

// Medium 7 has no row in Tbl_Media, so the cache can be filled on its own. The second save
// replaces the first instead of adding a row.
TEST_F(WebMediaTest, CloudThumbnailCacheKeepsOneRowPerMedium) {
    CWebThumbTable* thumbs = db.GetWebThumbTable();
    ASSERT_NE(thumbs, nullptr);
    const std::vector<BYTE> first = dbtest::RandomBytes(1000, 1);
    const std::vector<BYTE> second = dbtest::RandomBytes(1500, 2);
    ASSERT_TRUE(thumbs->SaveThumbnail(7, first));
    ASSERT_TRUE(thumbs->SaveThumbnail(7, second));
    const std::string file = folder.File("webthumbdb");
    EXPECT_EQ(Sqlite(file, "select count(*) from Tbl_WebThumb;"), "1");
    // The column holds encoded text, so it is decoded before it is compared with the raw bytes.
    EXPECT_EQ(dbtest::DecodeHexBlobText(Sqlite(file, "select hex(thumbnail) from Tbl_WebThumb;")), second);
    std::vector<BYTE> loaded;
    ASSERT_TRUE(thumbs->LoadThumbnailBytes(7, loaded));
    EXPECT_EQ(loaded, second);
    EXPECT_FALSE(thumbs->LoadThumbnailBytes(8, loaded));
    // Id 0 and an empty picture are both refused, so neither leaves a row behind.
    EXPECT_FALSE(thumbs->SaveThumbnail(0, first));
    EXPECT_FALSE(thumbs->SaveThumbnail(9, {}));
    EXPECT_FALSE(thumbs->UpdateThumbnail(9, first));  // no row to change
    EXPECT_FALSE(thumbs->DeleteThumbnail(0));
    EXPECT_TRUE(thumbs->DeleteThumbnail(7));
    EXPECT_EQ(Sqlite(file, "select count(*) from Tbl_WebThumb;"), "0");
    EXPECT_FALSE(thumbs->DeleteThumbnails(nullptr));
}

}  // namespace
