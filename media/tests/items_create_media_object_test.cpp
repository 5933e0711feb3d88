// The media object for a type code: a picture item, or a video object from the video maker the maker was
// built with.
#include <gtest/gtest.h>

#include <tuple>

#include "media/items/ImageItem.h"
#include "media/items/MediaObjectMaker.h"

namespace {

// What the players' video maker makes: a video object that remembers it was made here.
class TestVideo : public CMediaObject {
  public:
    explicit TestVideo(const char* filePath) : CMediaObject(filePath) { mediaType = 1; }
    std::unique_ptr<CImgBlock> LoadImage(int, int, int, CDDrawDisplay*) override { return nullptr; }
    int LoadThumbnail(int, int, BOOL, BOOL, int, int, int) override { return 0; }
};

std::unique_ptr<CMediaObject> MakeTestVideo(const char* path) {
    return std::make_unique<TestVideo>(path);
}

}  // namespace

TEST(MediaObjectMaker, PicturesAlwaysVideosOnlyFromItsVideoMaker) {
    const MediaObjectMaker withoutVideo = MediaObjectMaker::WithoutVideo();
    const MediaObjectMaker withVideo(MakeTestVideo);
    for (const MediaObjectMaker* maker : {&withoutVideo, &withVideo}) {
        auto picture = maker->CreateMediaObject(kMediaTypeUnknown, "/photos/a.jpg");
        ASSERT_TRUE(dynamic_cast<CImageItem*>(picture.get()));
        EXPECT_EQ(picture->fileType, kMediaTypeJpeg);
        EXPECT_FALSE(maker->CreateMediaObject(0x200, "/other/a.xyz")) << "neither picture nor video";
        EXPECT_FALSE(maker->CreateMediaObject(kMediaTypeUnknown, "/other/noext"));
    }

    const std::tuple<MediaFileType, const char*, MediaFileType> videos[] = {
        {kMediaTypeMpeg, "/videos/a.mpg", kMediaTypeMpeg},
        {kMediaTypeUnknown, "/videos/a.wmv", kMediaTypeWmv},
        {kMediaTypeTs, "/videos/noext", kMediaTypeTs}};
    for (const auto& [code, path, expected] : videos) {
        // Without the players, no video object; a picture-only caller gets none either.
        EXPECT_FALSE(withoutVideo.CreateMediaObject(code, path)) << path;
        EXPECT_FALSE(CreatePictureObject(code, path)) << path;

        auto video = withVideo.CreateMediaObject(code, path);
        ASSERT_TRUE(dynamic_cast<TestVideo*>(video.get())) << path;
        EXPECT_EQ(video->fileType, expected) << path;
        EXPECT_EQ(video->mediaType, 1);
        EXPECT_EQ(video->path, path);
    }
    auto still = CreatePictureObject(kMediaTypeUnknown, "/photos/b.png");
    ASSERT_TRUE(dynamic_cast<CImageItem*>(still.get()));
    EXPECT_EQ(still->fileType, kMediaTypePng);
}
