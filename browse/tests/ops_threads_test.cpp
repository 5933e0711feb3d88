// The thread rule of the browse model under ThreadSanitizer: a worker changes the library on a connection of
// its own and posts each change to the user-interface thread, which reads the lists all the while and
// patches or rebuilds them as the changes arrive. No list is touched by the worker.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "browse/model/LibraryChange.h"
#include "browse/model/WebLibrary.h"
#include "browse/tests/browse_test_util.h"
#include "core/db/CloudWorkerConnection.h"
#include "core/db/EventTable.h"
#include "core/db/MediaTable.h"
#include "platform/ui/WinUser.h"
#include "tests/support/HeadlessScreen.h"

namespace browsetest {
namespace {

CLibraryOps* g_receiver = nullptr;  // the operations of the window below; set on the UI thread only

LRESULT ReceiverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kLibraryChangedMessage) {
        if (auto change = TakeLibraryChange(lParam)) g_receiver->ApplyChange(*change);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A photo of a given day of 2024 with a small stand-in thumbnail, as a worker would store it.
CMediaRecord WorkerPhoto(int k) {
    CMediaRecord record("/photos/worker/IMG_" + std::to_string(k) + ".JPG");
    record.mediaType = 0;
    record.fileType = 1;
    record.fileSize = 1000 + k;
    record.width = 640;
    record.height = 480;
    record.pictureTime = 133'540'000'000'000'000LL + static_cast<std::int64_t>(k) * 864'000'000'000LL;
    return record;
}

// Dispatches what arrives, reading the lists after each message, until the worker has finished; then
// dispatches what is left.
void PumpWhileWorking(const std::atomic<bool>& finished, const std::function<void()>& readLists) {
    MSG msg;
    while (!finished) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
            readLists();
        }
        readLists();
    }
}

void DispatchRest() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

class LibraryChangeThreads : public ModelLibrary {
  protected:
    void SetUp() override {
        ModelLibrary::SetUp();
        screen.emplace();
        test_support::RegisterWhiteWindowClass("LibraryChangeReceiver", ReceiverProc);
        ui = CreateWindowExA(0, "LibraryChangeReceiver", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             nullptr, nullptr);
        ASSERT_TRUE(ui);
        g_receiver = &ops;
    }
    void TearDown() override {
        DestroyWindow(ui);
        g_receiver = nullptr;
        screen.reset();
        ModelLibrary::TearDown();
    }
    // Every list read as the panes would read them.
    void ReadLists() {
        for (const int kind : {kTagCategory, kPlaceCategory, kDateCategory})
            if (const auto* list = model.GetCategoryList(kind, true))
                reads += static_cast<std::int64_t>(list->size());
        reads += static_cast<std::int64_t>(MediaLines(model.CurrentView()->shownList).size());
    }
    // Runs the work on a thread of its own while this thread dispatches the changes it posts and reads
    // every list between them. A failed assertion ends the work early; the loop ends all the same.
    void RunWhileReading(const std::function<void()>& work) {
        std::atomic<bool> finished{false};
        std::thread worker([&] {
            work();
            finished = true;
        });
        PumpWhileWorking(finished, [&] { ReadLists(); });
        worker.join();
        DispatchRest();
        EXPECT_GT(reads, 0);
    }
    void CacheListsShowingAllMedia() {
        model.SetCurrentView(kDateCategory);
        model.SetCurrentView(kTagCategory);
        model.GetCategoryList(kTagCategory, true);
        model.GetCategoryList(kPlaceCategory, true);
        model.SetShownList(true, model.GetMediaList(kTagCategory));
    }
    // The lists equal those the library gives afresh, and the grid still shows the all-media list.
    void ExpectListsAsAfresh() {
        FreshLists fresh(db, &measurer);
        EXPECT_EQ(IdLines(model.GetCategoryList(kTagCategory, false)), IdLines(fresh.Tags()));
        EXPECT_EQ(TreeLines(model.GetMediaList(kTagCategory)), TreeLines(fresh.All()));
        EXPECT_EQ(TreeLines(model.GetCategoryList(kPlaceCategory, false)), TreeLines(fresh.Places()));
        EXPECT_EQ(TreeLines(model.GetCategoryList(kDateCategory, false)), TreeLines(fresh.Dates()));
        EXPECT_EQ(model.CurrentView()->shownList, model.GetMediaList(kTagCategory));
    }

    std::optional<test_support::ScopedFixedPitchScreen> screen;
    HWND ui = nullptr;
    std::int64_t reads = 0;
};

class LibraryChangeApply : public ModelLibrary {};

