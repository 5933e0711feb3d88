// A device import through the import progress window: a card (a folder the removable-volume table takes
// for one) is copied into the tag folder, each copy is imported as the window receives it, and the window
// ends the import; the library read back with sqlite3 holds every picture under the tag, and the card keeps
// its files.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/db/MediaDb.h"
#include "import/device/DeviceImportThread.h"
#include "import/device/DeviceImporter.h"
#include "import/entry/ImportEntry.h"
#include "import/manager/ImportManager.h"
#include "import/tests/import_test_util.h"
#include "import/window/ImportProgressWnd.h"
#include "platform/devices/tests/devices_test_fixtures.h"
#include "shell/app/LibraryMode.h"
#include "shell/skin/SkinContainer.h"
#include "tests/support/Env.h"

namespace importtest {
namespace {

TEST(DeviceImportWindow, CardPicturesEndInTheLibraryUnderTheTag) {
    if (!test_support::HaveProgram("sqlite3")) VISTRELLE_FAIL_MISSING("sqlite3 is needed");
    test_support::TempDir dir("device-window");
    const ImportTree& tree = SharedImportTree();
    const std::string card = dir.File("card");
    std::filesystem::create_directories(card + "/DCIM/100TEST");
    std::filesystem::create_directories(card + "/DCIM/101TEST");
    std::filesystem::copy_file(tree.pictures[0], card + "/DCIM/100TEST/IMG_0001.JPG");
    std::filesystem::copy_file(tree.pictures[1], card + "/DCIM/101TEST/IMG_0001.JPG");
    std::filesystem::copy_file(tree.pictures[2], card + "/DCIM/101TEST/IMG_0002.JPG");
    device_test::FakeCards cards;
    cards.Add(card, /*readOnly=*/false);
    test_support::ScopedEnv noCameras("VISTRELLE_CAMERA_DIRS", "");

    SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
    SetCloudLibraryShown(false);
    test_support::ScopedFixedPitchScreen screen{1024, 768};
    FakeFrame frame;
    ScopedBrowseFrame registered{&frame};
    const std::string library = dir.File("library");
    std::filesystem::create_directories(library);
    MediaDb* db = MediaDb::Acquire();
    ASSERT_EQ(db->Open(library.c_str()), TRUE);
    db->m_minPictureWidth = 70;
    db->m_minPictureHeight = 70;
    CImportManager* manager = CImportManager::Acquire();
    CDeviceImporter importer;

    CImportProgressWnd* window = OpenImportWindow(&frame.window, kImportFromDeviceCommand);
    ASSERT_TRUE(window);
    manager->StopAndDeleteWorker();
    auto worker = std::make_unique<CDeviceImportThread>(window->m_hWnd, db, &importer);
    ASSERT_EQ(worker->Prepare(), 1);
    ASSERT_EQ(worker->Sources()[0].root, card);
    CDeviceImportThread* running = worker.get();
    ASSERT_EQ(manager->InstallWorker(std::move(worker)), 1);
    ASSERT_EQ(running->StartTransfer(&running->Sources()[0], dir.File("Imports/Holiday"), 0), 1);
    PumpUntil([&] { return frame.closings > 0; });
    ASSERT_EQ(frame.closings, 1) << "the import ends";

    const auto sql = [&](const std::string& query) {
        return test_support::CommandOutput("sqlite3 " + Quote(library + "/mmdb") + " " + Quote(query));
    };
    EXPECT_EQ(
        sql("select e.name, count(*) from tbl_event e, tbl_eventmedia m where e.id=m.id group by e.name;"),
        "Holiday|3\n");
    EXPECT_EQ(sql("select a.file_name from tbl_attrib a order by 1;"),
              "IMG_0001-1.JPG\nIMG_0001.JPG\nIMG_0002.JPG\n");
    EXPECT_TRUE(std::filesystem::exists(card + "/DCIM/101TEST/IMG_0002.JPG"));
    EXPECT_TRUE(frame.window.IsWindowEnabled());

    manager->StopAndDeleteWorker();
    CImportManager::Release();
    db->Close();
    MediaDb::Release();
    SetSkinFolder("");
}

}  // namespace
}  // namespace importtest
