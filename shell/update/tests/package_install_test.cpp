/*
 * Takes an update package through its whole path: download from a local HTTPS stub, signature
 * check and unpacking, and the start of the updater inside it. The checker reports by messages to
 * a receiver window, so a test has to pump messages until the one it waits for arrives. The steps
 * share the download folder and depend on their order: unpacking reads what the download left
 * there, and starting needs what unpacking made. The failure tests spoil one step each and check
 * that nothing usable is left behind. The last test covers the private folder alone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/Handles.h"
#include "platform/base/Sync.h"
#include "shell/update/PatchInstaller.h"
#include "shell/update/UpdateChecker.h"
#include "shell/update/tests/UpdateTestSupport.h"
#include "tests/support/ArgvEcho.h"
#include "tests/support/Env.h"

namespace {

using namespace update_test;
namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison, not an exception.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A package signed in the test: an archive holding an updater that records its arguments, a key pair made
// with the openssl tool, the signature made by it, and the stub serving both.
class PackageInstall : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_stub.Ready()) << "openssl and python3 are needed for the HTTPS stub";
        const std::string content = m_dir / "content";
        fs::create_directories(content);
        // The temporary stream is closed at the end of the statement, so the script is complete on
        // disk before tar reads it.
        std::ofstream(content + "/Updater") << "#!/bin/sh\n" << test_support::kArgvEchoScript << "\n";
        std::ofstream(content + "/payload.txt") << "the new program\n";
        // tar records the mode, so the execute permission set here is what lets the unpacked
        // updater be started.
        fs::permissions(content + "/Updater", fs::perms::owner_all);
        ASSERT_TRUE(test_support::RunQuiet(
            "openssl genpkey -algorithm RSA -out " + Quote(m_dir / "private.pem") + " && openssl pkey -in " +
            Quote(m_dir / "private.pem") + " -pubout -out " + Quote(m_dir / "public.pem")));
        // -C makes the entries bare names, and Updater comes first, which the tampering test
        // relies on for its byte offset.
        ASSERT_TRUE(test_support::RunQuiet("tar -c -f " + Quote(m_dir / "spawn.tar") + " -C " +
                                           Quote(content) + " Updater payload.txt"));
        Sign(m_dir / "spawn.tar", m_dir / "spawn.tar.sig");
        m_package = ReadAll(m_dir / "spawn.tar");
        Serve();
        m_download = m_dir / "library/.update";
        fs::create_directories(m_dir / "library");
        // Only the parent was created above; the download folder itself is left to
        // MakePrivateFolder.
        ASSERT_TRUE(MakePrivateFolder(m_download));
        m_receiver = MakeReceiver();
    }
    void TearDown() override { DestroyWindow(m_receiver); }

    // Makes a detached SHA-256 signature with the private key; the tests hand the public half to
    // UnpackVerifiedPackage.
    void Sign(const std::string& file, const std::string& signature) {
        ASSERT_TRUE(test_support::RunQuiet("openssl dgst -sha256 -sign " + Quote(m_dir / "private.pem") +
                                           " -out " + Quote(signature) + " " + Quote(file)));
    }

    // `extra` is pasted into the JSON object of /spawn.tar behind its last member, so it has to
    // begin with a comma, as in `, "pauseAfter": 1000`.
    void Serve(const std::string& extra = "") {
        m_stub.SetRoutes(R"({"/spawn.tar": {"status": 200, "headers": ["x-amz-meta-version: 1.3.0.0", )"
                         R"("x-amz-meta-flag: 1"], "bodyFile": ")" +
                         (m_dir / "spawn.tar") + "\"" + extra + R"(}, "/spawn.tar.sig": {"bodyFile": ")" +
                         (m_dir / "spawn.tar.sig") + "\"}}");
    }

    // Runs the download and returns its status.
    int Download() {
        CUpdateChecker checker(m_stub.Endpoint("/spawn.tar"));
        checker.SetMode(CUpdateChecker::kModeDownload);
        checker.SetNotifyWindow(m_receiver);
        checker.SetDownloadFolder(m_download);
        EXPECT_EQ(checker.Start(), 1);
        EXPECT_TRUE(PumpUntil([] { return Find(WM_PATCH_DOWNLOADED) != nullptr; }, std::chrono::seconds(30)));
        // The message carries the status in wParam: 0 for success, 122 when the signature is
        // missing. -1 stands for no message within the 30 seconds.
        const Received* done = Find(WM_PATCH_DOWNLOADED);
        return done ? static_cast<int>(done->wParam) : -1;
    }

    UpdateStub m_stub;
    test_support::TempDir m_dir{"update-package"};
    std::string m_package;
    std::string m_download;
    HWND m_receiver = nullptr;
};

TEST_F(PackageInstall, SignedPackageIsDownloadedUnpackedAndItsUpdaterGetsTheArguments) {
    ASSERT_EQ(Download(), 0);
    // Each progress message carries the bytes added since the one before, not a running total.
    // Their sum must equal the package alone, without the signature file.
    std::uint64_t progress = 0;
    for (const Received& r : ReceivedMessages())
        if (r.message == WM_PATCH_PROGRESS) progress += r.wParam;
    EXPECT_EQ(progress, m_package.size());
    EXPECT_EQ(ReadAll(m_download + "/spawn.tar"), m_package);
    struct stat info {};
    ASSERT_EQ(stat(m_download.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    ASSERT_EQ(UnpackVerifiedPackage(m_download, m_dir / "public.pem"), PatchStep::Done);
    const std::string unpacked = m_download + "/vistrelle-ecupdata";
    EXPECT_EQ(ReadAll(unpacked + "/payload.txt"), "the new program\n");

    // The program folder's name has a blank, which once split the updater's command line.
    const std::string program = m_dir / "Program Files/Vistrelle";
    fs::create_directories(program);
    platform::StartedProcess started;
    ASSERT_EQ(StartUpdater(m_download, "/run/user/1/vistrelle-x.sock", program + "/", started),
              PatchStep::Done);
    // The updater has to end before its record is read, or args.out could be absent or half
    // written.
    ASSERT_EQ(WaitForSingleObject(started.process, 10000), WAIT_OBJECT_0);
    CloseHandle(started.process);
    CloseHandle(started.thread);
    const auto argv = test_support::SplitArgvEcho(ReadAll(program + "/args.out"));
    // The updater gets this process's id, the socket path, the version and the program folder. The
    // folder was passed with a trailing slash and arrives without it.
    const std::vector<std::string> expected = {std::to_string(getpid()), "/run/user/1/vistrelle-x.sock",
                                               "1.2.0.125", program};
    EXPECT_EQ(argv, expected);
}

TEST_F(PackageInstall, TamperedPackageIsRefusedAndNothingIsUnpackedOrRun) {
    ASSERT_EQ(Download(), 0);
    std::string tampered = m_package;
    // A tar header takes 512 bytes, so offset 520 is the ninth byte of the script, the "h" of
    // "#!/bin/sh", which becomes "H". The length stays the same, so only the signature can reveal
    // the change.
    tampered[520] ^= 0x20;  // inside the updater's text
    std::ofstream(m_download + "/spawn.tar", std::ios::binary | std::ios::trunc) << tampered;
    EXPECT_EQ(UnpackVerifiedPackage(m_download, m_dir / "public.pem"), PatchStep::BadSignature);
    EXPECT_FALSE(fs::exists(m_download + "/vistrelle-ecupdata"));
    platform::StartedProcess started;
    // The refused package left no unpacked folder, so there is no updater to start.
    EXPECT_EQ(StartUpdater(m_download, "socket", m_dir.Path(), started), PatchStep::NoUpdater);
}

TEST_F(PackageInstall, PackageSignedByAnotherKeyIsRefused) {
    ASSERT_EQ(Download(), 0);
    ASSERT_TRUE(test_support::RunQuiet("openssl genpkey -algorithm RSA -out " + Quote(m_dir / "other.pem") +
                                       " && openssl pkey -in " + Quote(m_dir / "other.pem") +
                                       " -pubout -out " + Quote(m_dir / "other-public.pem")));
    // The signature is valid, but for a different key. A key file that is missing must give the
    // same refusal and not skip the check.
    EXPECT_EQ(UnpackVerifiedPackage(m_download, m_dir / "other-public.pem"), PatchStep::BadSignature);
    EXPECT_EQ(UnpackVerifiedPackage(m_download, m_dir / "missing.pem"), PatchStep::BadSignature);
}

TEST_F(PackageInstall, EarlierUnpackFolderIsReplaced) {
    ASSERT_EQ(Download(), 0);
    fs::create_directories(m_download + "/vistrelle-ecupdata");
    // A leftover updater from an earlier run would be started in place of the new one if unpacking
    // kept the folder's old content.
    std::ofstream(m_download + "/vistrelle-ecupdata/Updater") << "#!/bin/sh\necho stale > stale.out\n";
    ASSERT_EQ(UnpackVerifiedPackage(m_download, m_dir / "public.pem"), PatchStep::Done);
    EXPECT_EQ(ReadAll(m_download + "/vistrelle-ecupdata/Updater").find("stale"), std::string::npos);
}

TEST_F(PackageInstall, StopDuringTheDownloadLeavesNoPartialPackageAndNoMessage) {
    // Two entries with their headers make the archive larger than 1000 bytes, so the stub pauses
    // with the body still incomplete.
    Serve(R"(, "pauseAfter": 1000, "pause": 30)");
    CUpdateChecker checker(m_stub.Endpoint("/spawn.tar"));
    checker.SetMode(CUpdateChecker::kModeDownload);
    checker.SetNotifyWindow(m_receiver);
    checker.SetDownloadFolder(m_download);
    ASSERT_EQ(checker.Start(), 1);
    // Progress proves that part of the body has arrived, so Stop interrupts a running transfer and
    // not one yet to begin.
    ASSERT_TRUE(PumpUntil([] { return Find(WM_PATCH_PROGRESS) != nullptr; }, std::chrono::seconds(20)));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(checker.Stop(), 1);
    // The stub is still holding back data, so Stop must break off the transfer rather than wait
    // for the server.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    // The condition is never true, so this pumps for the full 200 ms and gives a late message time
    // to arrive before its absence is checked.
    PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(Find(WM_PATCH_DOWNLOADED), nullptr);
    EXPECT_FALSE(fs::exists(m_download + "/spawn.tar"));
}

TEST_F(PackageInstall, MissingSignatureFailsTheDownload) {
    // The routes match those of Serve except that the signature has none. The package itself can
    // be fetched, yet it must not stay in the folder without its signature.
    m_stub.SetRoutes(R"({"/spawn.tar": {"status": 200, "headers": ["x-amz-meta-version: 1.3.0.0", )"
                     R"("x-amz-meta-flag: 1"], "bodyFile": ")" +
                     (m_dir / "spawn.tar") + "\"}}");
    EXPECT_EQ(Download(), 122);
    EXPECT_FALSE(fs::exists(m_download + "/spawn.tar"));
}

TEST(PrivateFolder, OpenFolderIsClosedToOthersAndALinkIsRefused) {
    test_support::TempDir dir("update-private");
    const std::string open = dir / "open";
    fs::create_directories(open);
    fs::permissions(open, fs::perms::all);
    ASSERT_TRUE(MakePrivateFolder(open));
    struct stat info {};
    ASSERT_EQ(stat(open.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The link points to a folder that is already private, so the refusal can only be due to the
    // link itself.
    fs::create_directory_symlink(open, dir / "link");
    EXPECT_FALSE(MakePrivateFolder(dir / "link"));
}

}  // namespace
