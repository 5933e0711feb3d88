// A device import through the import progress window: a card (a folder the removable-volume table takes
// for one) is copied into the tag folder, each copy is imported as the window receives it, and the window
// ends the import; the library read back with sqlite3 holds every picture under the tag, and the card keeps
// its files. A card pulled out during the copy ends the import with a message that says so, and the library
// keeps what came before it whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "core/db/MediaDb.h"
#include "import/device/DeviceImportThread.h"
#include "import/device/DeviceImporter.h"
#include "import/entry/ImportEntry.h"
#include "import/manager/ImportManager.h"
#include "import/tests/import_test_util.h"
#include "import/window/ImportProgressWnd.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/base/MessageBox.h"
#include "platform/devices/tests/devices_test_fixtures.h"
#include "shell/app/LibraryMode.h"
#include "shell/skin/SkinContainer.h"
#include "tests/support/Env.h"

namespace importtest {
namespace {

namespace fs = std::filesystem;

// A card of three pictures in two folders, imported through the window into the library of a temporary
// folder; the message boxes the import shows are kept.
class DeviceImportWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test_support::HaveProgram("sqlite3")) VISTRELLE_FAIL_MISSING("sqlite3 is needed");
        const ImportTree& tree = SharedImportTree();
        fs::create_directories(card + "/DCIM/100TEST");
        fs::create_directories(card + "/DCIM/101TEST");
        fs::copy_file(tree.pictures[0], card + "/DCIM/100TEST/IMG_0001.JPG");
        fs::copy_file(tree.pictures[1], card + "/DCIM/101TEST/IMG_0001.JPG");
        fs::copy_file(tree.pictures[2], card + "/DCIM/101TEST/IMG_0002.JPG");
        cards.Add(card, /*readOnly=*/false);

        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        SetCloudLibraryShown(false);
        fs::create_directories(library);
        db = MediaDb::Acquire();
        ASSERT_EQ(db->Open(library.c_str()), TRUE);
        db->m_minPictureWidth = 70;
        db->m_minPictureHeight = 70;
        manager = CImportManager::Acquire();
        previousBox = platform::SetMessageBoxHandler([this](HWND, const char* text, const char*, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override {
        platform::SetMessageBoxHandler(previousBox);
        if (manager) {
            manager->StopAndDeleteWorker();
            CImportManager::Release();
        }
        if (db) {
            db->Close();
            MediaDb::Release();
        }
        SetSkinFolder("");
    }

    // Copies the card into Imports/Holiday through the import window until the window closes.
    void ImportTheCard() {
        CImportProgressWnd* window = OpenImportWindow(frame, kImportFromDeviceCommand);
        ASSERT_TRUE(window);
        manager->StopAndDeleteWorker();
        auto worker = std::make_unique<CDeviceImportThread>(window->m_hWnd, db,
                                                            MediaObjectMaker::WithoutVideo(), &importer);
        ASSERT_EQ(worker->Prepare(), 1);
        ASSERT_EQ(worker->Sources()[0].root, card);
        CDeviceImportThread* running = worker.get();
        ASSERT_EQ(manager->InstallWorker(std::move(worker)), 1);
        ASSERT_EQ(running->StartTransfer(&running->Sources()[0], destination, 0), 1);
        PumpUntil([&] { return frame.closings > 0; });
        ASSERT_EQ(frame.closings, 1) << "the import ends";
    }

    std::string Sql(const std::string& query) {
        return test_support::CommandOutput("sqlite3 " + Quote(library + "/mmdb") + " " + Quote(query));
    }

    // The names of the files in the destination folder, in order.
    std::string DestinationFiles() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(destination))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string text;
        for (const auto& name : names)
            text += name + "\n";
        return text;
    }

