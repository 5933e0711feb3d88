// A device import from end to end: a camera (libgphoto2's directory driver) or a scanner (SANE's test
// backend) is copied into a tag-named folder, the device worker turns each copy into a media object, and the
// objects land in the library under that tag, read back with the sqlite3 tool.
#include <gtest/gtest.h>

#include <algorithm>

#include "browse/tests/browse_test_util.h"
#include "import/device/DeviceImportThread.h"
#include "import/device/DeviceImporter.h"
#include "import/tests/device_test_util.h"
#include "import/tests/import_test_util.h"
#include "media/items/MediaObject.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/devices/tests/devices_test_fixtures.h"
#include "tests/support/Env.h"

namespace {

// Plays the import window's part: copies go to the worker, objects to the library.
class DeviceLibraryImport : public browsetest::ModelLibrary {
  protected:
    void SetUp() override {
        browsetest::ModelLibrary::SetUp();
        // Set before the window exists, because Procedure passes messages to DefWindowProcA while
        // there is no current fixture.
        Current() = this;
        test_support::RegisterWhiteWindowClass("DeviceImportWindow", Procedure);
        window = CreateWindowExA(0, "DeviceImportWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_TRUE(window);
        // The worker is given the addresses of the window, the database and the importer, so it is
        // created after them and has to go before them.
        worker =
            std::make_unique<CDeviceImportThread>(window, &db, MediaObjectMaker::WithoutVideo(), &importer);
    }
    void TearDown() override {
        // The order matters: the worker goes first as it refers to the rest, then the window,
        // whose closing messages still reach Procedure, and only then is the fixture pointer
        // cleared.
        worker.reset();
        DestroyWindow(window);
        Current() = nullptr;
        browsetest::ModelLibrary::TearDown();
    }

    // Runs the transfer of the first source of that kind into <dest>/<tag> and ends the import.
    void Import(int kind, const std::string& tag) {
        // A failed ASSERT leaves only Import, not the calling test; finished then stays -1 and the
        // caller's own checks fail as well.
        ASSERT_EQ(worker->Prepare(), 1);
        const auto& sources = worker->Sources();
        const auto source = std::find_if(sources.begin(), sources.end(),
                                         [&](const DeviceSource& s) { return s.Kind() == kind; });
        ASSERT_NE(source, sources.end());
        // Opened before the transfer starts, because Procedure adds objects to the library while
        // the loop below is still pumping.
        ops.BeginImport();
        db.BeginTransaction(nullptr, FALSE);
        // The last part of the destination path is the tag: "Holiday" as folder name gives the
        // event "Holiday" in the library. Option 0 is a plain copy.
        ASSERT_EQ(worker->StartTransfer(&*source, dest / tag, 0), 1);
        MSG msg;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Any count from 0 up ends the wait, so an import of nothing would end it too; -1 means
        // WM_IMPORT_FINISHED has not come.
        while (finished < 0 && std::chrono::steady_clock::now() < deadline) {
            // Wakes after 5 ms at the latest, so the deadline is checked even when no message
            // comes.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            // Empties the queue on each wake. The importer sees a message first, and one it
            // answers with S_OK is not dispatched again.
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                if (importer.ProcessTwainMessage(&msg) != S_OK) DispatchMessageA(&msg);
        }
        ASSERT_GE(finished, 0) << "the import ends within the time";
        ops.RefreshAfterImport();
    }

    // A window procedure has no this pointer, so the fixture is reached through this single static
    // pointer.
    static DeviceLibraryImport*& Current() {
        static DeviceLibraryImport* current = nullptr;
        return current;
    }
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        DeviceLibraryImport* self = Current();
        if (!self) return DefWindowProcA(hwnd, message, wParam, lParam);
        switch (message) {
            case WM_IMPORT_DEVICE_FILE:
                // The adopted record is a temporary that lives to the end of the full expression,
                // so the path stays valid throughout the call.
                self->worker->ImportOneFile(
                    platform::ui::AdoptPayload<DeviceFileRecord>(lParam)->path.c_str());
                return 0;
            case WM_IMPORT_DEVICE_DONE:
                // This ends the copying, not the import: the loop runs on until WM_IMPORT_FINISHED
                // brings the count.
                self->worker->Finish();
                return 0;
            case WM_IMPORT_STATUS:
                // wParam decides the payload's type, so it must be checked before the pointer is
                // adopted and later deleted as that type.
                if (wParam == kImportStatusFolder)
                    self->status = *platform::ui::AdoptPayload<std::string>(lParam);
                else
                    platform::ui::AdoptPayload<SkippedFile>(lParam);  // owned by the receiver
                return 0;
            case WM_IMPORT_ITEM:
                // Counts only objects the library accepted; a null payload is passed over, and the
                // object is freed when the if ends.
                if (auto object = platform::ui::AdoptPayload<CMediaObject>(lParam))
                    self->imported += self->ops.ImportIntoFolderTag(object.get()) ? 1 : 0;
                return 0;
            case WM_IMPORT_FINISHED:
                self->finished = static_cast<int>(wParam);
                return 0;
            default:
                return DefWindowProcA(hwnd, message, wParam, lParam);
        }
    }

    test_support::TempDir dest{"dest"};
    test_support::ScopedFixedPitchScreen screen;
    test_support::ScopedEnv noDrives{"VISTRELLE_DRIVES", "C=/nonexistent"};
    // Declared before the worker, which holds its address, and so destroyed after it.
    CDeviceImporter importer;
    HWND window = nullptr;
    std::unique_ptr<CDeviceImportThread> worker;
    std::string status;
    int imported = 0;
    int finished = -1;
};

TEST_F(DeviceLibraryImport, CameraPicturesLandUnderTheTypedTag) {
    test_support::TempDir camera("camera");
    // Both pictures are called IMG_0001.JPG but differ in size and date, so neither may replace
    // the other in the one tag folder.
    ASSERT_TRUE(
        importtest::MakePicture(camera / "DCIM/100TEST/IMG_0001.JPG", 120, 100, "2024:05:03 10:00:00"));
    ASSERT_TRUE(
        importtest::MakePicture(camera / "DCIM/101TEST/IMG_0001.JPG", 128, 108, "2024:06:01 09:30:00"));
    // Must be set before Import, where Prepare looks for the sources.
    test_support::ScopedEnv cameras("VISTRELLE_CAMERA_DIRS", camera.Path());
    Import(kSourceCamera, "Holiday");
    EXPECT_EQ(status, "Directory Browse");
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(imported, 2);
    EXPECT_EQ(
        Sql("select e.name, count(*) from tbl_event e, tbl_eventmedia m where e.id=m.id group by e.id;"),
        "Holiday|2\n");
    // The total equals the tag's count, so no medium was stored beside the tagged ones.
    EXPECT_EQ(Sql("select count(*) from tbl_media;"), "2\n");
}

TEST_F(DeviceLibraryImport, ScannedPageLandsUnderTheTypedTag) {
    device_test::SaneTestBackend backend;
    test_support::ScopedEnv noCameras("VISTRELLE_CAMERA_DIRS", "");
    // The scanner agent is set after CreateAgents, and before Import, as scanners are listed only
    // once an agent is given.
    importer.CreateAgents(window);
    importer.SetScannerAgent(std::make_unique<CScannerAgent>());
    Import(kSourceScanner, "Scans");
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(imported, 1);
    EXPECT_EQ(
        Sql("select e.name, count(*) from tbl_event e, tbl_eventmedia m where e.id=m.id group by e.id;"),
        "Scans|1\n");
}

}  // namespace
