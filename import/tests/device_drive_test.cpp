// Removable drives as import sources: listing, the copy into the destination folder with name collisions,
// and moving only from a drive that can be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "import/device/DeviceImportThread.h"
#include "import/device/DeviceImporter.h"
#include "import/device/UniqueFileName.h"
#include "import/manager/ImportManager.h"
#include "import/tests/device_test_util.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/base/MessageBox.h"
#include "platform/devices/tests/devices_test_fixtures.h"
#include "tests/support/Env.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using test_support::ReadFileText;
using test_support::TempDir;
using test_support::WriteFileText;

// Runs MakeUniqueFileName on a real folder for each case, because the free number depends on which
// files exist there.
TEST(DeviceUniqueNameTest, NamesTakeTheNextFreeNumberBeforeTheExtension) {
    struct Case {
        std::vector<std::string> existing;
        std::string name;
        std::string expected;
    };
    // The first free number wins: with IMG_0001.JPG and IMG_0001-1.JPG present, 1 is taken and the
    // result is IMG_0001-2.JPG. Only the last dot starts an extension, so a.b.jpg becomes
    // a.b-1.jpg, and a leading dot starts none, so .hidden becomes .hidden-1.
    const Case cases[] = {
        {{}, "IMG_0001.JPG", "IMG_0001.JPG"},
        {{"IMG_0001.JPG"}, "IMG_0001.JPG", "IMG_0001-1.JPG"},
        {{"IMG_0001.JPG", "IMG_0001-1.JPG"}, "IMG_0001.JPG", "IMG_0001-2.JPG"},
        {{"clip"}, "clip", "clip-1"},
        {{"a.b.jpg"}, "a.b.jpg", "a.b-1.jpg"},
        {{".hidden"}, ".hidden", ".hidden-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder per case, since files left by the case before would take names and shift
        // the numbers.
        TempDir dir("dest");
        for (const std::string& name : c.existing)
            WriteFileText(dir / name, "x");
        EXPECT_EQ(MakeUniqueFileName(dir.Path(), c.name), dir / c.expected);
    }
}

// Two card folders share the name IMG_0001.JPG and the destination holds it too, so one copy meets
// a collision with an earlier file and one within the transfer. The card is not registered here:
// each test calls cards.Add with its own read-only flag, and must do so before Copy lists the
// sources.
class DeviceDriveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(card / "DCIM/100TEST");
        fs::create_directories(card / "DCIM/101TEST");
        WriteFileText(card / "DCIM/100TEST/IMG_0001.JPG", "first");
        WriteFileText(card / "DCIM/101TEST/IMG_0001.JPG", "second");
        WriteFileText(card / "DCIM/101TEST/MVI_0002.AVI", "clip");
        WriteFileText(card / "DCIM/101TEST/NOTES.TXT", "not media");
        WriteFileText(dest / "IMG_0001.JPG", "already here");
    }

    // Lists the sources and copies the one at `card` with the option; returns the received records.
    std::vector<device_test::ReceivedFile> Copy(int option) {
        CDeviceImporter importer;
        // Must come before EnumSources, which returns E_FAIL while there are no agents.
        importer.CreateAgents(receiver.window);
        std::vector<DeviceSource> sources;
        EXPECT_EQ(importer.EnumSources(receiver.window, &sources), S_OK);
        // Matching by root keeps the helper independent of the order of the list.
        const auto source = std::find_if(sources.begin(), sources.end(),
                                         [&](const DeviceSource& s) { return s.root == card.Path(); });
        EXPECT_NE(source, sources.end());
        // EXPECT_NE only records the failure and runs on, so this return keeps the end iterator
        // from being dereferenced below.
        if (source == sources.end()) return {};
        EXPECT_EQ(importer.StartTransfer(receiver.window, *source, dest.Path(), option), S_OK);
        // The records come as window messages, so receiver.files fills only while this thread
        // pumps.
        EXPECT_TRUE(receiver.PumpUntilDone());
        EXPECT_EQ(receiver.doneKind, kSourceDrive);
        // The importer is a local, so the transfer is waited for before it is destroyed.
        importer.WaitForTransfer();
        return receiver.files;
    }

    TempDir card{"card"}, dest{"dest"};
    // Members are built in this order, so the screen is there before the receiver's constructor
    // creates its window, and the folders are removed last.
    test_support::ScopedFixedPitchScreen screen;
    device_test::TransferReceiver receiver;
    device_test::FakeCards cards;
    test_support::ScopedEnv noCameras{"VISTRELLE_CAMERA_DIRS", ""};  // the cameras of this machine stay out
};

