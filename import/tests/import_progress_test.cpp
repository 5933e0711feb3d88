// The import progress hook: installed by the import worker, reported to from the pool's threads.
#include <gtest/gtest.h>

#include <thread>

#include "import/ImportProgress.h"
#include "media/items/ImageItem.h"

namespace {

int g_lastCode = -1;
void Remember(CMediaObject*, int code) {
    g_lastCode = code;
}

}  // namespace

// A pool task runs on another thread than the worker that installed the callback, and reports to it.
TEST(ImportProgress, PoolThreadsReportToTheWorkersCallback) {
    EXPECT_EQ(ImportProgressCallback.load(), nullptr) << "no import runs";
    const ImportProgressScope worker(Remember);
    g_lastCode = -1;
    std::thread pool([] {
        CImageItem missing("/no/such/picture.jpg");
        missing.PrepareThumbnails();
    });
    pool.join();
    EXPECT_EQ(g_lastCode, kImportProgressFailed);
}

// The worker's scope installs its callback for the life of its thread; a pool task reports to it and to no
// one once the worker has ended (the object stays the caller's then).
TEST(ImportProgress, ScopeOfTheWorkerInstallsAndClearsTheHook) {
    CImageItem missing("/no/such/picture.jpg");
    {
        const ImportProgressScope worker(Remember);
        EXPECT_EQ(ImportProgressCallback.load(), Remember);
        g_lastCode = -1;
        auto* object = new CImageItem("/no/such/picture.jpg");
        object->PrepareThumbnails();  // fails: reported, and the object is handed over
        EXPECT_EQ(g_lastCode, kImportProgressFailed);
        delete object;  // Remember does not take it
    }
    EXPECT_EQ(ImportProgressCallback.load(), nullptr);
    g_lastCode = -1;
    missing.PrepareThumbnails();
    EXPECT_EQ(g_lastCode, -1);
}
