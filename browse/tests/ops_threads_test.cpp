// The thread rule of the browse model under ThreadSanitizer: a worker changes the library on a connection of
// its own and posts each change to the user-interface thread, which reads the lists all the while and
// patches or rebuilds them as the changes arrive. No list is touched by the worker.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "browse/model/LibraryChange.h"
#include "browse/tests/browse_test_util.h"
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

class LibraryChangeThreads : public ModelLibrary {};
class LibraryChangeApply : public ModelLibrary {};

TEST_F(LibraryChangeThreads, AWorkerPostsWhileTheUiThreadReads) {
    constexpr int kChanges = 24;
    ImportAll();
    test_support::ScopedFixedPitchScreen screen;
    test_support::RegisterWhiteWindowClass("LibraryChangeReceiver", ReceiverProc);
    const HWND ui = CreateWindowExA(0, "LibraryChangeReceiver", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    nullptr, nullptr);
    ASSERT_TRUE(ui);
    g_receiver = &ops;
    model.SetCurrentView(kDateCategory);
    model.SetCurrentView(kTagCategory);
    model.GetCategoryList(kTagCategory, true);
    model.GetCategoryList(kPlaceCategory, true);
    model.SetShownList(true, model.GetMediaList(kTagCategory));

    std::atomic<bool> finished{false};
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
    // A failed assertion ends the work early; the user-interface thread's loop ends all the same.
    std::thread worker([&] {
        work();
        finished = true;
    });

    // The user-interface thread reads every list between the changes it applies.
    std::int64_t reads = 0;
    const auto readLists = [&] {
        for (const int kind : {kTagCategory, kPlaceCategory, kDateCategory})
            if (const auto* list = model.GetCategoryList(kind, true))
                reads += static_cast<std::int64_t>(list->size());
        reads += static_cast<std::int64_t>(MediaLines(model.CurrentView()->shownList).size());
    };
    while (!finished) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
            readLists();
        }
        readLists();
    }
    worker.join();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_EQ(posted, kChanges);
    EXPECT_GT(reads, 0);

    // Every change arrived: the lists are those the library gives afresh, and the grid still shows the
    // all-media list.
    FreshLists fresh(db, &measurer);
    EXPECT_EQ(IdLines(model.GetCategoryList(kTagCategory, false)), IdLines(fresh.Tags()));
    EXPECT_EQ(TreeLines(model.GetMediaList(kTagCategory)), TreeLines(fresh.All()));
    EXPECT_EQ(TreeLines(model.GetCategoryList(kDateCategory, false)), TreeLines(fresh.Dates()));
    EXPECT_EQ(model.CurrentView()->shownList, model.GetMediaList(kTagCategory));
    EXPECT_EQ(Sql("select count(*) from tbl_media;"), std::to_string(6 + kChanges) + "\n");
    DestroyWindow(ui);
    g_receiver = nullptr;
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