TEST_F(DeviceDriveTest, CardIsListedAsRemovableDriveWithItsWritableFlag) {
    cards.Add(card.Path(), /*readOnly=*/true);
    CDeviceImporter importer;
    std::vector<DeviceSource> sources;
    EXPECT_EQ(importer.EnumSources(receiver.window, &sources), E_FAIL);  // no agents yet
    importer.CreateAgents(receiver.window);
    ASSERT_EQ(importer.EnumSources(receiver.window, &sources), S_OK);
    // An assertion that ends the test, since sources[0] is read next.
    ASSERT_FALSE(sources.empty());
    EXPECT_EQ(sources[0].root, card.Path());
    EXPECT_EQ(sources[0].label, card.Path() + " (Removable Drive)");
    // Compared for equality, not as a mask: the card was added read-only, so no other bit may
    // stand beside kSourceDrive.
    EXPECT_EQ(sources[0].flags, kSourceDrive);
    DeviceSource info;
    EXPECT_EQ(GetRemovableDriveInfo(card.Path(), info), 1);
    EXPECT_EQ(info.flags, kSourceDrive);
    // The destination is an ordinary folder that was never added to cards, so it does not count as
    // a drive.
    EXPECT_EQ(GetRemovableDriveInfo(dest.Path(), info), 0);
}

TEST_F(DeviceDriveTest, CopyKeepsEveryFileUnderAFreeNameAndLeavesTheCard) {
    // The card is writable here, so it is option 0 and not write protection that keeps its files
    // in place.
    cards.Add(card.Path(), /*readOnly=*/false);
    const auto files = Copy(/*option=*/0);
    std::vector<std::string> paths;
    for (const auto& file : files) {
        EXPECT_EQ(file.kind, static_cast<WPARAM>(kSourceDrive));
        paths.push_back(file.record.path);
    }
    // Folders in name order; the second IMG_0001.JPG and the one already there do not meet.
    EXPECT_EQ(paths, (std::vector<std::string>{dest / "IMG_0001-1.JPG", dest / "IMG_0001-2.JPG",
                                               dest / "MVI_0002.AVI"}));
    EXPECT_EQ(ReadFileText(dest / "IMG_0001.JPG"), "already here");
    // The contents show who got which number: 100TEST is copied first and takes -1, then 101TEST
    // finds that taken and takes -2.
    EXPECT_EQ(ReadFileText(dest / "IMG_0001-1.JPG"), "first");
    EXPECT_EQ(ReadFileText(dest / "IMG_0001-2.JPG"), "second");
    EXPECT_FALSE(fs::exists(dest / "NOTES.TXT"));
    EXPECT_TRUE(fs::exists(card / "DCIM/100TEST/IMG_0001.JPG"));
}

// The move option takes the files off a writable card only.
class DeviceDriveMoveTest : public DeviceDriveTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DeviceDriveMoveTest, MoveEmptiesAWritableCardAndLeavesAReadOnlyOne) {
    const bool readOnly = GetParam();
    cards.Add(card.Path(), readOnly);
    const auto files = Copy(/*option=*/1);
    // Two JPGs and the AVI are received whether or not the card can be written; NOTES.TXT is not
    // among them.
    EXPECT_EQ(files.size(), 3u);
    // The parameter doubles as the expected result: true means the original is still there, false
    // means it has gone.
    EXPECT_EQ(fs::exists(card / "DCIM/100TEST/IMG_0001.JPG"), readOnly);
    EXPECT_EQ(fs::exists(card / "DCIM/101TEST/MVI_0002.AVI"), readOnly);
    // A move takes only media off the card, so the text file stays even on a writable one.
    EXPECT_TRUE(fs::exists(card / "DCIM/101TEST/NOTES.TXT"));
    for (const auto& file : files)
        EXPECT_TRUE(fs::exists(file.record.path)) << file.record.path;
}

INSTANTIATE_TEST_SUITE_P(Cards, DeviceDriveMoveTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ReadOnly" : "Writable"; });

// With no source at all the device import tells the user (string 110) and no worker is left.
TEST(DeviceImportStartTest, NoSourceTellsTheUserAndLeavesNoWorker) {
    test_support::ScopedEnv noDrives("VISTRELLE_DRIVES", "C=/nonexistent");
    test_support::ScopedEnv noCameras("VISTRELLE_CAMERA_DIRS", "");
    int boxes = 0;
    // Starts at a value other than MB_OK, which is 0, so the last check cannot pass unless a box
    // was really shown.
    UINT boxType = 0xFFFF;
    // The handler answers in place of the user and captures locals by reference, so the previous
    // one is put back before the test returns.
    const auto previous = platform::SetMessageBoxHandler([&](HWND, const char*, const char*, UINT type) {
        ++boxes;
        boxType = type;
        return IDOK;
    });
    CImportManager* manager = CImportManager::Acquire();
    EXPECT_EQ(StartDeviceImport(*manager, nullptr, MediaObjectMaker::WithoutVideo()), 0);
    // Read before Release, while this test still holds its reference to the manager.
    EXPECT_EQ(manager->Worker(), nullptr);
    CImportManager::Release();
    platform::SetMessageBoxHandler(previous);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(boxType, static_cast<UINT>(MB_OK));
}