    test_support::TempDir dir{"device-window"};
    const std::string card = dir.File("card");
    const std::string library = dir.File("library");
    const std::string destination = dir.File("Imports/Holiday");
    device_test::FakeCards cards;
    test_support::ScopedEnv noCameras{"VISTRELLE_CAMERA_DIRS", ""};
    test_support::ScopedFixedPitchScreen screen{1024, 768};
    FakeFrame frame;
    MediaDb* db = nullptr;
    CImportManager* manager = nullptr;
    CDeviceImporter importer;
    platform::MessageBoxHandler previousBox;
    std::vector<std::string> boxes;
};

TEST_F(DeviceImportWindow, CardPicturesEndInTheLibraryUnderTheTag) {
    ImportTheCard();
    EXPECT_EQ(
        Sql("select e.name, count(*) from tbl_event e, tbl_eventmedia m where e.id=m.id group by e.name;"),
        "Holiday|3\n");
    EXPECT_EQ(Sql("select a.file_name from tbl_attrib a order by 1;"),
              "IMG_0001-1.JPG\nIMG_0001.JPG\nIMG_0002.JPG\n");
    EXPECT_TRUE(fs::exists(card + "/DCIM/101TEST/IMG_0002.JPG"));
    EXPECT_TRUE(frame.window.IsWindowEnabled());
    EXPECT_TRUE(boxes.empty());
}

// The card goes as the second picture's copy begins: its folder vanishes and the platform's notice has not
// come by the end, or the notice comes while the card still reads (the copy under way then completes).
TEST_F(DeviceImportWindow, CardPulledOutDuringTheCopyEndsTheImportWithWhatCameBefore) {
    struct Case {
        const char* name;
        bool vanishes, notice;
        std::string kept;  // the destination's files, each with its rows
        const char* imported;
    };
    const Case cases[] = {
        {"folder vanishes", true, false, "IMG_0001.JPG\n", "1 medium imported."},
        {"notice arrives", false, true, "IMG_0001-1.JPG\nIMG_0001.JPG\n", "2 media imported."},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) {
            // Each case starts afresh: a new card, library and destination.
            TearDown();
            fs::remove_all(card);
            fs::remove_all(destination);
            fs::remove_all(library);
            boxes.clear();
            frame.closings = 0;
            SetUp();
        }
        first = false;
        int items = 0;
        importer.SetItemObserver([&](const std::string&) {
            if (++items != 2) return;
            if (c.vanishes) fs::remove_all(card);
            if (c.notice) importer.OnDeviceGone(card);
        });
        ImportTheCard();

        ASSERT_EQ(boxes.size(), 1u) << "the user is told";
        EXPECT_NE(boxes[0].find("The import from \"" + card +
                                " (Removable Drive)\" ended early: the device was "
                                "removed before all its media were copied."),
                  std::string::npos)
            << boxes[0];
        EXPECT_NE(boxes[0].find(c.imported), std::string::npos) << boxes[0];
        EXPECT_EQ(boxes[0].find("not imported"), std::string::npos) << boxes[0];
        // What was copied before stays, whole, with its rows; nothing else was written.
        EXPECT_EQ(DestinationFiles(), c.kept);
        std::string rows;
        for (std::size_t start = 0, end; (end = c.kept.find('\n', start)) != std::string::npos;
             start = end + 1)
            rows += destination + "/" + c.kept.substr(start, end - start) + "\n";
        EXPECT_EQ(Sql("select p.path_name || '/' || a.file_name from tbl_attrib a join tbl_path p "
                      "on p.path_id=a.path_id where a.width > 0 and a.height > 0 order by 1;"),
                  rows);
        EXPECT_EQ(Sql("select count(*) from tbl_attrib;"), Sql("select count(*) from tbl_media;"));
        EXPECT_EQ(Sql("select e.name, count(*) from tbl_event e, tbl_eventmedia m where e.id=m.id;"),
                  "Holiday|" + std::to_string(std::count(c.kept.begin(), c.kept.end(), '\n')) + "\n");
        EXPECT_EQ(Sql("pragma integrity_check;"), "ok\n");
        EXPECT_TRUE(frame.window.IsWindowEnabled());
    }
}

}  // namespace
}  // namespace importtest
