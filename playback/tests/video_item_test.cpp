// The video media object as the import and the factory make it, before the players bring frame grabbing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "media/items/CreateMediaObject.h"
#include "media/items/VideoItemFactory.h"
#include "playback/VideoItem.h"

namespace {

class TempFile {
  public:
    explicit TempFile(const std::string& name, size_t size) {
        m_path = (std::filesystem::temp_directory_path() /
                  ("vistrelle-video-" + std::to_string(::getpid()) + name))
                     .string();
        std::ofstream(m_path, std::ios::binary) << std::string(size, '\0');
    }
    ~TempFile() { std::remove(m_path.c_str()); }
    const std::string& Path() const { return m_path; }

  private:
    std::string m_path;
};

}  // namespace

TEST(VideoItem, MadeAsAnUnopenedVideoRecord) {
    CVideoItem item("/videos/holiday.mp4");
    EXPECT_EQ(item.mediaType, 1);
    EXPECT_EQ(item.fileType, -1);
    EXPECT_EQ(item.path, "/videos/holiday.mp4");
    EXPECT_EQ(item.fileSize, 0);
    EXPECT_FALSE(item.decodedPicture);
    EXPECT_EQ(item.longitude, 360.0);
    EXPECT_FALSE(item.LoadImage(320, 240, 32, nullptr));

    // Deleted through the media object's virtual destructor.
    std::unique_ptr<CMediaObject> asObject = std::make_unique<CVideoItem>("/videos/a.avi");
    EXPECT_EQ(asObject->mediaType, 1);
}

TEST(VideoItem, ThumbnailFailsCleanlyButReadsTheFile) {
    TempFile video(".mp4", 4321);
    CVideoItem item(video.Path().c_str());
    EXPECT_EQ(item.LoadThumbnail(320, 320, TRUE, FALSE, 20, 20, 10), 0) << "no frame can be grabbed yet";
    EXPECT_EQ(item.fileSize, 4321);
    EXPECT_NE(item.pictureTime, 0);
    EXPECT_FALSE(item.thumbnail);

    CVideoItem missing("/no/such/video.mp4");
    EXPECT_EQ(missing.LoadThumbnail(320, 320, TRUE, FALSE, 20, 20, 10), 0);
    EXPECT_EQ(missing.fileSize, 0);
    EXPECT_EQ(missing.title, "");
}

// Once the program has registered the players' maker, the media factory makes video items for video codes.
TEST(VideoItem, RegisteredAsTheMakerOfVideoObjects) {
    RegisterVideoItems();
    auto video = CreateMediaObject(kMediaTypeUnknown, "/videos/holiday.mpg");
    ASSERT_TRUE(dynamic_cast<CVideoItem*>(video.get()));
    EXPECT_EQ(video->mediaType, 1);
    EXPECT_EQ(video->fileType, kMediaTypeMpeg);
    EXPECT_EQ(video->path, "/videos/holiday.mpg");
    RegisterVideoItemFactory(nullptr);
}
