// The import progress window: its texts after scripted message sequences, the wait for the results by
// messages, and whole imports of a generated tree into a library read back with sqlite3 and djpeg.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "browse/model/LibraryOps.h"
#include "core/db/MediaDb.h"
#include "core/db/ThumbTable.h"
#include "import/entry/ImportEntry.h"
#include "import/manager/ImportManager.h"
#include "import/tests/import_test_util.h"
#include "import/window/ImportProgressWnd.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/base/MessageBox.h"
#include "shell/app/AppFolders.h"
#include "shell/app/LibraryMode.h"
#include "shell/skin/SkinContainer.h"
#include "tests/support/Env.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace importtest {
namespace {

using test_support::CommandOutput;
using test_support::RunCommand;

const std::string kSkin = std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/";

// A worker that runs until the test lets it end, so the window sees a running import.
class HeldWorker : public CFileImportThread {
  public:
    explicit HeldWorker(HWND window)
        : CFileImportThread(window, nullptr, MediaObjectMaker::WithoutVideo(), nullptr, nullptr) {}
    ~HeldWorker() override { StopBeforeDestruction(); }
    std::atomic<bool> release{false};

  protected:
    void Walk() override {
        while (!release && !Stopping())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
};

class ImportWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        SetSkinFolder(kSkin);
        SetCloudLibraryShown(false);
        manager = CImportManager::Acquire();
    }
    void TearDown() override {
        manager->StopAndDeleteWorker();
        CImportManager::Release();
        SetSkinFolder("");
    }
    void Dispatch() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    HeldWorker* HoldImport(HWND window) {
        auto worker = std::make_unique<HeldWorker>(window);
        HeldWorker* held = worker.get();
        EXPECT_EQ(manager->StartWorker(std::move(worker)), 1);
        return held;
    }

    test_support::ScopedFixedPitchScreen screen{1024, 768};
    FakeFrame frame;
    CImportManager* manager = nullptr;
};

// Scripted sequences of worker messages and the texts they leave: a folder import counts skipped files,
// a device import counts only imported ones.
TEST_F(ImportWindow, TextsAfterScriptedMessages) {
    struct Case {
        int command;
        std::vector<std::pair<WPARAM, std::string>> statuses;  // (1, folder) or (2, "")
        std::string status, counter;
    };
    const std::vector<Case> cases = {
        {kImportFoldersCommand, {{kImportStatusSkipped, ""}}, "Import", "1 (0) scanned files"},
        {kImportFoldersCommand,
         {{kImportStatusFolder, "/p/one"},
          {kImportStatusSkipped, ""},
          {kImportStatusFolder, "/p/two"},
          {kImportStatusSkipped, ""}},
         "/p/two",
         "2 (0) scanned files"},
        {kImportFromDeviceCommand, {{kImportStatusSkipped, ""}}, "Import", "0 imported files"},
        {kImportFilesCommand, {{kImportStatusFolder, "/media/card"}}, "/media/card", ""},
    };
    for (const auto& c : cases) {
        CImportProgressWnd* window = OpenImportWindow(frame, c.command);
        ASSERT_TRUE(window);
        EXPECT_FALSE(window->Shown()) << "hidden until its first update";
        EXPECT_TRUE(frame.importWindowOpen);
        HoldImport(window->m_hWnd);
        for (const auto& [kind, text] : c.statuses) {
            if (kind == kImportStatusFolder) {
                platform::ui::PostOwned(window->m_hWnd, WM_IMPORT_STATUS, kind,
                                        std::make_unique<std::string>(text));
            } else {
                PostMessageA(window->m_hWnd, WM_IMPORT_STATUS, kind, 0);
            }
        }
        Dispatch();
        EXPECT_TRUE(window->Shown());
        EXPECT_FALSE(frame.window.IsWindowEnabled()) << "the frame waits while the import runs";
        EXPECT_EQ(window->StatusText(), c.status) << c.counter;
        EXPECT_EQ(window->CounterText(), c.counter);
        EXPECT_EQ(window->FileNameText(), "Scanning ...");
        manager->StopAndDeleteWorker();
        Dispatch();  // the held worker's WM_IMPORT_FINISHED closes the window
        EXPECT_TRUE(frame.window.IsWindowEnabled());
        EXPECT_FALSE(frame.importWindowOpen);
    }
}

