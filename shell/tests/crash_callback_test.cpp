/*
 * Crashes a child process in the middle of a fake import and checks what the crash callback leaves
 * behind: a black-listed file, a whole database and a started reporter. The parent prepares a
 * temporary folder and names it in the environment. The child opens the library, prepares the
 * callback, installs the handler and only then starts the thread that crashes. That thread and
 * FindImportFile share g_importThread and g_importFile, which tie the crash to a file.
 */
#include "shell/crash/CrashCallback.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/db/BlackList.h"
#include "platform/system/tests/CrashChildProcess.h"
#include "shell/crash/CrashHandler.h"
#include "tests/support/ArgvEcho.h"
#include "tests/support/Commands.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace crash_callback_test {

// The pool thread of the fake import and the file it reads.
std::atomic<DWORD> g_importThread{0};
char g_importFile[PATH_MAX];

// Answers only for the thread that announced itself as the importer. strncpy adds no terminator
// when the source fills the space, so the last byte is set by hand; size must be at least 1.
bool FindImportFile(DWORD thread, char* path, std::size_t size) {
    if (thread != g_importThread.load()) return false;
    std::strncpy(path, g_importFile, size - 1);
    path[size - 1] = '\0';
    return true;
}

// Kept out of the sanitizers, which could report the null store themselves instead of letting it
// raise a plain SIGSEGV. The volatile qualifiers stop the compiler from seeing through the null
// pointer and dropping the store.
__attribute__((noinline, no_sanitize("undefined", "address"))) void CrashWhileDecoding() {
    volatile int* volatile target = nullptr;
    *target = 7;
}

// A library with one imported medium, and an import that has written part of its next batch.
void OpenLibraryInTheMiddleOfAnImport(const std::string& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The table and good.jpg are committed before BEGIN. The batch of 300 rows with 4000 bytes
    // each, about 1.2 MB, cannot fit in a cache of two pages, so SQLite writes uncommitted pages
    // to the file, which its journal must undo.
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA cache_size=2; CREATE TABLE media(path TEXT, thumb BLOB);"
                           "INSERT INTO media VALUES('/photos/good.jpg', zeroblob(100));"
                           "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<300) "
                           "INSERT INTO media SELECT '/photos/batch' || i, zeroblob(4000) FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Left open with its transaction: the crash comes first.
}

}  // namespace crash_callback_test

namespace {

using namespace crash_callback_test;
namespace fs = std::filesystem;

// The child: the program's callback installed as the library start-up does, an import thread that crashes
// on a file while the library has an unfinished transaction.
TEST(CrashCallbackChild, DISABLED_CrashDuringImport) {
    const std::string dir = std::getenv("CRASH_TEST_DIR");
    OpenLibraryInTheMiddleOfAnImport(dir + "/mmdb");
    std::strcpy(g_importFile, (dir + "/bad.jpg").c_str());
    crash::PrepareCrashCallback(dir + "/BlackList.ini", dir + "/reporter", FindImportFile);
    CrashHandler handler("support@example.com", crash::ProgramCrashCallback);
    ASSERT_EQ(handler.Result(), 0) << handler.LastError();
    std::thread pool([] {
        // The thread stores its own kernel id before crashing, otherwise FindImportFile would not
        // recognise it and would name no file.
        g_importThread.store(static_cast<DWORD>(syscall(SYS_gettid)));
        CrashWhileDecoding();
    });
    pool.join();
}

TEST(CrashCallback, ImportCrashBlackListsTheFileKeepsTheLibraryWholeAndStartsTheReporter) {
    if (!test_support::HaveProgram("sqlite3")) VISTRELLE_FAIL_MISSING("sqlite3 is needed");
    test_support::TempDir dir("crash-callback");
    std::ofstream(dir / "bad.jpg") << "not really a picture";
    std::ofstream(dir / "BlackList.ini") << "[BlackName]\n0=\"/photos/older.jpg\"\n";
    // The script changes to CRASH_TEST_DIR first so that the arguments land where the parent looks
    // for args.out.
    std::ofstream(dir / "reporter") << "#!/bin/sh\ncd \"$CRASH_TEST_DIR\" || exit 1\n"
                                    << test_support::kArgvEchoScript << "\n";
    fs::permissions(dir / "reporter", fs::perms::owner_all);
    const std::string home = dir / "home";
    fs::create_directories(home);

    const fs::path args = dir / "args.out";
    const auto result = crash_test::RunChildTest("CrashCallbackChild.DISABLED_CrashDuringImport",
                                                 {{"VISTRELLE_HOME", home}, {"CRASH_TEST_DIR", dir.Path()}});
    EXPECT_FALSE(result.timedOut);
    EXPECT_TRUE(result.Signaled(SIGSEGV)) << "a crash ends with a failure: " << result.Describe();

    CBlackList blackList(dir / "BlackList.ini");
    EXPECT_EQ(blackList.Find("/photos/older.jpg"), 0);
    EXPECT_EQ(blackList.Find((dir / "bad.jpg").c_str()), 1);

    const std::string quote = test_support::Quote(dir / "mmdb");
    // Opening the database in a fresh process rolls back the journal left by the crash, as the
    // next start of the program would.
    EXPECT_EQ(test_support::CommandOutput("sqlite3 " + quote + " 'PRAGMA integrity_check'"), "ok\n");
    EXPECT_EQ(test_support::CommandOutput("sqlite3 " + quote + " 'SELECT path FROM media'"),
              "/photos/good.jpg\n")
        << "the unfinished import batch is rolled back";

    const auto folders = crash_test::ReportFolders(home);
    ASSERT_EQ(folders.size(), 1u);
    const std::vector<std::string> expected = {"--folder", folders.front().string(), "--file",
                                               (folders.front() / "crash_report.txt").string()};
    // The reporter's stand-in writes its arguments; wait until all of them are there (the deadline only ends
    // a test that hangs).
    std::vector<std::string> argv;
    for (const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         std::chrono::steady_clock::now() < giveUp;
         std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
        if (fs::exists(args)) argv = test_support::SplitArgvEcho(crash_test::ReadFile(args));
        // A half-written list has fewer than the four expected entries and is read again; a
        // surplus argument also ends the wait and then fails the comparison.
        if (argv.size() >= expected.size()) break;
    }
    EXPECT_EQ(argv, expected);
}

}  // namespace
