/*
 * Takes an update package along its whole path: fetched over HTTPS from a local stub, stored in a
 * private folder, its signature checked, unpacked, and its updater started. The fixture serves a
 * package signed on the spot, and Download() drives a CUpdateChecker whose window messages are
 * collected by a receiver window. The steps depend on each other through the download folder:
 * UnpackVerifiedPackage reads what the download left there, and StartUpdater runs what the
 * unpacking produced. The remaining tests break one step each, by a changed byte, a foreign key,
 * stale files, a stop or an absent signature, and check what is left on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/Handles.h"
#include "platform/base/Sync.h"
#include "tests/support/ArgvEcho.h"
#include "tests/support/Env.h"
#include "update/PatchInstaller.h"
#include "update/UpdateChecker.h"
#include "update/tests/UpdateTestSupport.h"

namespace {

using namespace update_test;
namespace fs = std::filesystem;

// The signed package served by the stub, and a private download folder in a library folder.
class PackageInstall : public ::testing::Test {
  protected:
    // The library folder must exist before MakePrivateFolder is asked for the folder inside it.
    // The archive's bytes are read into m_package up front, so tests can compare the download with
    // them or write a changed copy.
    void SetUp() override {
        ASSERT_TRUE(m_stub.Ready()) << "openssl and python3 are needed for the HTTPS stub";
        ASSERT_TRUE(m_signed.Ready());
        m_package = ReadText(m_signed.Archive());
        Serve();
        m_download = m_dir / "library/.update";
        fs::create_directories(m_dir / "library");
        ASSERT_TRUE(MakePrivateFolder(m_download));
        m_receiver = MakeReceiver();
    }
    void TearDown() override { DestroyWindow(m_receiver); }

    // The extra text is pasted into the route's JSON, so it has to begin with a comma, as in the
    // stop test. A second call sets the routes again, which lets a test alter the server's
    // behaviour after SetUp.
    void Serve(const std::string& extra = "") {
        m_stub.SetRoutes(m_signed.Routes(R"("x-amz-meta-version: 1.3.0.0", "x-amz-meta-flag: 1")", extra));
    }

    // Runs the download and returns its status.
    int Download() {
        // The checker lives only for this call, so its result is taken from the recorded message
        // rather than from the object. If no message arrives within 30 seconds, the return value
        // is -1, which differs from the statuses the tests expect, 0 and 122.
        CUpdateChecker checker(m_stub.Endpoint("/spawn.tar"));
        checker.SetMode(CUpdateChecker::kModeDownload);
        checker.SetNotifyWindow(m_receiver);
        checker.SetDownloadFolder(m_download);
        EXPECT_EQ(checker.Start(), 1);
        EXPECT_TRUE(PumpUntil([] { return Find(WM_PATCH_DOWNLOADED) != nullptr; }, std::chrono::seconds(30)));
        const Received* done = Find(WM_PATCH_DOWNLOADED);
        return done ? static_cast<int>(done->wParam) : -1;
    }

    UpdateStub m_stub;
    // Members are built in this order: the signed package writes into m_dir, so the folder has to
    // come first and outlive it.
    test_support::TempDir m_dir{"update-package"};
    SignedPackage m_signed{m_dir};
    std::string m_package;
    std::string m_download;
    HWND m_receiver = nullptr;
};

TEST_F(PackageInstall, SignedPackageIsDownloadedUnpackedAndItsUpdaterGetsTheArguments) {
    ASSERT_EQ(Download(), 0);
    // Each progress message carries the bytes received since the previous one, not a running
    // total, so the sum has to equal the package size.
    std::uint64_t progress = 0;
    for (const Received& r : ReceivedMessages())
        if (r.message == WM_PATCH_PROGRESS) progress += r.wParam;
    EXPECT_EQ(progress, m_package.size());
    EXPECT_EQ(ReadText(m_download + "/spawn.tar"), m_package);
    struct stat info {};
    ASSERT_EQ(stat(m_download.c_str(), &info), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: 0700 gives access
    // to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    ASSERT_EQ(UnpackVerifiedPackage(m_download, m_signed.PublicKey()), PatchStep::Done);
    const std::string unpacked = m_download + "/vistrelle-ecupdata";
    EXPECT_EQ(ReadText(unpacked + "/payload.txt"), "the new program\n");

    // The program folder's name has a blank, which once split the updater's command line.
    const std::string program = m_dir / "Program Files/Vistrelle";
    fs::create_directories(program);
    platform::StartedProcess started;
    // The program folder is passed with a trailing slash but is expected back without one, as the
    // last of the four arguments.
    ASSERT_EQ(StartUpdater(m_download, "/run/user/1/vistrelle-x.sock", program + "/", started),
              PatchStep::Done);
    // The updater writes args.out itself, so the file is read only after its process has ended.
    // Both handles in StartedProcess belong to the caller and are closed here.
    ASSERT_EQ(WaitForSingleObject(started.process, 10000), WAIT_OBJECT_0);
    CloseHandle(started.process);
    CloseHandle(started.thread);
    const auto argv = test_support::SplitArgvEcho(ReadText(program + "/args.out"));
    const std::vector<std::string> expected = {std::to_string(getpid()), "/run/user/1/vistrelle-x.sock",
                                               "1.2.0.125", program};
    EXPECT_EQ(argv, expected);
}

TEST_F(PackageInstall, TamperedPackageIsRefusedAndNothingIsUnpackedOrRun) {
    ASSERT_EQ(Download(), 0);
    std::string tampered = m_package;
    // Flipping bit 0x20 changes the case of an ASCII letter, here 't' to 'T'. Tar's checksums
    // cover the headers and not the contents, so tar alone would still unpack this archive; the
    // signature has to catch it.
    tampered[1536] ^= 0x20;  // the payload's first letter: the archive stays whole and its updater runnable
    std::ofstream(m_download + "/spawn.tar", std::ios::binary | std::ios::trunc) << tampered;
    EXPECT_EQ(UnpackVerifiedPackage(m_download, m_signed.PublicKey()), PatchStep::BadSignature);
    EXPECT_FALSE(fs::exists(m_download + "/vistrelle-ecupdata"));
    // With nothing unpacked there is no updater to start, so a caller that ignored the refusal
    // would still get NoUpdater.
    platform::StartedProcess started;
    EXPECT_EQ(StartUpdater(m_download, "socket", m_dir.Path(), started), PatchStep::NoUpdater);
}

TEST_F(PackageInstall, PackageSignedByAnotherKeyIsRefused) {
    ASSERT_EQ(Download(), 0);
    // The && makes one exit status cover both commands, so a failed key generation stops the test
    // here instead of looking like a refused signature.
    ASSERT_TRUE(test_support::RunQuiet("(openssl genpkey -algorithm RSA -out " + Quote(m_dir / "other.pem") +
                                       " && openssl pkey -in " + Quote(m_dir / "other.pem") +
                                       " -pubout -out " + Quote(m_dir / "other-public.pem") + ")"));
    EXPECT_EQ(UnpackVerifiedPackage(m_download, m_dir / "other-public.pem"), PatchStep::BadSignature);
    // A public key that cannot be read counts as a bad signature: without a key nothing is
    // unpacked.
    EXPECT_EQ(UnpackVerifiedPackage(m_download, m_dir / "missing.pem"), PatchStep::BadSignature);
}

TEST_F(PackageInstall, EarlierUnpackFolderIsReplaced) {
    ASSERT_EQ(Download(), 0);
    // Leaves an updater from an earlier round in place. If unpacking merged into the folder or
    // skipped it, the old script could be the one that runs.
    fs::create_directories(m_download + "/vistrelle-ecupdata");
    std::ofstream(m_download + "/vistrelle-ecupdata/Updater") << "#!/bin/sh\necho stale > stale.out\n";
    ASSERT_EQ(UnpackVerifiedPackage(m_download, m_signed.PublicKey()), PatchStep::Done);
    EXPECT_EQ(ReadText(m_download + "/vistrelle-ecupdata/Updater").find("stale"), std::string::npos);
}

TEST_F(PackageInstall, StopDuringTheDownloadLeavesNoPartialPackageAndNoMessage) {
    // The server holds the rest back far longer than any test runs: only the stop can end the transfer.
    Serve(R"(, "pauseAfter": 1000, "pause": 3600)");
    CUpdateChecker checker(m_stub.Endpoint("/spawn.tar"));
    checker.SetMode(CUpdateChecker::kModeDownload);
    checker.SetNotifyWindow(m_receiver);
    checker.SetDownloadFolder(m_download);
    ASSERT_EQ(checker.Start(), 1);
    // Waiting for the first progress message makes sure that the stop falls in the middle of the
    // transfer and not before it.
    ASSERT_TRUE(PumpUntil([] { return Find(WM_PATCH_PROGRESS) != nullptr; }, std::chrono::seconds(20)));
    // A stop that waited for the server would hang the test (ctest's time limit ends it).
    EXPECT_EQ(checker.Stop(), 1);
    // The condition is never true, so this pumps messages for the full 200 ms and gives a late
    // message the chance to show up.
    PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(Find(WM_PATCH_DOWNLOADED), nullptr);
    EXPECT_FALSE(fs::exists(m_download + "/spawn.tar"));
}

TEST_F(PackageInstall, MissingSignatureFailsTheDownload) {
    // These routes hold the package but no signature. The result is 122, the status the check also
    // gives for a missing object, and the package must not stay behind without its signature.
    m_stub.SetRoutes(R"({"/spawn.tar": {"status": 200, "headers": ["x-amz-meta-version: 1.3.0.0", )"
                     R"("x-amz-meta-flag: 1"], "bodyFile": ")" +
                     m_signed.Archive() + "\"}}");
    EXPECT_EQ(Download(), 122);
    EXPECT_FALSE(fs::exists(m_download + "/spawn.tar"));
}

TEST(PrivateFolder, OpenFolderIsClosedToOthersAndALinkIsRefused) {
    test_support::TempDir dir("update-private");
    const std::string open = dir / "open";
    fs::create_directories(open);
    // Starts from 0777, so the test shows that an existing folder is tightened and not just that a
    // new one is created with the right mode.
    fs::permissions(open, fs::perms::all);
    ASSERT_TRUE(MakePrivateFolder(open));
    struct stat info {};
    ASSERT_EQ(stat(open.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The link's target has just been accepted as private, so the refusal can only be due to the
    // link itself.
    fs::create_directory_symlink(open, dir / "link");
    EXPECT_FALSE(MakePrivateFolder(dir / "link"));
}

}  // namespace
