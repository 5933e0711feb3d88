// Cameras as import sources, with libgphoto2's directory driver serving a folder as the camera: the files
// of known types arrive in the destination folder, and the camera's copy goes only once ours is on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "import/device/DeviceImporter.h"
#include "import/tests/device_test_util.h"
#include "tests/support/Env.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using test_support::ReadFileText;
using test_support::TempDir;
using test_support::WriteFileText;

class DeviceCameraTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(camera / "DCIM/100TEST");
        fs::create_directories(camera / "DCIM/101TEST");
        WriteFileText(camera / "DCIM/100TEST/IMG_0001.JPG", std::string(4000, 'a'));
        WriteFileText(camera / "DCIM/101TEST/IMG_0001.JPG", std::string(4000, 'b'));
        WriteFileText(camera / "DCIM/101TEST/README.TXT", "not a picture");
    }

    DeviceSource TheCamera() {
        importer.CreateAgents(receiver.window);
        std::vector<DeviceSource> sources;
        EXPECT_EQ(importer.EnumSources(receiver.window, &sources), S_OK);
        const auto found = std::find_if(sources.begin(), sources.end(),
                                        [](const DeviceSource& s) { return s.flags & kSourceCamera; });
        EXPECT_NE(found, sources.end());
        return found == sources.end() ? DeviceSource{} : *found;
    }

    std::vector<std::string> CameraFiles() {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(camera.Path()))
            if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), camera.Path()).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir camera{"camera"}, dest{"dest"};
    test_support::ScopedEnv cameras{"VISTRELLE_CAMERA_DIRS", camera.Path()};
    test_support::ScopedEnv noDrives{"VISTRELLE_DRIVES", "C=/nonexistent"};
    test_support::ScopedFixedPitchScreen screen;
    device_test::TransferReceiver receiver;
    CDeviceImporter importer;
};

TEST_F(DeviceCameraTest, PicturesArriveUnderFreeNamesAndStayOnTheCameraWithoutTheDeleteOption) {
    const DeviceSource source = TheCamera();
    EXPECT_EQ(source.flags, kSourceCamera | kSourceWritable);
    EXPECT_EQ(source.label, "Directory Browse");
    ASSERT_EQ(importer.StartTransfer(receiver.window, source, dest.Path(), /*option=*/0), S_OK);
    ASSERT_TRUE(receiver.PumpUntilDone());
    EXPECT_EQ(receiver.doneKind, kSourceCamera);
    EXPECT_EQ(receiver.doneCount, 2u);
    ASSERT_EQ(receiver.files.size(), 2u);
    std::vector<std::string> contents;
    for (std::size_t i = 0; i < receiver.files.size(); ++i) {
        const auto& file = receiver.files[i];
        EXPECT_EQ(file.kind, static_cast<WPARAM>(kSourceCamera));
        EXPECT_EQ(file.record.index, static_cast<int>(i));
        EXPECT_EQ(file.record.count, 2);
        contents.push_back(ReadFileText(file.record.path).substr(0, 1));
    }
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(fs::exists(dest / "IMG_0001.jpg"));
    EXPECT_TRUE(fs::exists(dest / "IMG_0001-1.jpg"));
    EXPECT_FALSE(fs::exists(dest / "README.jpg"));
    EXPECT_EQ(CameraFiles().size(), 3u);
}

TEST_F(DeviceCameraTest, DeleteOptionTakesTheTransferredFilesOffTheCamera) {
    const DeviceSource source = TheCamera();
    ASSERT_EQ(importer.StartTransfer(receiver.window, source, dest.Path(), /*option=*/1), S_OK);
    ASSERT_TRUE(receiver.PumpUntilDone());
    EXPECT_EQ(receiver.files.size(), 2u);
    EXPECT_EQ(CameraFiles(), (std::vector<std::string>{"DCIM/101TEST/README.TXT"}));
}

// A copy that cannot be written whole (the disk fills) ends the transfer and leaves the camera's file where
// it was, with no partial file in the destination.
TEST_F(DeviceCameraTest, FileThatCannotBeWrittenWholeIsNotDeletedFromTheCamera) {
    const DeviceSource source = TheCamera();
    test_support::FileSizeLimit fullDisk(1000);
    ASSERT_EQ(importer.StartTransfer(receiver.window, source, dest.Path(), /*option=*/1), S_OK);
    ASSERT_TRUE(receiver.PumpUntilDone());
    EXPECT_TRUE(receiver.files.empty());
    EXPECT_EQ(CameraFiles().size(), 3u);
    EXPECT_TRUE(fs::is_empty(dest.Path()));
}

// The camera is unplugged as the second picture's download begins (its folder goes, so libgphoto2 no longer
// lists it): the transfer ends with the picture that came before, tells why, and leaves no partial file.
TEST_F(DeviceCameraTest, CameraUnpluggedDuringTheTransferEndsItWithWhatCameBefore) {
    const DeviceSource source = TheCamera();
    int items = 0;
    importer.SetItemObserver([&](const std::string&) {
        if (++items == 2) fs::remove_all(camera.Path());
    });
    ASSERT_EQ(importer.StartTransfer(receiver.window, source, dest.Path(), /*option=*/0), S_OK);
    ASSERT_TRUE(receiver.PumpUntilDone());
    ASSERT_EQ(receiver.files.size(), 1u);
    ASSERT_EQ(receiver.sourcesGone.size(), 1u);
    EXPECT_EQ(receiver.sourcesGone[0].path, "Directory Browse");
    EXPECT_EQ(receiver.sourcesGone[0].reason, "the device was removed before all its media were copied");
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(dest.Path()))
        kept.push_back(entry.path().string());
    EXPECT_EQ(kept, std::vector<std::string>{receiver.files[0].record.path});
    EXPECT_EQ(ReadFileText(kept[0]), std::string(4000, 'a'));
}

// A camera whose download fails while it is still there ends the transfer as before, without the removal.
TEST_F(DeviceCameraTest, FailedDownloadOfACameraStillThereIsNoRemoval) {
    const DeviceSource source = TheCamera();
    int items = 0;
    importer.SetItemObserver([&](const std::string&) {
        if (++items == 2) fs::remove(camera / "DCIM/101TEST/IMG_0001.JPG");
    });
    ASSERT_EQ(importer.StartTransfer(receiver.window, source, dest.Path(), /*option=*/0), S_OK);
    ASSERT_TRUE(receiver.PumpUntilDone());
    EXPECT_EQ(receiver.files.size(), 1u);
    EXPECT_TRUE(receiver.sourcesGone.empty());
}
