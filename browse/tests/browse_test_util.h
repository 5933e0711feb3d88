// Helpers of the browse model tests: a library made by the project's own import of fixture pictures (made
// once with ImageMagick and exiftool), the model and operations over it with a fixed name measurer, and the
// sqlite3 tool to read the files back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "browse/model/LibraryOps.h"
#include "browse/model/NameMeasurer.h"
#include "browse/model/TagModel.h"
#include "core/db/MediaDb.h"
#include "media/items/MediaObject.h"
#include "media/items/MediaObjectMaker.h"
#include "shell/app/LibraryMode.h"
#include "tests/support/Commands.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace browsetest {

using test_support::CommandOutput;
using test_support::Quote;

// Seven pixels a byte; a name of no bytes draws nothing.
class FixedMeasurer : public INameMeasurer {
  public:
    int MeasureName(const char* name) override {
        return name ? 7 * static_cast<int>(std::string(name).size()) : 0;
    }
};

// One fixture picture: where it lies below the pictures folder, its EXIF date and, for some, a GPS position.
struct FixturePicture {
    const char* path;
    const char* date;  // EXIF "YYYY:MM:DD hh:mm:ss"
    const char* gps;   // exiftool arguments, or null
};

inline const std::vector<FixturePicture>& FixturePictures() {
    static const std::vector<FixturePicture> pictures = {
        {"home/trip/a1.jpg", "2024:05:03 10:00:00",
         "-GPSLatitude=48.8584 -GPSLatitudeRef=N -GPSLongitude=2.2945 -GPSLongitudeRef=E"},
        {"home/trip/a2.jpg", "2024:05:17 11:00:00", nullptr},
        {"work/trip/b1.jpg", "2024:06:01 09:30:00", nullptr},
        {"work/Trip/c1.jpg", "2023:12:25 18:00:00",
         "-GPSLatitude=51.5007 -GPSLatitudeRef=N -GPSLongitude=0.1246 -GPSLongitudeRef=W"},
        {"work/Trip/c2.jpg", "2023:12:25 19:00:00",
         "-GPSLatitude=51.5007 -GPSLatitudeRef=N -GPSLongitude=0.1246 -GPSLongitudeRef=W"},
        {"misc/d1.jpg", "2023:01:10 08:00:00", nullptr},
    };
    return pictures;
}

// A picture of size x (size - 10) pixels (sizes tell pictures apart) with an EXIF date and optional GPS.
inline bool MakeFixture(const std::string& path, int size, const char* date, const char* gps = nullptr) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (!test_support::Magick("convert", "-size " + std::to_string(size) + "x" + std::to_string(size - 10) +
                                             " gradient:orange-navy -type TrueColor " + Quote(path)))
        return false;
    std::string exif = "exiftool -q -overwrite_original -DateTimeOriginal=" + Quote(date);
    if (gps) exif += std::string(" ") + gps;
    return test_support::RunQuiet(exif + " " + Quote(path));
}

// The fixture pictures, made once for the whole test program.
inline const std::string& FixtureFolder() {
    static test_support::TempDir folder("browse-pictures");
    static const bool made = [] {
        int size = 90;
        for (const FixturePicture& p : FixturePictures()) {
            if (!MakeFixture(folder.File(p.path), size, p.date, p.gps)) return false;
            size += 4;
        }
        return true;
    }();
    if (!made) ADD_FAILURE() << "the fixture pictures could not be made (ImageMagick, exiftool)";
    return folder.Path();
}

inline std::string FixturePath(const char* relative) {
    return FixtureFolder() + "/" + relative;
}

// A picture read and given its thumbnails as the import pool does, not yet in a library.
inline std::unique_ptr<CMediaObject> PreparedPicture(const std::string& path) {
    auto object = MediaObjectMaker::WithoutVideo().CreateMediaObject(kMediaTypeUnknown, path.c_str());
    if (!object || !object->LoadThumbnail(CMediaObject::kThumbnailBox, CMediaObject::kThumbnailBox, TRUE,
                                          FALSE, 70, 70, CMediaObject::kMinVideoDuration))
        return nullptr;
    object->PrepareThumbnails();
    return object;
}

class ModelLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"sqlite3", "exiftool"})
            if (!test_support::HaveProgram(tool)) VISTRELLE_FAIL_MISSING(std::string(tool) + " is needed");
        if (!test_support::HaveMagick()) VISTRELLE_FAIL_MISSING("ImageMagick is needed");
        SetCloudLibraryShown(false);
        library = dir.File("library");
        std::filesystem::create_directories(library);
        ASSERT_EQ(db.Open(library.c_str()), TRUE);
        db.m_minPictureWidth = 70;
        db.m_minPictureHeight = 70;
        model.SetNameMeasurer(&measurer);
    }
    void TearDown() override {
        model.FreeLists();
        db.Close();
        SetCloudLibraryShown(false);
    }

    // Imports every fixture picture the way the program imports a single file.
    std::vector<std::int64_t> ImportAll() {
        std::vector<std::int64_t> ids;
        db.BeginTransaction(nullptr, FALSE);
        for (const FixturePicture& p : FixturePictures()) {
            auto object = db.ImportMediaFile(FixturePath(p.path).c_str(), MediaObjectMaker::WithoutVideo());
            EXPECT_TRUE(object) << p.path;
            if (object) ids.push_back(object->mediaId);
        }
        db.EndTransaction(nullptr, FALSE, FALSE);
        return ids;
    }

    // The sqlite3 tool's answer on mmdb, rows joined by newlines.
    std::string Sql(const std::string& query) const {
        return CommandOutput("sqlite3 " + Quote(library + "/mmdb") + " " + Quote(query));
    }
    void SqlWrite(const std::string& statement) const {
        ASSERT_TRUE(test_support::RunQuiet("sqlite3 " + Quote(library + "/mmdb") + " " + Quote(statement)));
    }

    test_support::TempDir dir{"browse"};
    std::string library;
    MediaDb db;
    FixedMeasurer measurer;
    CTagModel model{db};
    CLibraryOps ops{db, model};
};

// "id|count" lines of a group list, in list order.
inline std::string GroupLines(const CTagTable::NodeList* list) {
    std::string text;
    if (!list) return text;
    for (const auto& group : *list)
        text += std::to_string(group->childCount) + "\n";
    return text;
}

// Media ids of a list of groups, in order, one a line.
inline std::string MediaLines(const CTagTable::NodeList* list) {
    std::string text;
    if (!list) return text;
    for (const auto& group : *list)
        if (group->children)
            for (const CLibraryEntry* entry : *group->children)
                text += std::to_string(entry->EntryId()) + "\n";
    return text;
}

inline std::string IdLines(const CTagTable::NodeList* list) {
    std::string text;
    if (!list) return text;
    for (const auto& node : *list)
        text += std::to_string(node->id) + "\n";
    return text;
}

// The lists a model that has cached nothing builds from the tables now (its date view made first).
struct FreshLists {
    FreshLists(MediaDb& db, INameMeasurer* measurer) : model(db) {
        model.SetNameMeasurer(measurer);
        model.SetCurrentView(kDateCategory);
    }
    const CTagTable::NodeList* All() { return model.GetMediaList(kTagCategory); }
    const CTagTable::NodeList* Places() { return model.GetCategoryList(kPlaceCategory, true); }
    const CTagTable::NodeList* Dates() { return model.GetCategoryList(kDateCategory, true); }
    const CTagTable::NodeList* Tags() { return model.GetCategoryList(kTagCategory, true); }

    CTagModel model;
};

// "kind id count" of every node holding media, and the list's total: a tree or group list as the panes see it
// (groups emptied by a patch are left out, as a list read afresh has none).
inline std::string TreeLines(const CTagTable::NodeList* list) {
    if (!list || list->empty()) return {};
    std::string text = "total " + std::to_string(list->front()->position) + "\n";
    for (const auto& node : *list)
        if (node->childCount > 0)
            text += std::to_string(node->kind) + " " + std::to_string(node->id) + " " +
                    std::to_string(node->childCount) + "\n";
    return text;
}

}  // namespace browsetest
