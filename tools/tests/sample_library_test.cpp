// The sample library of the built program folder, read back with the sqlite3 tool and djpeg, and opened as
// the program opens it after copying it at its first start.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/db/MediaDb.h"
#include "core/db/MediaEntries.h"
#include "core/db/MediaTable.h"
#include "core/db/ThumbTable.h"
#include "media/image/ImgBlock.h"
#include "tests/support/Commands.h"
#include "tests/support/TempDir.h"
#include "tools/sample/Scenes.h"
#include "tools/tests/SampleTestUtil.h"

using namespace sample_test;
using test_support::CommandOutput;
using test_support::Quote;
using test_support::RunCommand;

namespace {

std::string Sql(const std::string& query) {
    const auto result =
        RunCommand("sqlite3 " + Quote(kProgramDir + "/mmdb.ori") + " " +
                   Quote("attach " + Quote(kProgramDir + "/thumbdb.ori") + " as thumbdb; " + query));
    EXPECT_TRUE(result.Ok()) << query << "\n" << result.errors;
    return result.output;
}

// A library folder holding copies of the two files, as the program makes at its first start.
std::string CopyAsLibrary(const std::string& folder) {
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(kProgramDir + "/mmdb.ori", folder + "/mmdb");
    std::filesystem::copy_file(kProgramDir + "/thumbdb.ori", folder + "/thumbdb");
    return folder;
}

}  // namespace

TEST(SampleLibrary, HoldsEverySamplePictureOnceFromTheSampleFolder) {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(kSampleDir))
        files.insert(entry.path().filename());
    std::set<std::string> authored;
    for (const sample::Scene& scene : sample::Scenes())
        authored.insert(scene.fileName);
    EXPECT_EQ(files, authored);
    ASSERT_GE(files.size(), 8u);

    EXPECT_EQ(
        Sql("select count(*), count(distinct thumb_id), min(media_type), max(media_type) from Tbl_Media;"),
        std::to_string(files.size()) + "|" + std::to_string(files.size()) + "|0|0\n");
    // One folder, path_id 1: the one the program points at its own sample folder when it copies the library.
    EXPECT_EQ(Sql("select path_id, path_name from Tbl_Path;"), "1|" + kSampleDir + "\n");
    std::string names;
    for (const std::string& file : files)
        names += file + "\n";
    EXPECT_EQ(Sql("select file_name from Tbl_Attrib where path_id = 1 order by file_name;"), names);
    EXPECT_EQ(Sql("select count(*) from Tbl_Attrib where width = 1600 and height = 1200;"),
              std::to_string(files.size()) + "\n");
}

TEST(SampleLibrary, EveryPictureHasBothThumbnailsThatDecode) {
    std::string expected;
    for (const sample::Scene& scene : sample::Scenes())
        expected += std::string(scene.fileName) + "|1|1|1\n";
    EXPECT_EQ(
        Sql("select a.file_name, length(t.Thumbnail) > 0, length(t.big_thumbnail) > 0, length(t.Avgl) > 0 "
            "from Tbl_Media m join Tbl_Attrib a on a.media_id = m.media_id "
            "join thumbdb.Tbl_Thumb t on t.Thumb_id = m.thumb_id order by a.file_name;"),
        expected);

    // The stored bytes, taken out of their column text by the library, are JPEGs djpeg decodes: 320 x 240
    // and 128 x 96 for the 4:3 pictures.
    test_support::TempDir dir("sample-thumbs");
    MediaDb db;
    ASSERT_EQ(db.Open(CopyAsLibrary(dir / "library").c_str()), TRUE);
    auto* thumbs = dynamic_cast<CThumbTable*>(db.GetTable("thumbdb.Tbl_Thumb", FALSE));
    ASSERT_TRUE(thumbs);
    for (std::int64_t mediaId = 1; mediaId <= std::int64_t(sample::Scenes().size()); ++mediaId) {
        for (const bool small : {false, true}) {
            std::vector<BYTE> bytes;
            ASSERT_TRUE(thumbs->LoadThumbnailBlob(mediaId, bytes, small ? TRUE : FALSE)) << mediaId;
            const std::string jpeg = dir / "thumbnail.jpg";
            std::ofstream(jpeg, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            const std::string header = CommandOutput("djpeg -pnm " + Quote(jpeg) + " | head -c 16");
            EXPECT_EQ(header.substr(0, small ? 10 : 11), small ? "P6\n128 96\n" : "P6\n320 240\n") << mediaId;
        }
    }
    db.Close();
}

TEST(SampleLibrary, DatesAndPlacesAsAuthored) {
    for (const sample::Scene& scene : sample::Scenes()) {
        const std::string where = " where a.file_name = '" + std::string(scene.fileName) + "';";
        EXPECT_EQ(
            Sql("select m.picturetime from Tbl_Media m join Tbl_Attrib a on a.media_id = m.media_id" + where),
            std::to_string(TicksOf(scene.takenAt)) + "\n")
            << scene.fileName;
        const std::string place = Sql(
            "select p.latitude, p.longitude from Tbl_Media m join Tbl_Attrib a on a.media_id = m.media_id "
            "join Tbl_Place p on p.id = m.place_id" +
            where);
        if (!scene.place) {
            EXPECT_EQ(place, "") << scene.fileName;
            continue;
        }
        double latitude = 0, longitude = 0;
        ASSERT_EQ(std::sscanf(place.c_str(), "%lf|%lf", &latitude, &longitude), 2) << scene.fileName << place;
        // Written as hundredths of an arc second.
        EXPECT_NEAR(latitude, scene.place->latitude, 1e-5) << scene.fileName;
        EXPECT_NEAR(longitude, scene.place->longitude, 1e-5) << scene.fileName;
    }
    int placed = 0;
    for (const sample::Scene& scene : sample::Scenes())
        placed += scene.place ? 1 : 0;
    EXPECT_EQ(Sql("select count(*) from Tbl_Place;"), std::to_string(placed) + "\n");
}

TEST(SampleLibrary, OpensAfterTheFirstStartCopyWithItsFolderMoved) {
    // What the program does at its first start: copy the two files into the library folder and point
    // path_id 1 at the sample folder of wherever the program lives.
    test_support::TempDir dir("sample-first-start");
    const std::string library = CopyAsLibrary(dir / "library"), moved = dir / "installed/sample";
    ASSERT_TRUE(
        RunCommand("sqlite3 " + Quote(library + "/mmdb") + " " +
                   Quote("update or ignore Tbl_Path set path_name=" + Quote(moved) + " where path_id=1;"))
            .Ok());

    MediaDb db;
    ASSERT_EQ(db.Open(library.c_str()), TRUE);
    auto* media = dynamic_cast<CMediaTable*>(db.GetTable("Tbl_Media", FALSE));
    ASSERT_TRUE(media);
    std::int64_t mediaId = 1;
    for (const sample::Scene& scene : sample::Scenes()) {
        std::string path;
        ASSERT_EQ(media->GetFilePath(mediaId, path), TRUE) << mediaId;
        EXPECT_EQ(path, moved + "/" + scene.fileName);
        CMedia entry(mediaId, 0, 0);
        const auto thumbnail = db.LoadThumbnail(&entry, 160, 160, 0);
        ASSERT_TRUE(thumbnail) << scene.fileName;
        EXPECT_EQ(thumbnail->width, 160);
        EXPECT_EQ(thumbnail->height, 120);
        ++mediaId;
    }
    EXPECT_TRUE(db.LostThumbnails().empty());
    db.Close();
}
