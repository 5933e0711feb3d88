// The frame's right status text of a medium, read from a real library: a photo of the local library with its
// EXIF date, and a video row of the cloud library.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "browse/tests/browse_test_util.h"
#include "core/db/WebMediaTable.h"
#include "frame/MediaStatus.h"
#include "media/files/MediaFileType.h"
#include "platform/base/FileTime.h"

namespace {

class FrameMediaStatus : public browsetest::ModelLibrary {};

std::string SizeText(double kilobytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1fKB", kilobytes);
    return text;
}

TEST_F(FrameMediaStatus, APhotoTellsItsNameFormatDateTakenPixelsAndSize) {
    const std::vector<std::int64_t> ids = ImportAll();
    ASSERT_FALSE(ids.empty());
    // The first fixture: home/trip/a1.jpg, 90 x 80 pixels, taken 2024:05:03 10:00:00.
    const auto bytes =
        std::filesystem::file_size(browsetest::FixturePath(browsetest::FixturePictures()[0].path));
    EXPECT_EQ(MediaStatusText(db, false, ids[0]),
              "a1, JPEG 05/03/2024 10:00 90x80 pixels " + SizeText(static_cast<double>(bytes) / 1024));
    EXPECT_EQ(MediaStatusText(db, false, 999999), "");
}

TEST_F(FrameMediaStatus, ACloudVideoTellsItsLength) {
    ASSERT_TRUE(db.OpenWebDatabase());
    SYSTEMTIME taken{};
    taken.wYear = 2023;
    taken.wMonth = 6;
    taken.wDay = 20;
    taken.wHour = 11;
    taken.wMinute = 5;
    FILETIME time{};
    ASSERT_TRUE(SystemTimeToFileTime(&taken, &time));
    WebMediaInfo row;
    row.key = "k";
    row.title = "clip";
    row.mediaType = 1;
    row.fileType = kMediaTypeWmv;
    row.size = 3 << 20;
    row.pictureTime = static_cast<std::int64_t>(platform::FileTimeToTicks(time));
    row.width = 1920;
    row.height = 1080;
    row.duration = 65000;
    auto* web = dynamic_cast<CWebMediaTable*>(db.GetTable("Tbl_Media", TRUE));
    ASSERT_TRUE(web && web->InsertMedia(&row));
    EXPECT_EQ(MediaStatusText(db, true, row.mediaId),
              "clip, WMV 06/20/2023 11:05 1920x1080 pixels 01:05 3.0MB");
    // Without a size of its own the pixels are left out.
    row.key = "k2";
    row.width = 0;
    ASSERT_TRUE(web->InsertMedia(&row));
    EXPECT_EQ(MediaStatusText(db, true, row.mediaId), "clip, WMV 06/20/2023 11:05 01:05 3.0MB");
    db.CloseWebDatabase();
}

}  // namespace