// The end arrives before the results it counts: the window keeps handling messages, takes the results as
// they come and closes after the last one.
TEST_F(ImportWindow, WaitsForOutstandingResultsByMessages) {
    CImportProgressWnd* window = OpenImportWindow(frame, kImportFilesCommand);
    ASSERT_TRUE(window);
    const HWND hwnd = window->m_hWnd;
    HeldWorker* worker = HoldImport(hwnd);
    PostMessageA(hwnd, WM_IMPORT_STATUS, kImportStatusSkipped, 0);
    Dispatch();
    SendMessageA(hwnd, WM_IMPORT_FINISHED, 3, 0);
    ASSERT_TRUE(IsWindow(hwnd)) << "two results are still to come";
    for (int i = 0; i < 2; ++i) {
        PostMessageA(hwnd, WM_IMPORT_ITEM, 0, 0);
        Dispatch();
        EXPECT_EQ(window->ResultsCount(), i + 1);
    }
    ASSERT_TRUE(IsWindow(hwnd));
    PostMessageA(hwnd, WM_IMPORT_ITEM, 0, 0);
    Dispatch();
    EXPECT_FALSE(IsWindow(hwnd)) << "the third result ends the import";
    EXPECT_EQ(frame.closings, 1);
    EXPECT_EQ(frame.backToGrid, 1);
    worker->release = true;
    manager->StopAndDeleteWorker();
    Dispatch();
    EXPECT_EQ(frame.closings, 1) << "the worker's own end finds no window";
}

