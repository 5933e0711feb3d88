// The import progress hook: absent while no import runs, and the codes the pool task reports.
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

TEST(ImportProgress, AbsentUntilAnImportInstallsIt) {
    EXPECT_EQ(ImportProgressCallback.load(), nullptr);
    // Codes the import window relies on.
    EXPECT_EQ(kImportProgressFailed, 0);
    EXPECT_EQ(kImportProgressDone, 1);
    EXPECT_EQ(kImportProgressStarted, 2);

    // Installed on the worker's thread, seen on a pool thread.
    ImportProgressCallback = Remember;
    std::thread pool([] {
        if (const auto callback = ImportProgressCallback.load()) callback(nullptr, kImportProgressStarted);
    });
    pool.join();
    EXPECT_EQ(g_lastCode, kImportProgressStarted);
    ImportProgressCallback = nullptr;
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
