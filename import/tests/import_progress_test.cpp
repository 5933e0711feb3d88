// The import progress hook: absent while no import runs, and the codes the pool task reports.
#include <gtest/gtest.h>

#include <thread>

#include "import/ImportProgress.h"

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
