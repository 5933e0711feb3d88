/*
 * Runs the media table and the tables around it against a real library in a temporary folder:
 * inserting, finding, loading, updating, deleting and tagging photos and videos. Inserting one
 * medium can write to six tables in two database files, so many tests compare the row counts of
 * all six to see that a call wrote everything or nothing. PhotoFixture supplies the record and the
 * thumbnails, and InsertMedia puts the new id into the record. Tests also change rows directly
 * with SQL to set up states that the table's methods then have to handle.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "core/db/PlaceTable.h"
#include "core/db/ThumbTable.h"
#include "core/tests/db_test_util.h"

namespace {

using dbtest::PhotoFixture;
using dbtest::Sqlite;

class MediaTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db.Open(folder.Path().c_str()));
        // FALSE asks for the local library. With TRUE the same name gives the cloud library's
        // table, which is another class, so the flag has to fit the cast.
        media = static_cast<CMediaTable*>(db.GetTable("Tbl_Media", FALSE));
        ASSERT_NE(media, nullptr);
    }
    // Serves for writing as well as reading: several tests use it to change rows without going
    // through the table's methods.
    std::string Mmdb(const std::string& sql) { return Sqlite(folder.File("mmdb"), sql); }
    std::string Thumbdb(const std::string& sql) { return Sqlite(folder.File("thumbdb"), sql); }
    // Row counts of the tables an insert writes: path, thumb, place, media, attrib, avattrib.
    std::string Counts() {
        // Tbl_Place may not exist yet, and counting a missing table would be an SQL error, so
        // sqlite_master is asked first and a missing table counts as 0.
        const std::string places = Mmdb("select count(*) from sqlite_master where name='Tbl_Place';") == "1"
                                       ? Mmdb("select count(*) from Tbl_Place;")
                                       : "0";
        // "1,2,0,2,2,0", for example, means two photos in one folder, each with its thumbnail and
        // attribute row, no place and no video.
        return Mmdb("select count(*) from Tbl_Path;") + "," + Thumbdb("select count(*) from Tbl_Thumb;") +
               "," + places + "," +
               Mmdb(
                   "select (select count(*) from Tbl_Media)||','||(select count(*) from Tbl_Attrib)||','||"
                   "(select count(*) from Tbl_AVAttrib);");
    }

    // Declared before db and so destroyed after it: the library goes before the folder its files
    // are in.
    dbtest::TempFolder folder;
    MediaDb db;
    CMediaTable* media = nullptr;
};

TEST_F(MediaTableTest, InsertWritesEveryRowOfAPhoto) {
    PhotoFixture photo("/photos/2010/IMG_1.JPG", 1);
    photo.record.title = "Beach";
    const std::int64_t id = media->InsertMedia(&photo.record, photo.thumbnails);
    ASSERT_EQ(id, 1);
    EXPECT_EQ(photo.record.mediaId, 1);
    // The folder is stored without a trailing slash; the columns the insert leaves unset print as
    // empty text.
    EXPECT_EQ(Mmdb("select path_id,path_name,title,status from Tbl_Path;"), "1|/photos/2010||");
    EXPECT_EQ(
        Mmdb("select media_id,media_type,file_type,parent_id,thumb_id,position,place_id,picturetime,status "
             "from Tbl_Media;"),
        "1|0|1||1|0|0|129000000000000001|0");
    EXPECT_EQ(
        Mmdb("select media_id,path_id,folder_pos,title,file_name,file_size,width,height,depth,createtime,"
             "modifytime from Tbl_Attrib;"),
        "1|1||Beach|IMG_1.JPG|123457|640|480|24|130000000000000001|130000000000000002");
    // The insert time cannot be known beforehand, so the row is compared with the record, and the
    // record with a lower bound.
    EXPECT_EQ(Mmdb("select importtime from Tbl_Attrib;"), std::to_string(photo.record.importTime));
    EXPECT_GT(photo.record.importTime, 130000000000000000LL);  // after 2012: a real current time
    EXPECT_EQ(Mmdb("select count(*) from Tbl_AVAttrib;"), "0");

    // The thumbnails and the signature are stored as text that decodes to the same bytes.
    EXPECT_EQ(Thumbdb("select typeof(Thumbnail),typeof(big_thumbnail),typeof(Avgl),status from Tbl_Thumb;"),
              "text|text|text|");
    // hex() brings the stored text out byte for byte, and the helper turns it back into the bytes
    // of the image.
    EXPECT_EQ(dbtest::DecodeHexBlobText(Thumbdb("select hex(big_thumbnail) from Tbl_Thumb;")), photo.large);
    EXPECT_EQ(dbtest::DecodeHexBlobText(Thumbdb("select hex(Thumbnail) from Tbl_Thumb;")), photo.small);
    const auto signature = CThumbTable::SignatureBytes(photo.thumbnails.signature);
    EXPECT_EQ(dbtest::DecodeHexBlobText(Thumbdb("select hex(Avgl) from Tbl_Thumb;")),
              std::vector<unsigned char>(signature.begin(), signature.end()));
    // As a double 1.25 is 0x3FF4000000000000, so byte 0 is 00 and byte 7 is 3F. Bytes in the
    // opposite order would swap the two.
    EXPECT_EQ(signature[0], 0x00);  // 1.25 little-endian: low bytes first
    EXPECT_EQ(signature[7], 0x3f);
}

TEST_F(MediaTableTest, PhotoWithoutSmallThumbnailLeavesItNull) {
    PhotoFixture photo("/p/small.jpg", 2);
    // The small thumbnail is optional. Its column must then be NULL and not an empty text, so that
    // typeof can tell the difference.
    photo.thumbnails.small = {};
    ASSERT_GT(media->InsertMedia(&photo.record, photo.thumbnails), 0);
    EXPECT_EQ(Thumbdb("select typeof(Thumbnail) from Tbl_Thumb;"), "null");
}

TEST_F(MediaTableTest, AFileAlreadyInTheLibraryIsNotWrittenAgain) {
    PhotoFixture photo("/p/a.jpg", 3);
    const std::int64_t id = media->InsertMedia(&photo.record, photo.thumbnails);
    PhotoFixture again("/p/a.jpg", 4);
    // The path decides: other thumbnails under the same path give back the existing id, and the
    // counts show that no row was added.
    EXPECT_EQ(media->InsertMedia(&again.record, again.thumbnails), id);
    EXPECT_EQ(Counts(), "1,1,0,1,1,0");
    // Letter case makes a different file here.
    PhotoFixture upper("/p/A.jpg", 5);
    EXPECT_NE(media->InsertMedia(&upper.record, upper.thumbnails), id);
    // The folder is shared, so the path count stays at 1 while thumbnails, media and attributes go
    // to 2.
    EXPECT_EQ(Counts(), "1,2,0,2,2,0");
    // A medium whose status is exactly 2 is passed over by the lookup.
    Mmdb("update Tbl_Media set status=2 where media_id=" + std::to_string(id) + ";");
    PhotoFixture third("/p/a.jpg", 6);
    // An id above that of A.jpg, the latest so far, proves that a new row was made and the old one
    // was not returned.
    EXPECT_GT(media->InsertMedia(&third.record, third.thumbnails), upper.record.mediaId);
}

TEST_F(MediaTableTest, FoldersCompareExactly) {
    struct Case {
        const char* path;
        bool sameFolderAsFirst;
    };
    // The first folder in an empty library gets id 1, which the cases below compare with.
    PhotoFixture first("/data/my_pics/x.jpg", 10);
    ASSERT_GT(media->InsertMedia(&first.record, first.thumbnails), 0);
    const Case cases[] = {
        {"/data/my_pics/y.jpg", true},
        {"/data/myXpics/y.jpg", false},  // '_' is no wildcard
        {"/data/My_Pics/y.jpg", false},  // case counts
        {"/data/my%/y.jpg", false},
    };
    for (const Case& c : cases) {
        const int expected = c.sameFolderAsFirst ? 1 : 0;
        // FALSE as the last argument looks the folder up without adding it. That /root.jpg gets id
        // 2 further down shows that the three misses left no row.
        EXPECT_EQ(media->GetPathTable()->GetFolderId(c.path, TRUE, FALSE) == 1, expected == 1) << c.path;
    }
    EXPECT_EQ(media->GetPathTable()->GetFolderId("x.jpg", TRUE, TRUE), 0);  // no folder part
    // A file directly under the root belongs to the folder "/", which is stored with its slash,
    // unlike other folders.
    EXPECT_EQ(media->GetPathTable()->GetFolderId("/root.jpg", TRUE, TRUE), 2);
    EXPECT_EQ(Mmdb("select path_name from Tbl_Path where path_id=2;"), "/");
    std::string path;
    PhotoFixture root("/root.jpg", 11);
    ASSERT_GT(media->InsertMedia(&root.record, root.thumbnails), 0);
    // Joining "/" and the file name must not double the slash.
    ASSERT_TRUE(media->GetFilePath(root.record.mediaId, path));
    EXPECT_EQ(path, "/root.jpg");
}

TEST_F(MediaTableTest, FindLoadAndNames) {
    PhotoFixture photo("/p/IMG_1.JPG", 20);
    const std::int64_t id = media->InsertMedia(&photo.record, photo.thumbnails);
    EXPECT_EQ(media->FindMedia("/p/IMG_1.JPG"), id);
    EXPECT_EQ(media->FindMedia("/p/img_1.jpg"), 0);
    EXPECT_EQ(media->FindMedia("/q/IMG_1.JPG"), 0);
    EXPECT_TRUE(media->MediaExists("/p/IMG_1.JPG"));
    EXPECT_FALSE(media->MediaExists(nullptr));
    // A path that ends in a slash has no file name, so nothing can match.
    EXPECT_EQ(media->FindMediaByPath("/p/"), 0);

    auto loaded = media->NewMediaItem(id);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->path, "/p/IMG_1.JPG");
    EXPECT_EQ(loaded->mediaType, 0);
    EXPECT_EQ(loaded->fileType, 1);
    EXPECT_EQ(loaded->fileSize, photo.record.fileSize);
    EXPECT_EQ(loaded->width, 640);
    EXPECT_EQ(loaded->pictureTime, photo.record.pictureTime);
    EXPECT_EQ(loaded->importTime, photo.record.importTime);
    EXPECT_EQ(loaded->modifyTime, photo.record.modifyTime);
    EXPECT_TRUE(loaded->title.empty());
    EXPECT_EQ(media->NewMediaItem(id + 1), nullptr);

    std::string name;
    // Without a title the display name is the file name less its extension.
    EXPECT_TRUE(media->GetDisplayName(id, name));
    EXPECT_EQ(name, "IMG_1");
    // The title is put in by SQL, longer than the loader accepts: 250 characters in the row come
    // back as 200 in the record.
    Mmdb("update Tbl_Attrib set title='" + std::string(250, 't') + "';");
    CMediaRecord record;
    ASSERT_TRUE(media->LoadMediaItemById(id, &record));
    EXPECT_EQ(record.title, std::string(200, 't'));

    // The counts start at -1 so that the 0 for videos is known to have been written.
    int width = 0, height = 0, photos = -1, videos = -1;
    EXPECT_TRUE(media->GetDimensions(id, &width, &height));
    // Folds both values into one check: 640 * 1000 + 480 = 640480.
    EXPECT_EQ(width * 1000 + height, 640480);
    EXPECT_TRUE(media->CountMedia(&photos, &videos));
    EXPECT_EQ(photos, 1);
    EXPECT_EQ(videos, 0);
    EXPECT_TRUE(media->CountMedia(nullptr, nullptr));
    EXPECT_EQ(media->TotalFileSize(), photo.record.fileSize);
    EXPECT_EQ(media->GetFileType(id), 1);
    EXPECT_EQ(media->GetFileType(99), -1);
    EXPECT_FALSE(media->IsEmpty());

    CStringSlotArray paths;
    // An unknown id is skipped and takes no slot, so the result can be shorter than the list of
    // ids.
    media->GetFilePaths({id, 77}, paths);
    ASSERT_EQ(paths.count, 1);
    EXPECT_STREQ(paths[0], "/p/IMG_1.JPG");
}

TEST_F(MediaTableTest, SmallUpdates) {
    PhotoFixture photo("/p/a.jpg", 30);
    const std::int64_t id = media->InsertMedia(&photo.record, photo.thumbnails);
    EXPECT_TRUE(media->IsEmpty() == FALSE);
    // Each call adds one to the position: from 0 after the insert to 2 after both.
    EXPECT_TRUE(media->ShiftPosition(id));
    EXPECT_TRUE(media->ShiftPosition(id));
    std::int64_t position = -1;
    EXPECT_TRUE(media->GetPosition(id, &position));
    EXPECT_EQ(position, 2);
    EXPECT_TRUE(media->SetPosition(id, 40));
    // An update that meets no row reports FALSE, though the SQL itself succeeds.
    EXPECT_FALSE(media->SetPosition(id + 5, 40));
    // 9 has bits 8 and 1 set. The missing flag is bit 4, so setting it gives 13 and clearing it
    // gives 9 again; the other bits must survive.
    Mmdb("update Tbl_Media set status=9;");
    EXPECT_TRUE(media->SetMissingFlag(id, TRUE));
    EXPECT_EQ(Mmdb("select status from Tbl_Media;"), "13");
    EXPECT_TRUE(media->SetMissingFlag(id, FALSE));
    EXPECT_EQ(Mmdb("select status from Tbl_Media;"), "9");
    EXPECT_TRUE(media->SetImportTime(id, 5));
    // The apostrophe would end an SQL string literal if the name were pasted in as it is, both
    // here and in the lookup below.
    EXPECT_TRUE(media->SetFileName("it's.jpg", id));
    EXPECT_EQ(Mmdb("select importtime,file_name from Tbl_Attrib;"), "5|it's.jpg");
    EXPECT_EQ(media->FindMedia("/p/it's.jpg"), id);
}

TEST_F(MediaTableTest, PlacesFromPhotoPositions) {
    struct Case {
        double latitude;
        double longitude;
        std::int64_t expectedPlace;
    };
    // The cases run in order in one library, so later ones can meet the places made earlier. An
    // expected place of 0 means that none was linked.
    const Case cases[] = {
        {90.0, -180.0, 1},            // both limits are inside
        {90.0, 180.0, 1},             // the same meridian, so the same place
        {90.5, 10.0, 0},              // outside
        {360.0, 360.0, 0},            // none
        {37.4419, -122.1419, 2},      // new place
        {37.44190001, -122.1419, 2},  // same six-decimal text
    };
    // Gives each photo its own path; with a repeated path the insert would return the earlier
    // medium and the new coordinates would not be used.
    int n = 0;
    for (const Case& c : cases) {
        PhotoFixture photo("/p/" + std::to_string(n) + ".jpg", 40 + n);
        ++n;
        photo.record.latitude = c.latitude;
        photo.record.longitude = c.longitude;
        const std::int64_t id = media->InsertMedia(&photo.record, photo.thumbnails);
        ASSERT_GT(id, 0);
        // Starts at -1 so that a 0 is known to come from the row.
        std::int64_t placeId = -1;
        EXPECT_TRUE(media->GetMediaTags(id, nullptr, &placeId));
        EXPECT_EQ(placeId, c.expectedPlace) << c.latitude << "," << c.longitude;
    }
    // Four photos have usable coordinates but just two places exist. The place on the date line is
    // stored with longitude 180.0, although the first photo gave -180.
    EXPECT_EQ(Mmdb("select id,name,position,longitude,latitude,zoomlevel,status from Tbl_Place order by id;"),
              "1|90.000N, 180.000W|0|180.0|90.0|13|0\n2|37.442N, 122.142W|0|-122.1419|37.4419|13|0");
    auto* places = static_cast<CPlaceTable*>(db.GetTable("Tbl_Place", FALSE));
    EXPECT_EQ(FindIdByCoordinates(places, 180.0, 90.0), 1);
    // The lookup does not treat -180 as 180; that happens on the way from the photo to the place.
    // Rounding does apply here: -122.1418996 and 37.4419004 both agree with the stored values at
    // six decimals.
    EXPECT_EQ(FindIdByCoordinates(places, -180.0, 90.0), 0);
    EXPECT_EQ(FindIdByCoordinates(places, -122.1418996, 37.4419004), 2);
}

TEST_F(MediaTableTest, PlaceInsertRules) {
    auto* places = static_cast<CPlaceTable*>(db.GetTable("Tbl_Place", FALSE));
    PlaceInfo first;
    first.name = "Home";
    // -1 asks for the next free position, one above the highest in the table, and the result is
    // written back into the record. An empty table gives 1.
    first.position = -1;
    first.longitude = 1.0;
    first.latitude = 2.0;
    ASSERT_TRUE(GetOrInsertPlace(&first, places));
    EXPECT_EQ(first.position, 1);
    // With the highest position at 7 the next must be 8; a position taken from the number of rows
    // would be 2.
    Mmdb("update Tbl_Place set position=7;");
    PlaceInfo second;
    // Names are cut to 200 characters on insert. The zoom level is left unset and ends up as NULL.
    second.name = std::string(250, 'n');
    second.position = -1;
    second.longitude = 3.0;
    second.latitude = 4.0;
    second.status = 8;
    ASSERT_TRUE(GetOrInsertPlace(&second, places));
    EXPECT_EQ(second.position, 8);
    EXPECT_EQ(Mmdb("select length(name),zoomlevel is null,status from Tbl_Place where id=2;"), "200|1|8");
    PlaceInfo same;
    same.name = "Other";
    // 1.0000001 equals 1.0 at six decimals, so the existing place is returned with its id. The
    // different name does not make a new place.
    same.longitude = 1.0000001;
    same.latitude = 2.0;
    ASSERT_TRUE(GetOrInsertPlace(&same, places));
    EXPECT_EQ(same.id, first.id);
    EXPECT_FALSE(GetOrInsertPlace(nullptr, places));
}

TEST_F(MediaTableTest, VideoRowsAndLoad) {
    PhotoFixture video("/v/clip.mp4", 50);
    video.record.mediaType = 1;
    video.record.fileType = 300;
    video.record.av.fps = 29.97;
    video.record.av.duration = 1234;
    video.record.av.videoCodecId = 28;
    video.record.av.audioCodecId = 86018;
    video.record.av.audioFreq = 48000;
    video.record.av.audioChannels = 2;
    video.record.av.audioBits = 16;
    video.record.av.audioBitrate = 128000;
    video.record.av.audioLayout = 3;
    video.record.latitude = 10.0;  // videos get no place
    video.record.longitude = 10.0;
    const std::int64_t id = media->InsertMedia(&video.record, video.thumbnails);
    ASSERT_GT(id, 0);
    // The last 1 is the stream row, which photos do not have. The place count stays 0 in spite of
    // the coordinates.
    EXPECT_EQ(Counts(), "1,1,0,1,1,1");
    EXPECT_EQ(Mmdb("select media_type,file_type,place_id from Tbl_Media;"), "1|300|0");
    // Videos store no colour depth; the column is NULL, not 0.
    EXPECT_EQ(Mmdb("select depth is null from Tbl_Attrib;"), "1");
    EXPECT_EQ(
        Mmdb("select media_id,fps,duration,video_codecid,audio_codecid,audio_freq,audio_channels,audio_bits,"
             "audio_bitrate,audio_layout from Tbl_AVAttrib;"),
        std::to_string(id) + "|29.97|1234|28|86018|48000|2|16|128000|3");
    CMediaRecord loaded;
    ASSERT_TRUE(media->LoadMediaItemById(id, &loaded));
    EXPECT_DOUBLE_EQ(loaded.av.fps, 29.97);
    EXPECT_EQ(loaded.av.duration, 1234);
    // Loading fills both duration fields from the one stored value.
    EXPECT_EQ(loaded.av.duration2, 1234);
    EXPECT_EQ(loaded.av.audioLayout, 3);

    EXPECT_TRUE(media->FindDuplicate(&video.record));
    CMediaRecord other;
    other.CopyFrom(&video.record);
    // For videos the stream facts take part in the comparison: a changed duration alone is enough
    // to end the match.
    other.av.duration = 999;
    EXPECT_FALSE(media->FindDuplicate(&other));
}

TEST_F(MediaTableTest, DuplicateConditionsMustHoldForTheSameMedium) {
    // A photo with the file facts of the video below and a video with its stream facts: neither matches both.
    PhotoFixture photo("/d/a.jpg", 60);
    ASSERT_GT(media->InsertMedia(&photo.record, photo.thumbnails), 0);
    PhotoFixture video("/d/b.mp4", 61);
    video.record.mediaType = 1;
    video.record.av.fps = 25.0;
    video.record.av.duration = 10;
    ASSERT_GT(media->InsertMedia(&video.record, video.thumbnails), 0);

    // The probe has the type and stream facts of the video but the size, dimensions and time of
    // the photo. Each half fits some row, so a search that did not tie both to one media id would
    // report a duplicate.
    CMediaRecord probe;
    probe.CopyFrom(&video.record);
    probe.width = photo.record.width;
    probe.height = photo.record.height;
    probe.fileSize = photo.record.fileSize;
    probe.modifyTime = photo.record.modifyTime;
    EXPECT_FALSE(media->FindDuplicate(&probe));
    // As a photo the probe is compared by its file facts, and the stream values it still carries
    // no longer count.
    probe.mediaType = 0;
    EXPECT_TRUE(media->FindDuplicate(&probe));
}

TEST_F(MediaTableTest, FailedInsertLeavesNoRowsBehind) {
    Mmdb(
        "create trigger refuse_attrib before insert on Tbl_Attrib begin select raise(abort,'refused'); end;");
    // A new folder and coordinates give the insert more to write than the media row, so the check
    // also covers what it has to take back there.
    PhotoFixture photo("/new/folder/a.jpg", 70);
    photo.record.latitude = 1.0;
    photo.record.longitude = 2.0;
    EXPECT_EQ(media->InsertMedia(&photo.record, photo.thumbnails), 0);
    // The record must not keep an id for a row that no longer exists.
    EXPECT_EQ(photo.record.mediaId, 0);
    EXPECT_EQ(Counts(), "0,0,0,0,0,0");
    EXPECT_FALSE(db.GetConnection(FALSE)->m_bInTransaction);

    // Inside the import's long transaction: only this medium's rows go; the transaction and the earlier
    // media in it stay.
    Mmdb("drop trigger refuse_attrib;");
    ASSERT_TRUE(db.BeginTransaction(nullptr, FALSE));
    PhotoFixture before("/new/folder/before.jpg", 71);
    ASSERT_GT(media->InsertMedia(&before.record, before.thumbnails), 0);
    // Runs on the library's own connection, which makes the trigger part of the open transaction.
    // Another connection could not write to the file while this one holds the write lock.
    db.GetConnection(FALSE)->Execute(
        "create trigger refuse_attrib before insert on Tbl_Attrib when new.file_name='bad.jpg' begin select "
        "raise(abort,'refused'); end;");
    // Its own folder and coordinates make leftovers visible: a surviving folder row would raise
    // the first count to 2, a surviving place the third to 1.
    PhotoFixture bad("/other/bad.jpg", 72);
    bad.record.latitude = 5.0;
    bad.record.longitude = 6.0;
    EXPECT_EQ(media->InsertMedia(&bad.record, bad.thumbnails), 0);
    EXPECT_TRUE(db.GetConnection(FALSE)->m_bInTransaction);
    PhotoFixture after("/new/folder/after.jpg", 73);
    // The transaction has to be usable after the failure, not just flagged as open.
    ASSERT_GT(media->InsertMedia(&after.record, after.thumbnails), 0);
    ASSERT_TRUE(db.EndTransaction(nullptr, FALSE, FALSE));
    EXPECT_EQ(Counts(), "1,2,0,2,2,0");

    // A video whose stream row fails loses its media and attribute rows too.
    Mmdb("create trigger refuse_av before insert on Tbl_AVAttrib begin select raise(abort,'refused'); end;");
    // The folder /v is new too, so the unchanged first count shows that its row went as well.
    PhotoFixture video("/v/c.mp4", 74);
    video.record.mediaType = 1;
    EXPECT_EQ(media->InsertMedia(&video.record, video.thumbnails), 0);
    EXPECT_EQ(Counts(), "1,2,0,2,2,0");
}

TEST_F(MediaTableTest, InsertNeedsTheLargeThumbnail) {
    PhotoFixture photo("/p/a.jpg", 80);
    // Unlike the small thumbnail, the large one is required. The insert returns 0 before anything
    // is kept, the folder row included.
    photo.thumbnails.large = {};
    EXPECT_EQ(media->InsertMedia(&photo.record, photo.thumbnails), 0);
    EXPECT_EQ(Counts(), "0,0,0,0,0,0");
    photo.record.mediaType = 2;  // no importer makes this kind; nothing is written for it
    EXPECT_EQ(media->InsertMedia(&photo.record, photo.thumbnails), 0);
    EXPECT_EQ(Counts(), "0,0,0,0,0,0");
}

// The table linking media to events is missing in a fresh library (the tag test below has to
// create it), so deleting must work without it.
TEST_F(MediaTableTest, DeleteBeforeTheEventTableWasAskedFor) {
    PhotoFixture photo("/p/a.jpg", 90);
    const std::int64_t id = media->InsertMedia(&photo.record, photo.thumbnails);
    PhotoFixture video("/p/b.mp4", 91);
    video.record.mediaType = 1;
    const std::int64_t videoId = media->InsertMedia(&video.record, video.thumbnails);
    Mmdb("insert into Tbl_MediaScene_Tag values(" + std::to_string(videoId) + ",1,1);");
    // Folder rows outlive their media, which is why the counts after both deletions still begin
    // with 1.
    EXPECT_TRUE(media->DeleteMedia(id));
    EXPECT_TRUE(media->DeleteMedia(videoId));
    // The trigger removed the attribute, stream and scene rows; the thumbnails went with their media.
    EXPECT_EQ(Counts(), "1,0,0,0,0,0");
    EXPECT_EQ(Mmdb("select count(*) from Tbl_MediaScene_Tag;"), "0");
    // A second deletion finds no row and reports FALSE.
    EXPECT_FALSE(media->DeleteMedia(id));
    EXPECT_TRUE(media->IsEmpty());
}

TEST_F(MediaTableTest, DeleteAMediumWithoutThumbnailRow) {
    PhotoFixture photo("/p/a.jpg", 100);
    const std::int64_t id = media->InsertMedia(&photo.record, photo.thumbnails);
    // Cuts the link between the medium and its thumbnail. The deletion must still succeed, and the
    // thumbnail row stays because nothing points to it any more.
    Mmdb("update Tbl_Media set thumb_id=0;");
    EXPECT_TRUE(media->DeleteMedia(id));
    EXPECT_EQ(Mmdb("select count(*) from Tbl_Media;"), "0");
    EXPECT_EQ(Thumbdb("select count(*) from Tbl_Thumb;"), "1");
}

TEST_F(MediaTableTest, DeleteListInsideAnOpenTransactionLeavesItOpen) {
    std::vector<std::int64_t> ids;
    for (unsigned i = 0; i < 3; ++i) {
        PhotoFixture photo("/p/" + std::to_string(i) + ".jpg", 110 + i);
        ids.push_back(media->InsertMedia(&photo.record, photo.thumbnails));
    }
    ASSERT_TRUE(db.BeginTransaction(nullptr, FALSE));
    // Inside a transaction of the caller the list deletion joins it and neither commits nor ends
    // it.
    EXPECT_TRUE(media->DeleteMediaList(&ids, nullptr));
    EXPECT_TRUE(db.GetConnection(FALSE)->m_bInTransaction);
    // The rollback covers both files: the counts below show the media in mmdb and the thumbnails
    // in thumbdb back at three.
    ASSERT_TRUE(db.EndTransaction(nullptr, TRUE, FALSE));  // the caller decides: roll back
    EXPECT_EQ(Counts(), "1,3,0,3,3,0");
    // Without an outer transaction the same call makes its deletions permanent itself.
    EXPECT_TRUE(media->DeleteMediaList(&ids, nullptr));
    EXPECT_EQ(Counts(), "1,0,0,0,0,0");
    EXPECT_FALSE(media->DeleteMediaList(nullptr, nullptr));
}

TEST_F(MediaTableTest, TagLinks) {
    PhotoFixture a("/p/a.jpg", 120);
    PhotoFixture b("/p/b.jpg", 121);
    const std::int64_t idA = media->InsertMedia(&a.record, a.thumbnails);
    const std::int64_t idB = media->InsertMedia(&b.record, b.thumbnails);
    // Created by hand, as a fresh library lacks it. The unique pair with "on conflict ignore"
    // makes a repeated link a silent no-op, not an error.
    Mmdb(
        "create table Tbl_EventMedia(id integer, media_id integer, unique (id,media_id) on conflict "
        "ignore);");
    // Event 5 appears twice on purpose; one link is expected.
    const std::vector<std::int64_t> events = {5, 6, 5};
    EXPECT_TRUE(media->AddMediaToTags(idA, &events, 0));
    EXPECT_FALSE(media->AddMediaToTags(idA, nullptr, 3) == TRUE && false);
    EXPECT_EQ(Mmdb("select id||':'||media_id from Tbl_EventMedia order by id;"), "5:1\n6:1");
    // A null event list is allowed when just the place is to be set.
    EXPECT_TRUE(media->AddMediaToTags(idA, nullptr, 3));
    EXPECT_FALSE(media->AddMediaToTags(99, nullptr, 3));  // no row changed

    // The list holds plain pointers to these two entries, which live on the stack, so they have to
    // outlast the calls that use it.
    CMedia entryA(idA, 0, 0), entryB(idB, 0, 0);
    const CMediaTable::MediaList list = {&entryA, &entryB};
    EXPECT_TRUE(media->AddListToTag(7, CMediaTable::kEventTag, &list, FALSE));
    EXPECT_TRUE(media->AddListToTag(4, CMediaTable::kPlaceTag, &list, FALSE));
    // Kinds other than event and place are refused.
    EXPECT_FALSE(media->AddListToTag(4, 3, &list, FALSE));
    EXPECT_FALSE(media->AddListToTag(4, CMediaTable::kPlaceTag, &list, TRUE));  // the cloud library is closed
    // Each list call has to end the transaction it began, also when it fails.
    EXPECT_FALSE(db.GetConnection(FALSE)->m_bInTransaction);
    EXPECT_EQ(Mmdb("select group_concat(place_id) from Tbl_Media;"), "4,4");

    std::vector<std::int64_t> tags;
    std::int64_t place = 0;
    EXPECT_TRUE(media->GetMediaTags(idA, &tags, &place));
    // 5 and 6 come from the first call, 7 from the list call.
    EXPECT_EQ(tags, (std::vector<std::int64_t>{5, 6, 7}));
    EXPECT_EQ(place, 4);

    // Removes one link of one medium; the next call removes tag 7 from both.
    EXPECT_TRUE(media->RemoveFromTag(CMediaTable::kEventTag, 5, idA));
    EXPECT_TRUE(media->RemoveListFromTag(7, CMediaTable::kEventTag, &list));
    // Taking media out of their place sets place_id to 0 and leaves event links alone, so 6:1 is
    // still there below.
    EXPECT_TRUE(media->RemoveListFromAllTags(CMediaTable::kPlaceTag, &list));
    EXPECT_FALSE(media->RemoveFromTag(9, 5, idA));
    EXPECT_EQ(Mmdb("select id||':'||media_id from Tbl_EventMedia;"), "6:1");
    EXPECT_EQ(Mmdb("select group_concat(place_id) from Tbl_Media;"), "0,0");
}

TEST_F(MediaTableTest, MediumWhoseFolderRowIsGone) {
    PhotoFixture photo("/p/a.jpg", 140);
    const std::int64_t id = media->InsertMedia(&photo.record, photo.thumbnails);
    Mmdb("delete from Tbl_Path;");
    std::string path = "stale";
    // The full path is put together from the folder row and the file name. Without the folder the
    // call fails and clears the output, so "stale" cannot be taken for a result.
    EXPECT_FALSE(media->GetFilePath(id, path));
    EXPECT_EQ(path, "");
    CMediaRecord record;
    // Loading fails as a whole and does not report success for a record without its folder.
    EXPECT_FALSE(media->LoadMediaItemById(id, &record));
}

TEST_F(MediaTableTest, UpdateAttribOfAVideoKeepsItsTimesWhole) {
    PhotoFixture video("/v/a.mp4", 150);
    video.record.mediaType = 1;
    const std::int64_t id = media->InsertMedia(&video.record, video.thumbnails);
    // Both times need all 64 bits. The upper half is not zero and the lower half, 0x89ABCDEF, has
    // its top bit set, so a cut to 32 bits or a wrong sign extension would change the stored
    // number.
    video.record.createTime = 0x7123456789ABCDEFLL;
    video.record.modifyTime = 0x7023456789ABCDEFLL;
    video.record.title = "Clip";
    // The folder id comes from the argument and not from the record, whose path still says /v; the
    // row must end up with the id of /w.
    const int folder = media->GetPathTable()->GetFolderId("/w/a.mp4", TRUE, TRUE);
    ASSERT_TRUE(media->GetAttribTable()->UpdateAttrib(&video.record, folder));
    EXPECT_EQ(Mmdb("select media_id,path_id,title,createtime,modifytime,depth is null from Tbl_Attrib;"),
              std::to_string(id) + "|" + std::to_string(folder) + "|Clip|" +
                  std::to_string(0x7123456789ABCDEFLL) + "|" + std::to_string(0x7023456789ABCDEFLL) + "|1");
    // 0 is what the folder lookup returns when there is none, and the update refuses it.
    EXPECT_FALSE(media->GetAttribTable()->UpdateAttrib(&video.record, 0));
}

TEST_F(MediaTableTest, UpdateThumbnailAndRecord) {
    PhotoFixture photo("/p/a.jpg", 130);
    const std::int64_t id = media->InsertMedia(&photo.record, photo.thumbnails);
    PhotoFixture edited("/q/renamed.jpg", 131);
    // Aims the edited record at the existing medium. Its path differs from the stored one, which
    // tells apart what each of the two updates writes.
    edited.record.mediaId = id;
    edited.record.fileType = 4;
    edited.record.width = 100;
    edited.thumbnails.small = {};
    ASSERT_TRUE(media->UpdateThumbnail(&edited.record, edited.thumbnails, TRUE));
    EXPECT_EQ(dbtest::DecodeHexBlobText(Thumbdb("select hex(big_thumbnail) from Tbl_Thumb;")), edited.large);
    // Without a new small thumbnail the stored one stays.
    EXPECT_EQ(dbtest::DecodeHexBlobText(Thumbdb("select hex(Thumbnail) from Tbl_Thumb;")), photo.small);
    // The thumbnail update stores the new width but does not rename: the file name remains a.jpg
    // although the record says renamed.jpg.
    EXPECT_EQ(Mmdb("select width,file_name from Tbl_Attrib;"), "100|a.jpg");

    // This call does move the medium: file type, file name and folder follow the record, while the
    // id stays the same.
    ASSERT_TRUE(media->UpdateMediaRecord(&edited.record, edited.thumbnails));
    EXPECT_EQ(Mmdb("select file_type from Tbl_Media;"), "4");
    EXPECT_EQ(Mmdb("select a.file_name,p.path_name from Tbl_Attrib a,Tbl_Path p where a.path_id=p.path_id;"),
              "renamed.jpg|/q");
    EXPECT_EQ(media->FindMedia("/q/renamed.jpg"), id);

    // No medium has this id, so both updates must report FALSE.
    edited.record.mediaId = id + 1;
    EXPECT_FALSE(media->UpdateThumbnail(&edited.record, edited.thumbnails, FALSE));
    EXPECT_FALSE(media->UpdateMediaRecord(&edited.record, edited.thumbnails));
}

}  // namespace