// Esc in the window stops the import; the window closes when the worker's end arrives.
TEST_F(ImportWindow, EscapeStopsTheImport) {
    CImportProgressWnd* window = OpenImportWindow(frame, kImportFoldersCommand);
    ASSERT_TRUE(window);
    const HWND hwnd = window->m_hWnd;
    HoldImport(hwnd);
    PostMessageA(hwnd, WM_IMPORT_STATUS, kImportStatusSkipped, 0);
    Dispatch();
    MSG esc{hwnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    EXPECT_TRUE(window->PreTranslateMessage(&esc));
    EXPECT_EQ(manager->Worker(), nullptr);
    PumpUntil([&] { return !IsWindow(hwnd); }, 5000);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(frame.window.IsWindowEnabled());
}

// ---- whole imports into a library ----

class ImportIntoLibrary : public ImportWindow {
  protected:
    static void SetUpTestSuite() {
        for (const char* tool : {"sqlite3", "djpeg"})
            if (!test_support::HaveProgram(tool)) VISTRELLE_FAIL_MISSING(std::string(tool) + " is needed");
    }
    void SetUp() override {
        ImportWindow::SetUp();
        library = dir.File("library");
        std::filesystem::create_directories(library);
        db = MediaDb::Acquire();
        ASSERT_EQ(db->Open(library.c_str()), TRUE);
        db->m_minPictureWidth = 70;
        db->m_minPictureHeight = 70;
        db->SetBlackList(std::make_unique<CBlackList>(dir.File("BlackList.ini")));
        db->GetBlackList()->Add(s_tree->blackListed.c_str());
    }
    void TearDown() override {
        ImportWindow::TearDown();
        db->SetBlackList(nullptr);
        db->Close();
        MediaDb::Release();
    }
    std::string Sql(const std::string& query) const {
        return CommandOutput("sqlite3 " + Quote(library + "/mmdb") + " " + Quote(query));
    }
    // Runs an import of the folder and waits until its window has closed.
    void ImportFolder(const std::string& folder, const std::function<void()>& whileRunning = {}) {
        auto folders = std::make_unique<CFolderSet>();
        folders->Insert({folder, 1});
        ASSERT_TRUE(StartFileImportWindow(frame, kImportFoldersCommand, nullptr, std::move(folders)));
        if (whileRunning) whileRunning();
        PumpUntil([&] { return frame.closings > 0; });
        ASSERT_EQ(frame.closings, 1) << "the import ends";
    }
    // Width and height djpeg reads from a stored thumbnail.
    std::string DjpegSize(std::int64_t mediaId, bool small) {
        auto* thumbs = dynamic_cast<CThumbTable*>(db->GetTable("thumbdb.Tbl_Thumb", FALSE));
        std::vector<BYTE> bytes;
        if (!thumbs || !thumbs->LoadThumbnailBlob(mediaId, bytes, small ? TRUE : FALSE)) return "none";
        const std::string file = dir.File("thumb.jpg");
        WriteBytes(file, std::string(bytes.begin(), bytes.end()));
        const auto result = RunCommand("djpeg -pnm " + Quote(file) + " | head -c 20 | sed -n 2p");
        return result.Ok() ? result.output : "djpeg failed: " + result.errors;
    }

    const ImportTree* s_tree = &SharedImportTree();
    test_support::TempDir dir{"import-library"};
    std::string library;
    MediaDb* db = nullptr;
};

// Every picture of the tree becomes one row linked to the tag named after its folder (the two "2019"
// folders share one tag); the hidden, black-listed, unsupported and corrupt files add nothing; each
// thumbnail decodes with djpeg at the size of the picture fitted into 320 x 320.
TEST_F(ImportIntoLibrary, GeneratedTreeEndsInTheLibrary) {
    ImportFolder(s_tree->root);
    EXPECT_EQ(Sql("select count(*) from tbl_media;"), "5\n");
    EXPECT_EQ(
        Sql("select p.path_name||'/'||a.file_name from tbl_attrib a, tbl_path p where a.path_id=p.path_id "
            "order by 1;"),
        [&] {
            std::set<std::string> sorted(s_tree->pictures.begin(), s_tree->pictures.end());
            std::string lines;
            for (const auto& p : sorted)
                lines += p + "\n";
            return lines;
        }());
    EXPECT_EQ(
        Sql("select e.name, count(*) from tbl_event e, tbl_eventmedia m where e.id=m.id group by e.name "
            "order by e.name;"),
        "2019|2\nday2|1\npictures|1\ntrip|1\n");
    const std::string ids =
        Sql("select media_id||' '||width||' '||height from tbl_attrib order by media_id;");
    std::istringstream rows(ids);
    std::int64_t id = 0;
    int width = 0, height = 0;
    int checked = 0;
    while (rows >> id >> width >> height) {
        EXPECT_EQ(DjpegSize(id, false), std::to_string(width) + " " + std::to_string(height) + "\n") << id;
        ++checked;
    }
    EXPECT_EQ(checked, 5);
    // The frame shows the recent imports and the new totals, and its view takes the focus back.
    EXPECT_EQ(frame.recentShown, 1);
    EXPECT_EQ(frame.totalsShown, 1);
    EXPECT_EQ(frame.focused, 1);
    EXPECT_TRUE(frame.window.IsWindowEnabled());
    EXPECT_EQ(Sql("select count(*) from tbl_media m where not exists (select 1 from tbl_eventmedia e where "
                  "e.media_id=m.media_id);"),
              "0\n");
}

// Stopping midway keeps what was added, whole: every row has its tag link and its thumbnail, and the
// transaction is ended (sqlite3 reads the rows from another process).
TEST_F(ImportIntoLibrary, StopMidwayKeepsWhatWasImportedConsistent) {
    const std::string many = dir.File("many");
    for (int i = 0; i < 300; ++i) {
        std::filesystem::create_directories(many);
        std::filesystem::copy_file(s_tree->pictures[static_cast<std::size_t>(i) % 5],
                                   many + "/p" + std::to_string(i) + ".jpg");
    }
    CLibraryOps* ops = CLibraryOps::Acquire();
    ImportFolder(many, [&] {
        PumpUntil([&] { return ops->ImportCount() > 0; });
        manager->StopAndDeleteWorker();
    });
    CLibraryOps::Release();
    const int rows = std::stoi(Sql("select count(*) from tbl_media;"));
    EXPECT_GE(rows, 1);
    EXPECT_LT(rows, 300) << "the stop came before the end";
    EXPECT_EQ(Sql("select count(*) from tbl_media m where not exists (select 1 from tbl_eventmedia e where "
                  "e.media_id=m.media_id);"),
              "0\n");
    EXPECT_EQ(CommandOutput("sqlite3 " + Quote(library + "/thumbdb") + " 'select count(*) from tbl_thumb;'"),
              std::to_string(rows) + "\n");
}

// The messages boxes shown while it lives, recorded instead of shown.
class RecordedBoxes {
  public:
    RecordedBoxes()
        : m_previous(platform::SetMessageBoxHandler([this](HWND, const char* text, const char*, UINT) {
              texts.emplace_back(text);
              return IDOK;
          })) {}
    ~RecordedBoxes() { platform::SetMessageBoxHandler(m_previous); }
    RecordedBoxes(const RecordedBoxes&) = delete;
    RecordedBoxes& operator=(const RecordedBoxes&) = delete;
    std::vector<std::string> texts;

  private:
    platform::MessageBoxHandler m_previous;
};

// A 20000 x 20000 PNG as far as its header goes.
std::string HugePngHeader() {
    std::string png("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
    png += std::string("\0\0\x4E\x20\0\0\x4E\x20\x08\x02\0\0\0", 13);
    return png + std::string(4, '\0');
}

// Files the import cannot take, picked by hand or found in a folder, are told at the end with the reason of
// each, counted by reason; the library holds only the picture it could take.
TEST_F(ImportIntoLibrary, SkippedFilesAreToldWithTheirReasons) {
    const std::string picked = dir.File("picked");
    ASSERT_TRUE(MakePicture(picked + "/fine.jpg", 150, 120, "2021:01:01 10:00:00"));
    ASSERT_TRUE(MakePicture(picked + "/tiny.jpg", 40, 40, "2021:01:01 10:00:00"));
    WriteBytes(picked + "/empty.jpg", "");
    WriteBytes(picked + "/notes.png", "just some text\n");
    WriteBytes(picked + "/huge.png", HugePngHeader());
    WriteBytes(picked + "/readme.txt", "text\n");
    std::filesystem::copy_file(s_tree->corruptJpeg, picked + "/broken.jpg");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"tiny.jpg", "smaller than 70 x 70 pixels"},
        {"empty.jpg", "empty file"},
        {"notes.png", "not a PNG picture"},
        {"huge.png", "too large (20000 x 20000 pixels)"},
        {"readme.txt", "not a picture or video type the program reads"},
        {"broken.jpg", "damaged or unreadable picture"},
    };
    RecordedBoxes boxes;
    auto files = std::make_unique<ImportFileList>();
    files->push_back(picked + "/fine.jpg");
    for (const auto& [name, reason] : expected)
        files->push_back(picked + "/" + name);
    ASSERT_TRUE(StartFileImportWindow(frame, kImportFilesCommand, std::move(files), nullptr));
    PumpUntil([&] { return frame.closings > 0; });
    ASSERT_EQ(frame.closings, 1);
    EXPECT_EQ(Sql("select file_name from tbl_attrib;"), "fine.jpg\n");
    ASSERT_EQ(boxes.texts.size(), 1u) << "one box at the end";
    const std::string& text = boxes.texts[0];
    EXPECT_EQ(text.rfind("1 medium imported.\n6 files were not imported:\n", 0), 0u) << text;
    for (const auto& [name, reason] : expected) {
        EXPECT_NE(text.find(picked + "/" + name + ": " + reason + "\n"), std::string::npos) << name << "\n"
                                                                                            << text;
        EXPECT_NE(text.find("    1 " + reason + "\n"), std::string::npos) << reason;
    }
    // The same folder again: every file is told, the picture as already in the library.
    boxes.texts.clear();
    frame.closings = 0;
    ImportFolder(picked);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find(picked + "/fine.jpg: already in the library"), std::string::npos)
        << boxes.texts[0];
    EXPECT_EQ(boxes.texts[0].rfind("0 media imported.\n7 files were not imported:", 0), 0u) << boxes.texts[0];
}

