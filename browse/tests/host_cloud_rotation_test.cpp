// Turning a photo of the cloud library from the grid or the viewer, against s3rver: the photo's row in the
// cloud library names its objects, the rotate window downloads it into the drive's media cache, turns it
// there (read back with ImageMagick's identify) and hands it to the re-upload with the account's key mode; an
// animated GIF is refused before any transfer; an upload that failed after the turn marks the cloud library
// as changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "browse/model/CloudRotation.h"
#include "browse/tests/cloud_library_support.h"
#include "cloud/layout/FileDigests.h"
#include "cloud/layout/ObjectKeys.h"
#include "cloud/tests/CloudWorkerSupport.h"
#include "cloud_ui/tests/transfer_window_support.h"
#include "core/db/MediaDb.h"
#include "core/db/WebMediaTable.h"
#include "media/files/MediaFileType.h"
#include "platform/base/Drives.h"
#include "shell/app/LibraryFolder.h"
#include "shell/app/LibraryMode.h"
#include "shell/app/OptionConfig.h"
#include "tests/support/Commands.h"
#include "tests/support/Env.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using cloud::s3::S3Status;

class CloudRotationOnS3rver : public browsetest::CloudLibraryOnS3rver {
  protected:
    void SetUp() override {
        CloudLibraryOnS3rver::SetUp();
        if (HasFatalFailure()) return;
        for (const char* tool : {"convert", "identify"})
            if (!test_support::HaveProgram(tool))
                VISTRELLE_FAIL_MISSING(std::string(tool) + " is not installed");
        fs::create_directories(dir_.File("d"));
        drives_.emplace("VISTRELLE_DRIVES", "D=" + dir_.File("d"));
        platform::ReloadDrives();
        GetAppOptionConfig().m_driveLetter = 'D';
        scope_->account.keyMode = 1;
    }
    void TearDown() override {
        GetAppOptionConfig().m_driveLetter = 0;
        drives_.reset();
        platform::ReloadDrives();
        CloudLibraryOnS3rver::TearDown();
    }
    // A cloud library row for the file's bytes (kept for the upload); its id.
    std::int64_t AddFileRow(const std::string& file, int fileType) {
        std::ifstream in(file, std::ios::binary);
        body_ = std::string(std::istreambuf_iterator<char>(in), {});
        // The key is the file's media key: a download is checked against it.
        EXPECT_GT(cloud::layout::ComputeMediaKey(file, key_), 0);
        return AddRow(key_, fileType, static_cast<std::int64_t>(body_.size()));
    }
    std::string Cached() const {
        std::string cache;
        EXPECT_TRUE(CreateDriveDataDir(kDriveCacheFolderName, cache, 'D'));
        return (fs::path(cache) / cloud::layout::CacheFileName(key_)).string();
    }
    int Rotate(std::int64_t id, const std::string& cachedPath = {}) {
        CloudRotationRequest request;
        request.mediaId = id;
        request.counterClockwise = true;
        request.cachedPath = cachedPath;
        request.owner = &scope_->owner;
        request.tell = [this](const std::string& text) { told_.push_back(text); };
        return RotateCloudPhoto(
            request, scope_->Transfers([this](int) -> std::unique_ptr<cloud::CUploadWorker> {
                return std::make_unique<cloud::ui::testing::CScriptedReUpload>(uploadSucceeds_, &seen_);
            }));
    }

    std::optional<test_support::ScopedEnv> drives_;
    std::string body_;
    std::string key_;
    bool uploadSucceeds_ = true;
    std::vector<std::string> seen_;
    std::vector<std::string> told_;
};

TEST_F(CloudRotationOnS3rver, ThePhotoIsFetchedTurnedInTheCacheAndReUploadedWithTheAccountKeyMode) {
    ASSERT_EQ(std::system(("convert -size 60x40 gradient:red-blue '" + dir_.File("p.jpg") + "'").c_str()), 0);
    const std::int64_t id = AddFileRow(dir_.File("p.jpg"), kMediaTypeJpeg);
    ASSERT_GT(id, 0);
    ASSERT_EQ(PutObject(key_, body_), S3Status::OK);
    EXPECT_EQ(Rotate(id), 1);
    EXPECT_EQ(seen_, std::vector<std::string>{"kind 2 id " + std::to_string(id) + " mode 1"});
    EXPECT_EQ(test_support::CommandOutput("identify -format '%wx%h' '" + Cached() + "'"), "40x60");
    EXPECT_TRUE(told_.empty());
    EXPECT_TRUE(scope_->boxes.empty());
}

TEST_F(CloudRotationOnS3rver, AnAnimatedGifIsRefusedBeforeAnyTransfer) {
    const std::string gif = dir_.File("a.gif");
    ASSERT_EQ(std::system(("convert -delay 10 -size 8x8 xc:red xc:blue '" + gif + "'").c_str()), 0);
    const std::int64_t id = AddFileRow(gif, kMediaTypeGif);
    EXPECT_EQ(Rotate(id, gif), 0);
    EXPECT_EQ(told_, std::vector<std::string>{"This is an Animated GIF Image, could not be rotated."});
    EXPECT_TRUE(seen_.empty());
    EXPECT_TRUE(scope_->host.calls.empty());  // no window ran: the loader was never paused
}

TEST_F(CloudRotationOnS3rver, AFailedUploadMarksTheCloudLibraryChanged) {
    ASSERT_EQ(std::system(("convert -size 60x40 gradient:red-blue '" + dir_.File("p.jpg") + "'").c_str()), 0);
    const std::int64_t id = AddFileRow(dir_.File("p.jpg"), kMediaTypeJpeg);
    ASSERT_EQ(PutObject(key_, body_), S3Status::OK);
    uploadSucceeds_ = false;
    EXPECT_EQ(Rotate(id), 3);
    EXPECT_EQ(scope_->boxes, std::vector<std::string>{"Cloud server encountered an internal error."});
    ASSERT_FALSE(scope_->host.calls.empty());
    EXPECT_EQ(scope_->host.calls.back(), "dirty");
}

}  // namespace
