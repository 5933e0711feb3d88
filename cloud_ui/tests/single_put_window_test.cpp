// The thumbnail and library update windows against s3rver: what each puts where, the packed library
// database decodable to the file, the frame's pending library update cleared only by the library window,
// no Stop, and a library that cannot be packed making no request and leaving no packed file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "cloud/tests/CloudWorkerSupport.h"
#include "cloud_ui/SinglePutProgressWnd.h"
#include "cloud_ui/tests/transfer_window_support.h"
#include "platform/system/LzmaFile.h"
#include "shell/skin/GraphButton.h"
#include "tests/support/Files.h"

namespace fs = std::filesystem;

namespace {

using cloud::s3::S3Status;

class SinglePutWindowOnS3rver : public cloud::testing::CloudOnS3rver {
  protected:
    void SetUp() override {
        CloudOnS3rver::SetUp();
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folders.
        folder_ = fs::temp_directory_path() / ("xfer-singleput-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        fs::remove_all(folder_);
        CloudOnS3rver::TearDown();
    }
    std::optional<std::string> Fetch(const std::string& key) {
        return cloud::ui::testing::FetchObject(*storage_, key);
    }
    bool Exists(const std::string& key) { return cloud::ui::testing::ObjectExists(*storage_, key); }
    fs::path folder_;
};

// Whether the window's Stop button is disabled, read while the window runs.
template <typename Window>
class Watching : public Window {
  public:
    using Window::Window;
    // Stays false when the layout has no "Stop" button, so the tests' check fails for a missing
    // button as well as for an enabled one.
    bool stopDisabled = false;

  protected:
    // Reads the button after the base has started, so it sees the state the window has while its
    // job runs. The result is passed on unchanged, since a failed start has to stay a failed
    // start. "this->" is needed because the base depends on the template parameter.
    bool Start() override {
        const bool started = Window::Start();
        if (CGraphButton* stop = this->Layout()->GetButton("Stop")) stopDisabled = !stop->IsWindowEnabled();
        return started;
    }
};

TEST_F(SinglePutWindowOnS3rver, LibraryUpdatePutsThePackedDatabaseAndClearsThePendingFlag) {
    cloud::ui::testing::TransferWindowScope scope;
    const std::string webdb = (folder_ / "webdb.db").string();
    // A known pattern of 300000 bytes, kept in memory so that both unpacked copies can be compared
    // with it byte for byte.
    const std::string body = Pattern(300000, 5);
    std::ofstream(webdb, std::ios::binary) << body;
    {
        // The inner block destroys the window before the checks on files and host calls, so these
        // see the state that it leaves behind.
        Watching<cloud::ui::CLibraryUpdateProgressWnd> window(scope.host, webdb, "prefix42");
        EXPECT_EQ(window.DoModal(&scope.owner, TRUE), 1);
        EXPECT_TRUE(window.stopDisabled);
    }
    EXPECT_TRUE(scope.boxes.empty());
    // The prefix given to the window becomes the key "m/" plus that prefix.
    const std::optional<std::string> packed = Fetch("m/prefix42");
    ASSERT_TRUE(packed);
    // The object unpacks as the login unpacks the library it downloads, and as xz reads ".lzma" files.
    const fs::path fetched = folder_ / "fetched.zzz", unpacked = folder_ / "unpacked", byXz = folder_ / "xz";
    std::ofstream(fetched, std::ios::binary) << *packed;
    ASSERT_TRUE(platform::LzmaFileUncompress(fetched, unpacked, body.size()));
    EXPECT_EQ(test_support::ReadFileText(unpacked), body);
    // A second decoder, independent of the program's own. An error made in the same way when
    // packing and unpacking would pass the first comparison but not this one.
    if (!test_support::HaveProgram("xz")) VISTRELLE_FAIL_MISSING("xz is needed");
    ASSERT_TRUE(test_support::RunCommand("xz --format=lzma -dc " + test_support::Quote(fetched.string()) +
                                         " > " + test_support::Quote(byXz.string()))
                    .Ok());
    EXPECT_EQ(test_support::ReadFileText(byXz), body);
    // The packed copy is made beside the database, with the extension changed to .zzzz, and has to
    // be removed once it has been put.
    EXPECT_FALSE(fs::exists(folder_ / "webdb.zzzz"));
    // The pending library update is cleared between pause and resume, while the host's other work
    // is still held.
    EXPECT_EQ(scope.host.calls, (std::vector<std::string>{"pause", "clean", "resume"}));
}

TEST_F(SinglePutWindowOnS3rver, LibraryThatCannotBePackedMakesNoRequest) {
    cloud::ui::testing::TransferWindowScope scope;
    {
        // This file is never created, so packing fails before there is anything to send. The
        // window then ends with -1, not with the 2 of a refused put.
        cloud::ui::CLibraryUpdateProgressWnd window(scope.host, (folder_ / "absent.db").string(), "prefix43");
        EXPECT_EQ(window.DoModal(&scope.owner, TRUE), -1);
    }
    EXPECT_EQ(scope.boxes, std::vector<std::string>{"Vistrelle encountered an internal error."});
    EXPECT_FALSE(Exists("m/prefix43"));
    EXPECT_FALSE(fs::exists(folder_ / "absent.zzzz"));
    // Not even a pause: the failure comes before the host is touched, so there is nothing to
    // resume either.
    EXPECT_TRUE(scope.host.calls.empty());
}

TEST_F(SinglePutWindowOnS3rver, ThumbnailGoesUnderTheVideoKeyAndKeepsThePendingFlag) {
    cloud::ui::testing::TransferWindowScope scope;
    const std::string thumb = Pattern(5000, 9);
    {
        // The thumbnail is handed over as bytes in memory, so no file in the folder takes part in
        // this test.
        Watching<cloud::ui::CThumbUpdateProgressWnd> window(scope.host,
                                                            std::vector<char>(thumb.begin(), thumb.end()),
                                                            "0123456789abcdef0123456789abcdef01234567");
        EXPECT_EQ(window.DoModal(&scope.owner, FALSE), 1);
        EXPECT_TRUE(window.stopDisabled);
    }
    // The object key is the given video key with ".thumb" added.
    const std::optional<std::string> stored = Fetch("0123456789abcdef0123456789abcdef01234567.thumb");
    // The first half guards the second: with no stored object the check fails without reading an
    // empty optional.
    EXPECT_TRUE(stored && *stored == thumb);
    EXPECT_TRUE(scope.boxes.empty());
    // No "clean" here, in contrast to the library window: a new thumbnail does not put the library
    // database, so its update must stay pending.
    EXPECT_EQ(scope.host.calls, (std::vector<std::string>{"pause", "resume"}));
}

TEST_F(SinglePutWindowOnS3rver, RefusedPutIsToldAndEndsWithTwo) {
    cloud::ui::testing::TransferWindowScope scope;
    // A key in the region's shared bucket, which this service does not have.
    cloud::CS3Storage::SetSharedBucketNames("missing-us", "missing-eu");
    // Both shared bucket names are missing ones, so the put fails whichever of them the location
    // selects.
    storage_->SetLocation("us");
    cloud::ui::CThumbUpdateProgressWnd window(scope.host, std::vector<char>(10, 'x'),
                                              "a/0123456789012345678901234567890123456789/v");
    // The request was made and refused, which ends with 2 and the server's error text. A failure
    // on the local side, as in the unpackable library, gives -1 and another text.
    EXPECT_EQ(window.DoModal(&scope.owner, FALSE), 2);
    EXPECT_EQ(scope.boxes, std::vector<std::string>{"Cloud server encountered an internal error."});
}

}  // namespace
