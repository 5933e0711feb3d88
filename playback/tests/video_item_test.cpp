// The video media object as the import and the factory make it, before the players bring frame grabbing.
#include <gtest/gtest.h>

#include <string>

#include "media/items/MediaObjectMaker.h"
#include "playback/VideoItem.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

// Until a player can grab frames, a video gives no picture and has no place on the map.
TEST(VideoItem, GivesNoPictureAndNoPlace) {
    CVideoItem item("/videos/holiday.mp4");
    EXPECT_EQ(item.longitude, 360.0);
    EXPECT_FALSE(item.LoadImage(320, 240, 32, nullptr));
    EXPECT_FALSE(item.decodedPicture);
}

TEST(VideoItem, ThumbnailFailsCleanlyButReadsTheFile) {
    const test_support::TempDir dir("video");
    const std::string video = dir.File("holiday.mp4");
    test_support::WriteFileText(video, std::string(4321, '\0'));
    CVideoItem item(video.c_str());
    EXPECT_EQ(item.LoadThumbnail(320, 320, TRUE, FALSE, 20, 20, 10), 0) << "no frame can be grabbed yet";
    EXPECT_EQ(item.fileSize, 4321);
    EXPECT_NE(item.pictureTime, 0);
    EXPECT_FALSE(item.thumbnail);

    CVideoItem missing("/no/such/video.mp4");
    EXPECT_EQ(missing.LoadThumbnail(320, 320, TRUE, FALSE, 20, 20, 10), 0);
    EXPECT_EQ(missing.fileSize, 0);
    EXPECT_EQ(missing.title, "");
}

// A media object maker built with the players' video maker makes video items for video codes.
TEST(VideoItem, TheVideoMakerOfTheMediaObjectMaker) {
    const MediaObjectMaker videoItems(MakeVideoItem);
    auto video = videoItems.CreateMediaObject(kMediaTypeUnknown, "/videos/holiday.mpg");
    ASSERT_TRUE(dynamic_cast<CVideoItem*>(video.get()));
    EXPECT_EQ(video->mediaType, 1);
    EXPECT_EQ(video->fileType, kMediaTypeMpeg);
    EXPECT_EQ(video->path, "/videos/holiday.mpg");
}
