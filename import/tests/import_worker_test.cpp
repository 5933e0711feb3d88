// The import manager and the file-import worker over a generated tree: what is posted to the import window,
// what is skipped, the pool's thread slots, and stopping midway.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/db/BlackList.h"
#include "core/db/MediaDb.h"
#include "import/entry/ImportServices.h"
#include "import/folders/FolderSet.h"
#include "import/folders/TreeTopFolders.h"
#include "import/manager/ImportManager.h"
#include "import/manager/ImportThreadSlots.h"
#include "import/tests/import_test_util.h"
#include "media/items/MediaObjectMaker.h"
#include "shell/app/ImportService.h"

namespace importtest {
namespace {

class ImportWorker : public ::testing::Test {
  protected:
    void SetUp() override {
        manager = CImportManager::Acquire();
        library = manager->Library();
        library->SetBlackList(std::make_unique<CBlackList>(dir.File("BlackList.ini")));
        library->GetBlackList()->Add(s_tree->blackListed.c_str());
        window = MakeRecorderWindow();
        ASSERT_TRUE(window);
        g_record = &record;
    }
    void TearDown() override {
        manager->StopAndDeleteWorker();
        DestroyWindow(window);
        g_record = nullptr;
        library->SetBlackList(nullptr);
        CImportManager::Release();
    }
    void RunToEnd() {
        PumpUntil([&] { return record.finishedMessages > 0; });
        ASSERT_EQ(record.finishedMessages, 1) << "the worker ends within the time";
    }
    std::vector<std::string> Sorted(std::vector<std::string> paths) {
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    const ImportTree* s_tree = &SharedImportTree();
    test_support::TempDir dir{"import-worker"};
    test_support::ScopedFixedPitchScreen screen;
    CImportManager* manager = nullptr;
    MediaDb* library = nullptr;
    HWND window = nullptr;
    ImportRecord record;
};

// Nested folders are scanned after the files of their parent, depth first by name; the hidden folder, the
// black-listed file and the unsupported file give no item; the corrupt JPEG gives an item without object.
TEST_F(ImportWorker, FolderTreeGivesEveryPictureOnce) {
    auto folders = std::make_unique<CFolderSet>();
    folders->Insert({s_tree->root, 1});
    ASSERT_EQ(manager->StartFileImport(nullptr, std::move(folders), window, MediaObjectMaker::WithoutVideo()),
              1);
    RunToEnd();
    const std::string& r = s_tree->root;
    EXPECT_EQ(record.folders, (std::vector<std::string>{r, r + "/trip", r + "/trip/day2", r + "/x",
                                                        r + "/x/2019", r + "/y", r + "/y/2019"}));
    EXPECT_EQ(Sorted(record.items), Sorted(s_tree->pictures));
    EXPECT_EQ(record.failedItems, 1) << "the corrupt JPEG";
    EXPECT_EQ(record.skipped, 1) << "notes.txt; a black-listed file is not counted";
    EXPECT_EQ(record.finished, static_cast<int>(s_tree->pictures.size()) + 1);
    // The finished message is posted just before the thread lets go of its handle.
    for (int i = 0; i < 500 && manager->Worker()->HasThread(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(manager->Worker()->HasThread());
}

// A folder entry without its sub-folders takes only the folder's own files; a file list reports the folder
// of its first file.
TEST_F(ImportWorker, FileListAndFlatFolder) {
    auto folders = std::make_unique<CFolderSet>();
    folders->Insert({s_tree->root + "/trip", 0});
    auto files = std::make_unique<ImportFileList>(ImportFileList{s_tree->pictures[0], s_tree->unsupported});
    ASSERT_EQ(manager->StartFileImport(std::move(files), std::move(folders), window,
                                       MediaObjectMaker::WithoutVideo()),
              1);
    RunToEnd();
    EXPECT_EQ(record.folders, (std::vector<std::string>{s_tree->root, s_tree->root + "/trip"}));
    EXPECT_EQ(Sorted(record.items), Sorted({s_tree->pictures[0], s_tree->pictures[1]}));
    EXPECT_EQ(record.skipped, 1);
    EXPECT_EQ(record.failedItems, 1);
}

// A sub-folder that is the folder tree's desktop or documents folder is not entered by a recursive scan.
TEST_F(ImportWorker, TheTreesTopFoldersAreNotEntered) {
    SetTreeTopFolders(s_tree->root + "/trip", "");
    auto folders = std::make_unique<CFolderSet>();
    folders->Insert({s_tree->root, 1});
    ASSERT_EQ(manager->StartFileImport(nullptr, std::move(folders), window, MediaObjectMaker::WithoutVideo()),
              1);
    RunToEnd();
    SetTreeTopFolders("", "");
    EXPECT_EQ(std::count(record.items.begin(), record.items.end(), s_tree->pictures[1]), 0);
    EXPECT_EQ(record.items.size(), 3u);
}

// The worker's videos come from the maker it was handed: here one that makes none, so the video is told as
// not imported.
TEST_F(ImportWorker, VideosComeFromTheHandedMaker) {
    const std::string video = dir.File("clip.mp4");
    std::ofstream(video) << "not a video";
    std::mutex lock;
    std::vector<std::string> asked;
    const MediaObjectMaker maker([&](const char* path) -> std::unique_ptr<CMediaObject> {
        const std::lock_guard guard(lock);
        asked.push_back(path);
        return nullptr;
    });
    ASSERT_EQ(manager->StartFileImport(std::make_unique<ImportFileList>(ImportFileList{video}), nullptr,
                                       window, maker),
              1);
    RunToEnd();
    const std::lock_guard guard(lock);
    EXPECT_EQ(asked, std::vector<std::string>{video});
    ASSERT_EQ(record.reasons.size(), 1u);
    EXPECT_EQ(record.reasons[0].rfind(video + ": ", 0), 0u) << record.reasons[0];
    EXPECT_EQ(record.finished, 0);
}

TEST_F(ImportWorker, NothingToImportStartsNoWorker) {
    EXPECT_EQ(manager->StartFileImport(nullptr, nullptr, window, MediaObjectMaker::WithoutVideo()), 0);
    EXPECT_EQ(manager->StartFileImport(std::make_unique<ImportFileList>(), std::make_unique<CFolderSet>(),
                                       window, MediaObjectMaker::WithoutVideo()),
              0);
    EXPECT_EQ(manager->Worker(), nullptr);
}

// Stopping while the pool holds work: the worker still posts the results of the tasks it scheduled, then
// the end with their count; no result comes after the end.
TEST_F(ImportWorker, StopMidwayStillAccountsForEveryScheduledObject) {
    auto files = std::make_unique<ImportFileList>();
    for (int i = 0; i < 40; ++i)
        files->push_back(s_tree->pictures[static_cast<std::size_t>(i) % s_tree->pictures.size()]);
    ASSERT_EQ(manager->StartFileImport(std::move(files), nullptr, window, MediaObjectMaker::WithoutVideo()),
              1);
    PumpUntil([&] { return !record.items.empty(); });
    manager->StopAndDeleteWorker();
    RunToEnd();
    const int results = static_cast<int>(record.items.size()) + record.failedItems;
    EXPECT_EQ(record.finished, results);
    EXPECT_LT(record.finished, 40) << "the stop came before the end of the list";
    EXPECT_EQ(manager->Worker(), nullptr);
}

// The crash callback's look-up: the pool thread's slot holds the file it decodes, and the file goes on the
// black list.
TEST_F(ImportWorker, CrashLookupFindsTheFileOfTheThread) {
    const crash::CrashingFileFinder find = [](DWORD thread, char* path, std::size_t size) {
        return CurrentImportSlots().FindPath(thread, path, size);
    };
    auto& slots = CurrentImportSlots();
    slots.Reset(11);
    const int slot = slots.RegisterPoolThread(22);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(slots.RegisterPoolThread(22), 1) << "a thread is registered once";
    slots.SetPath(slot, "/pictures/bad.jpg");
    CBlackList blackList(dir.File("Crash.ini"));
    EXPECT_TRUE(BlackListCrashingImportFile(22, &blackList, find));
    EXPECT_GE(blackList.Find("/pictures/bad.jpg"), 0);
    EXPECT_FALSE(BlackListCrashingImportFile(11, &blackList, find)) << "the worker's slot has no path";
    EXPECT_FALSE(BlackListCrashingImportFile(33, &blackList, find)) << "not an import thread";
    for (DWORD thread = 30; thread < 34; ++thread)
        slots.RegisterPoolThread(thread);
    EXPECT_EQ(slots.RegisteredCount(), ImportThreadSlots::kSlotCount);
    EXPECT_EQ(slots.RegisterPoolThread(99), -1) << "six slots";
}

}  // namespace
}  // namespace importtest