// The library's files cannot grow (a full disk): the import says so at the end and counts nothing as
// imported, and the library holds nothing of it.
TEST_F(ImportIntoLibrary, AFullDiskIsToldAndNothingIsCountedAsImported) {
    const std::string two = dir.File("two");
    for (int i = 0; i < 2; ++i) {
        std::filesystem::create_directories(two);
        std::filesystem::copy_file(s_tree->pictures[static_cast<std::size_t>(i)],
                                   two + "/p" + std::to_string(i) + ".jpg");
    }
    RecordedBoxes boxes;
    CLibraryOps* ops = CLibraryOps::Acquire();
    {
        const auto size = [&](const char* name) { return std::filesystem::file_size(library + "/" + name); };
        test_support::FileSizeLimit fullDisk(std::max(size("mmdb"), size("thumbdb")));
        ImportFolder(two);
    }
    EXPECT_EQ(ops->ImportCount(), 0);
    CLibraryOps::Release();
    EXPECT_EQ(Sql("select count(*) from tbl_media;"), "0\n");
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0],
              "0 media imported.\n2 media could not be stored in the library: disk full or not writable.\n");
}

// The list of files not imported replaces the last one whole or not at all: a disk that fills up while it is
// written leaves the earlier list as it was, and the box does not point at a list that was not written.
TEST(ImportReportList, AListThatCannotBeWrittenLeavesTheEarlierOne) {
    test_support::TempDir home("import-list");
    test_support::ScopedEnv scoped("VISTRELLE_HOME", home.Path());
    const std::string listFile = GetUserDataFolder() + "/Files not imported.txt";
    std::filesystem::create_directories(GetUserDataFolder());
    const std::string earlier = "/earlier/a.jpg: unreadable\n";
    {
        std::ofstream out(listFile, std::ios::binary);
        out << earlier;
    }
    ImportReport report;
    for (int i = 0; i < 40; ++i)
        report.Add({"/pictures/" + std::string(60, 'p') + std::to_string(i) + ".jpg", "unreadable"});
    RecordedBoxes boxes;
    {
        test_support::FileSizeLimit fullDisk(200);
        TellWhatWasNotImported(report, 0, nullptr);
    }
    EXPECT_EQ(test_support::ReadFileText(listFile), earlier);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0].find(listFile), std::string::npos) << boxes.texts[0];

    // With room, the list is written whole and named.
    TellWhatWasNotImported(report, 0, nullptr);
    EXPECT_EQ(test_support::ReadFileText(listFile), report.ListText());
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_NE(boxes.texts[1].find(listFile), std::string::npos) << boxes.texts[1];
}

}  // namespace
}  // namespace importtest
