// The rotate window against s3rver: the photo is downloaded into the cache folder (or taken from it), turned
// there (its sizes read back with ImageMagick's identify), and handed to the re-upload job with the account's
// key mode; the grid gets the new thumbnail. A failed upload ends with 3 and a failed download with 5, and
// neither leaves a turned file in the cache that no longer matches the stored photo.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cloud/layout/FileDigests.h"
#include "cloud/layout/ObjectKeys.h"
#include "cloud/tests/CloudWorkerSupport.h"
#include "cloud_ui/RotateProgressWnd.h"
#include "cloud_ui/UploadProgressWnd.h"
#include "cloud_ui/tests/transfer_window_support.h"
#include "media/files/MediaFileType.h"
#include "tests/support/Commands.h"
#include "tests/support/Require.h"

namespace fs = std::filesystem;

namespace {

using cloud::s3::S3Status;
using cloud::ui::CRotateProgressWnd;

using cloud::ui::testing::CScriptedReUpload;

class RotateWindowOnS3rver : public cloud::testing::CloudOnS3rver {
  protected:
    void SetUp() override {
        CloudOnS3rver::SetUp();
        if (HasFatalFailure()) return;
        for (const char* tool : {"convert", "identify"})
            if (!test_support::HaveProgram(tool))
                VISTRELLE_FAIL_MISSING(std::string(tool) + " is not installed");
        cache_ = fs::temp_directory_path() / ("xfer-rotate-" + std::to_string(::getpid()));
        fs::create_directories(cache_);
        const fs::path source = cache_ / "source.jpg";
        ASSERT_EQ(std::system(("convert -size 64x32 gradient:red-blue '" + source.string() + "'").c_str()),
                  0);
        std::ifstream in(source, std::ios::binary);
        photo_ = std::string(std::istreambuf_iterator<char>(in), {});
        // A download is checked against the key, so the key is the photo's.
        std::string mediaKey;
        ASSERT_GT(cloud::layout::ComputeMediaKey(source.string(), mediaKey), 0);
        fs::remove(source);
        medium_.mediaId = 55;
        medium_.fileType = kMediaTypeJpeg;
        medium_.objects.objectKey = mediaKey;
        medium_.objects.pieceCount = 1;
        medium_.objects.size = static_cast<std::int64_t>(photo_.size());
    }
    void TearDown() override {
        fs::remove_all(cache_);
        CloudOnS3rver::TearDown();
    }
    std::string Complete() const {
        return (cache_ / cloud::layout::CacheFileName(medium_.objects.objectKey)).string();
    }
    cloud::MediaCacheLookup Cache() const {
        return [this](const cloud::CloudMedium& m) -> cloud::MediaCacheAnswer {
            if (fs::exists(Complete())) return {true, Complete()};
            return {false, (cache_ / cloud::layout::PartialCacheFileName(m.objectKey)).string()};
        };
    }
    int RunWindow(cloud::ui::testing::TransferWindowScope& scope, bool uploadSucceeds, bool counterClockwise,
                  std::vector<std::string>* seen) {
        const auto makeUpload = [=](int) -> std::unique_ptr<cloud::CUploadWorker> {
            return std::make_unique<CScriptedReUpload>(uploadSucceeds, seen);
        };
        CRotateProgressWnd window(scope.host, makeUpload, medium_, counterClockwise, cloud::kKeyUPrefix,
                                  Cache());
        return window.DoModal(&scope.owner, FALSE);
    }
    fs::path cache_;
    std::string photo_;
    cloud::ui::RotateMedium medium_;
};

TEST_F(RotateWindowOnS3rver, DownloadsTurnsAndReUploadsWithTheAccountKeyMode) {
    ASSERT_EQ(PutObject(medium_.objects.objectKey, photo_), S3Status::OK);
    cloud::ui::testing::TransferWindowScope scope;
    std::vector<std::string> seen;
    EXPECT_EQ(RunWindow(scope, true, false, &seen), CRotateProgressWnd::kDone);
    EXPECT_TRUE(scope.boxes.empty());
    EXPECT_EQ(seen, std::vector<std::string>{"kind 2 id 55 mode 2"});
    ASSERT_TRUE(fs::exists(Complete()));
    EXPECT_EQ(test_support::CommandOutput("identify -format '%wx%h' '" + Complete() + "'"), "32x64");
    ASSERT_EQ(scope.host.calls.size(), 3u);
    EXPECT_EQ(scope.host.calls[0], "pause");
    EXPECT_EQ(scope.host.calls[1].rfind("thumbnail 55 ", 0), 0u) << scope.host.calls[1];
    EXPECT_NE(scope.host.calls[1], "thumbnail 55 0");
    EXPECT_EQ(scope.host.calls[2], "resume");
}

TEST_F(RotateWindowOnS3rver, FailedUploadEndsWithThreeAndDropsTheTurnedCacheFile) {
    std::ofstream(Complete(), std::ios::binary) << photo_;  // already cached: nothing is downloaded
    cloud::ui::testing::TransferWindowScope scope;
    std::vector<std::string> seen;
    EXPECT_EQ(RunWindow(scope, false, true, &seen), CRotateProgressWnd::kUploadFailed);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(scope.boxes, std::vector<std::string>{"Cloud server encountered an internal error."});
    EXPECT_FALSE(fs::exists(Complete()));
}

TEST_F(RotateWindowOnS3rver, MissingPhotoEndsWithFiveWithoutUploading) {
    cloud::ui::testing::TransferWindowScope scope;
    std::vector<std::string> seen;
    EXPECT_EQ(RunWindow(scope, true, false, &seen), CRotateProgressWnd::kLoadFailed);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(scope.boxes, std::vector<std::string>{"Cloud server encountered an internal error."});
    EXPECT_FALSE(fs::exists(Complete()));
}

// A photo whose stored bytes are not the ones its key names is neither turned nor cached nor uploaded.
TEST_F(RotateWindowOnS3rver, APhotoThatDoesNotMatchItsKeyIsNotTurned) {
    std::string damaged = photo_;
    damaged[damaged.size() / 2] ^= 0x40;
    ASSERT_EQ(PutObject(medium_.objects.objectKey, damaged), S3Status::OK);
    cloud::ui::testing::TransferWindowScope scope;
    std::vector<std::string> seen;
    EXPECT_EQ(RunWindow(scope, true, false, &seen), CRotateProgressWnd::kLoadFailed);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(scope.boxes, std::vector<std::string>{"The media on cloud is incomplete."});
    EXPECT_FALSE(fs::exists(Complete()));
}

}  // namespace