TEST_F(LibraryChangeThreads, AWorkerPostsWhileTheUiThreadReads) {
    constexpr int kChanges = 24;
    ImportAll();
    CacheListsShowingAllMedia();

    std::atomic<int> posted{0};
    const auto work = [&] {
        auto connection = db.OpenWorkerConnection();
        ASSERT_TRUE(connection);
        auto* events = dynamic_cast<CEventTable*>(connection->GetTable("Tbl_Event", FALSE));
        CMediaTable* media = connection->MediaTable();
        const std::vector<BYTE> thumbnail(64, 0x5A);
        for (int k = 0; k < kChanges; ++k) {
            auto change = std::make_unique<LibraryChange>();
            CMediaRecord photo = WorkerPhoto(k);
            MediaThumbnails thumbnails;
            thumbnails.large = thumbnail;
            const std::int64_t id = media->InsertMedia(&photo, thumbnails);
            ASSERT_GT(id, 0);
            change->added.push_back({id, 0, 0, 0, photo.pictureTime});
            if (k % 4 == 0) {
                CTagTree tag(FALSE);
                tag.SetName(("worker " + std::to_string(k)).c_str());
                ASSERT_TRUE(InsertEvent(&tag, events, -1));
                ASSERT_TRUE(AddMediaToEvent(events, tag.id, id));
                change->refresh |= LibraryChange::kTags;
            }
            change->refresh |= LibraryChange::kDates;
            ASSERT_TRUE(PostLibraryChange(ui, std::move(change)));
            ++posted;
        }
    };
    RunWhileReading(work);
    EXPECT_EQ(posted, kChanges);
    ExpectListsAsAfresh();
    EXPECT_EQ(Sql("select count(*) from tbl_media;"), std::to_string(6 + kChanges) + "\n");
}

// The upload job of a cloud import records each file in the cloud library on its own connections and posts
// the change while the user-interface thread shows the cloud library.
TEST_F(LibraryChangeThreads, TheUploadJobRecordsACloudImportOnItsOwnConnections) {
    ASSERT_TRUE(db.OpenWebDatabase());
    std::vector<std::unique_ptr<CMediaObject>> pictures;
    for (const FixturePicture& p : FixturePictures()) {
        pictures.push_back(PreparedPicture(FixturePath(p.path)));
        ASSERT_TRUE(pictures.back());
    }
    SetCloudLibraryShown(true);
    CacheListsShowingAllMedia();

    std::atomic<int> recorded{0};
    const auto work = [&] {
        auto connection = db.OpenCloudWorkerConnection();
        ASSERT_TRUE(connection);
        FolderTagCache folderTag;
        WebLibraryBatch batch;
        batch.library = connection.get();
        batch.cloudShown = true;
        batch.importRunning = true;
        batch.folderTag = &folderTag;
        for (size_t i = 0; i < pictures.size(); ++i) {
            std::vector<UploadItem> items(1);
            items[0].done = true;
            items[0].record = pictures[i].get();
            items[0].key = "a/key" + std::to_string(i);
            items[0].kind = UploadItem::kAccountKey;
            auto change = std::make_unique<LibraryChange>();
            int count = 0;
            ASSERT_TRUE(connection->BeginTransaction(nullptr, TRUE));
            ASSERT_TRUE(AddToWebLibrary(batch, items, &count, *change));
            ASSERT_TRUE(connection->EndTransaction(nullptr, FALSE, TRUE));
            recorded += count;
            ASSERT_TRUE(PostLibraryChange(ui, std::move(change)));
        }
    };
    RunWhileReading(work);
    EXPECT_EQ(recorded, 6);
    ExpectListsAsAfresh();
    EXPECT_EQ(model.GetMediaList(kTagCategory)->front()->position, 6);
    model.FreeLists();
    SetCloudLibraryShown(false);
    db.CloseWebDatabase();
}

// A change of the library that is not shown leaves the lists alone; one that cannot be delivered is freed.
TEST_F(LibraryChangeApply, ChangesOfTheOtherLibraryOrToNoWindowTouchNothing) {
    ImportAll();
    model.SetCurrentView(kTagCategory);
    CTagTable::NodeList* all = model.GetMediaList(kTagCategory);
    LibraryChange cloud;
    cloud.cloud = true;
    cloud.refresh = LibraryChange::kAllMedia;
    cloud.deleted = {all->front()->children->front()->EntryId()};
    ops.ApplyChange(cloud);
    EXPECT_EQ(model.GetMediaList(kTagCategory), all);
    EXPECT_EQ(all->front()->position, 6);
    // A window gone before the change arrives: the change is freed, not leaked.
    test_support::ScopedFixedPitchScreen screen;
    test_support::RegisterWhiteWindowClass("BrowseGoneWindow");
    const HWND gone = CreateWindowExA(0, "BrowseGoneWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                      nullptr, nullptr);
    ASSERT_TRUE(gone);
    DestroyWindow(gone);
    EXPECT_FALSE(PostLibraryChange(gone, std::make_unique<LibraryChange>()));
}

}  // namespace
}  // namespace browsetest
