// The pictures the browse panes share: each skin image loaded once, its surface copy made on the display
// when one is set (with the picture's pixels), the place icon and earth view read from the skin folder, and
// all of it released when the frame closes.
#include <gtest/gtest.h>

#include <map>

#include "browse/tests/browse_test_util.h"
#include "media/display/DDrawDisplay.h"
#include "media/image/ImgBlock.h"
#include "platform/ui/WinUser.h"
#include "tests/support/HeadlessScreen.h"

namespace browsetest {
namespace {

class BrowseImages : public ::testing::Test {
  protected:
    void SetUp() override {
        images.SetSkinLoader([this](const char* name) -> std::unique_ptr<CImgBlock> {
            ++loads[name];
            if (std::string(name) == "missing") return nullptr;  // not in this skin
            static const int rgb[3] = {10, 20, 30};
            return CDIB::CreateFilled(rgb, 6, 4, 24);
        });
    }
    CBrowseImages images;
    std::map<std::string, int> loads;
};

TEST_F(BrowseImages, SkinImagesAreLoadedOnceByName) {
    CImgBlock* thumb = images.Get(CBrowseImages::kMissingThumb, true);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width, 6);
    EXPECT_EQ(images.Get(CBrowseImages::kMissingThumb, true), thumb);
    EXPECT_TRUE(images.Get(CBrowseImages::kDownloading, true));
    EXPECT_TRUE(images.Get(CBrowseImages::kVideoTag, true));
    EXPECT_FALSE(images.Get(CBrowseImages::kMissing, true));
    EXPECT_FALSE(images.Get(CBrowseImages::kMissing, true));
    EXPECT_EQ(loads, (std::map<std::string, int>{
                         {"missingthumb", 1}, {"Downloading", 1}, {"video_tag", 1}, {"missing", 1}}));
    // No display yet: no surface copy.
    EXPECT_FALSE(images.Get(CBrowseImages::kMissingThumb, false));
    images.Free();
    EXPECT_TRUE(images.Get(CBrowseImages::kMissingThumb, true));
    EXPECT_EQ(loads["missingthumb"], 2);
    EXPECT_FALSE(images.Get(static_cast<CBrowseImages::Image>(9), true));
}

TEST_F(BrowseImages, SurfaceCopiesAreMadeOnTheDisplayWithThePicturesPixels) {
    test_support::ScopedFixedPitchScreen screen;
    test_support::RegisterWhiteWindowClass("BrowseImagesWindow");
    const HWND window = CreateWindowExA(0, "BrowseImagesWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                        nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    {
        CDDrawDisplay display(window);
        images.SetDisplay(&display);
        CImgBlock* copy = images.Get(CBrowseImages::kVideoTag, false);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->kind, kBlockDibSurface);
        EXPECT_EQ(copy->width, 6);
        EXPECT_EQ(copy->height, 4);
        EXPECT_EQ(images.Get(CBrowseImages::kVideoTag, false), copy);
        uint8_t* pixels = nullptr;
        ASSERT_EQ(copy->Lock(&pixels), S_OK);
        EXPECT_EQ(pixels[0], 30);  // blue, green, red as the picture has them
        EXPECT_EQ(pixels[1], 20);
        EXPECT_EQ(pixels[2], 10);
        copy->Unlock();
        EXPECT_FALSE(images.Get(CBrowseImages::kMissing, false));  // no picture, no copy
        images.SetDisplay(nullptr);
        EXPECT_FALSE(images.Get(CBrowseImages::kVideoTag, false));
    }
    DestroyWindow(window);
}

TEST_F(BrowseImages, PlaceIconAndEarthViewComeFromTheSkinFolder) {
    test_support::TempDir skin("browse-skin");
    ASSERT_TRUE(
        test_support::Magick("convert", "-size 20x24 xc:red PNG:" + Quote(skin.File("place_icon.pn"))));
    ASSERT_TRUE(test_support::Magick(
        "convert", "-size 64x32 gradient:blue-white JPEG:" + Quote(skin.File("earthview.jp"))));
    EXPECT_FALSE(images.Get(CBrowseImages::kPlaceIcon, true));  // no folder yet: looked for once
    images.Free();
    images.SetSkinFolder(skin.Path());
    CImgBlock* icon = images.Get(CBrowseImages::kPlaceIcon, true);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 20);
    EXPECT_EQ(icon->height, 24);
    CImgBlock* earth = images.Get(CBrowseImages::kEarthView, false);  // plain whatever is asked
    ASSERT_TRUE(earth);
    EXPECT_EQ(earth->width, 64);
    EXPECT_EQ(earth->height, 32);
}

}  // namespace
}  // namespace browsetest
