// Cameras through libgphoto2, with its directory driver serving a folder as the camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/devices/Cameras.h"
#include "tests/support/Env.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using namespace platform::devices;
using test_support::ReadFileBytes;
using test_support::TempDir;
using test_support::WriteFileText;

// Takes one folder camera through listing, opening, download and deletion. Both folders hold a
// picture of the same name, so an item has to be identified by folder and name together.
TEST(CamerasTest, FolderCameraIsListedWalkedDownloadedAndDeleted) {
    TempDir card("camera");
    fs::create_directories(card / "DCIM/100TEST");
    fs::create_directories(card / "DCIM/101TEST");
    WriteFileText(card / "DCIM/100TEST/IMG_0001.JPG", "first picture");
    WriteFileText(card / "DCIM/101TEST/IMG_0001.JPG", "second picture");
    WriteFileText(card / "DCIM/101TEST/CLIP.AVI", "a clip");
    // Has to be in place before ListCameras, whose first entry is expected to be this folder.
    test_support::ScopedEnv cameras("VISTRELLE_CAMERA_DIRS", card.Path());

    const std::vector<CameraInfo> listed = ListCameras();
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed[0].port, "disk:" + card.Path());

    std::string error;
    const auto camera = CameraConnection::Open(listed[0], &error);
    ASSERT_TRUE(camera) << error;
    std::vector<CameraItem> items;
    ASSERT_TRUE(camera->ListItems(items));
    ASSERT_EQ(items.size(), 3u);
    std::vector<std::string> contents;
    for (const CameraItem& item : items) {
        std::vector<std::uint8_t> data;
        ASSERT_TRUE(camera->Download(item, data)) << item.folder << "/" << item.name;
        contents.emplace_back(data.begin(), data.end());
        if (item.name == "IMG_0001.JPG") {
            EXPECT_EQ(item.mimeType, "image/jpeg");
        }
    }
    // The test does not depend on the order of the items, so the contents are sorted first. The
    // three texts differ, so a file fetched in place of another would show.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"a clip", "first picture", "second picture"}));

    // Searches by folder, since the name IMG_0001.JPG alone fits two items.
    const auto first = std::find_if(items.begin(), items.end(), [](const CameraItem& item) {
        return item.folder.find("100TEST") != std::string::npos;
    });
    ASSERT_NE(first, items.end());
    ASSERT_TRUE(camera->Delete(*first));
    EXPECT_FALSE(fs::exists(card / "DCIM/100TEST/IMG_0001.JPG"));
    // The picture of the same name in the other folder must survive the deletion.
    EXPECT_TRUE(fs::exists(card / "DCIM/101TEST/IMG_0001.JPG"));
}

TEST(CamerasTest, UnknownModelDoesNotOpen) {
    std::string error;
    // The port has the same "disk:" form as in the test above, so the made-up model is what should
    // stop the opening; a message must come with the failure.
    EXPECT_FALSE(CameraConnection::Open({"No Such Camera 9000", "disk:/tmp"}, &error));
    EXPECT_FALSE(error.empty());
}
