// The upload window over a worker of the test's own that reports like the upload job: the byte and rate
// line, the library phase, and how a batch's end is told for each count of uploaded and already-stored media.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/client/S3Storage.h"
#include "cloud/worker/TransferMessages.h"
#include "cloud_ui/UploadProgressWnd.h"
#include "cloud_ui/tests/transfer_window_support.h"
#include "media/items/MediaObjectMaker.h"

namespace {

using cloud::ui::CUploadProgressWnd;

// Reports: transfers begin (total 2 MiB), 1 MiB moved, the library phase, then the end counts.
class CScriptedUpload : public cloud::CUploadWorker {
  public:
    // An `already` of -1 is a marker, not a count: RunJob reports it as 0 and leaves the error
    // text empty.
    CScriptedUpload(WPARAM uploaded, LPARAM already, std::vector<std::string>* seen)
        : CUploadWorker(cloud::kUploadJob, false), uploaded_(uploaded), already_(already), seen_(seen) {}

  protected:
    bool PrepareJob() override { return true; }
    // The reports are posted, not sent, so they wait in the window's queue and are handled there
    // in the order written here.
    void RunJob() override {
        seen_->push_back(std::to_string(Entries().size()) + " entries");
        // The text is also set when all three media were already stored, so that case proves the
        // window goes by the counts before the error text.
        if (uploaded_ < 1) SetErrorText(already_ < 0 ? "" : "Cloud server encountered an internal error.");
        PostMessageA(Window(), cloud::WM_TRANSFER_PHASE, 0, 0);
        PostMessageA(Window(), cloud::WM_TRANSFER_PROGRESS, 1 << 20, 0);
        PostMessageA(Window(), cloud::WM_TRANSFER_PHASE, 1, 0);
        // The cases {0, 0} and {0, -1} post the same message and differ only in the error text set
        // above.
        PostMessageA(Window(), cloud::WM_TRANSFER_FINISHED, uploaded_, already_ < 0 ? 0 : already_);
    }

  private:
    WPARAM uploaded_;
    LPARAM already_;
    std::vector<std::string>* seen_;
};

// The scripted worker only counts these entries and never reads a file, so x.jpg need not exist.
cloud::UploadList ThreeEntries() {
    cloud::UploadList list;
    for (int i = 0; i < 3; ++i)
        list.push_back(std::make_unique<cloud::CUploadEntry>(CreatePictureObject(kMediaTypeJpeg, "x.jpg")));
    return list;
}

class UploadWindowTest : public ::testing::Test {
  protected:
    // The storage taken here is given back in TearDown, one Release for each Acquire.
    // EnsureInitialized reports success as 0.
    void SetUp() override {
        storage_ = cloud::CS3Storage::Acquire();
        ASSERT_EQ(storage_->EnsureInitialized(), 0);
    }
    void TearDown() override { cloud::CS3Storage::Release(); }
    cloud::CS3Storage* storage_ = nullptr;
};

// Each case runs a whole modal window over three entries. What neither count covers has failed:
// with 2 uploaded and 0 already stored, 3 - 2 - 0 = 1 failed, while 1 and 2 cover the list and end
// without a box.
TEST_F(UploadWindowTest, EndOfABatchIsToldByItsCounts) {
    struct Case {
        WPARAM uploaded;
        LPARAM already;  // -1: 0 and the worker has no error text
        std::vector<std::string> boxes;
        std::string status;
    };
    const Case cases[] = {
        {3, 0, {}, "Done"},
        {1, 2, {}, "Done"},
        {0, 3, {"The media has been uploaded to Cloud."}, "Done"},
        {2, 0, {"2 success uploaded, 1 failed."}, ""},
        {0, 0, {"Cloud server encountered an internal error."}, "Failed"},
        {0, -1, {"Upload failed."}, "Failed"},
    };
    for (const Case& c : cases) {
        // A new scope per case starts with empty boxes and host calls, so the exact comparisons
        // below see this case alone.
        cloud::ui::testing::TransferWindowScope scope;
        std::vector<std::string> seen;
        // Captures by reference, which holds because the case and `seen` both outlive the window
        // that calls it.
        const auto makeWorker = [&](int kind) -> std::unique_ptr<cloud::CUploadWorker> {
            seen.push_back("kind " + std::to_string(kind));
            return std::make_unique<CScriptedUpload>(c.uploaded, c.already, &seen);
        };
        // Each override runs the base handler first and then notes the status, so the list holds
        // what the user would read after the window has reacted.
        class CWatched : public CUploadProgressWnd {
          public:
            using CUploadProgressWnd::CUploadProgressWnd;
            std::vector<std::string> statuses;

          protected:
            void OnProgress(WPARAM moved, LPARAM back) override {
                CUploadProgressWnd::OnProgress(moved, back);
                statuses.push_back(StatusText().substr(0, 22));
            }
            void OnPhase(WPARAM phase, LPARAM l) override {
                CUploadProgressWnd::OnPhase(phase, l);
                // Phase 0 is not noted. One progress report, phase 1 and the end therefore make
                // exactly three statuses.
                if (phase == 1) statuses.push_back(StatusText());
            }
            void OnFinished(WPARAM w, LPARAM l) override {
                CUploadProgressWnd::OnFinished(w, l);
                statuses.push_back(StatusText());
            }
        };
        std::vector<std::string> statuses;
        {
            CWatched window(scope.host, makeWorker, ThreeEntries());
            // DoModal returns 1 for failed batches too, so the outcome shows only in the boxes and
            // the status.
            EXPECT_EQ(window.DoModal(&scope.owner, FALSE), 1);
            statuses = window.statuses;
        }
        const std::string label = std::to_string(c.uploaded) + "/" + std::to_string(c.already);
        // The maker notes its kind before the worker runs, so this also checks the order of
        // creation and start.
        EXPECT_EQ(seen, (std::vector<std::string>{"kind 1", "3 entries"})) << label;
        EXPECT_EQ(scope.boxes, c.boxes) << label;
        ASSERT_EQ(statuses.size(), 3u) << label;
        // The worker's total is 0 here, so no byte line replaces the first status.
        EXPECT_EQ(statuses[1], "Updating media library...") << label;
        // An empty expected status stands for a partly failed batch, where the library phase's
        // text stays.
        EXPECT_EQ(statuses[2], c.status.empty() ? "Updating media library..." : c.status) << label;
        // The thumbnail loader is paused once and resumed once, however the batch ends, and the
        // host gets no other call.
        EXPECT_EQ(scope.host.calls, (std::vector<std::string>{"pause", "resume"})) << label;
    }
}

TEST_F(UploadWindowTest, AnEmptyListNeverShows) {
    cloud::ui::testing::TransferWindowScope scope;
    CUploadProgressWnd window{scope.host, cloud::ui::testing::MakePlainUploadWorker, cloud::UploadList{}};
    // With nothing to upload DoModal returns -1 instead of 1, and no message appears.
    EXPECT_EQ(window.DoModal(&scope.owner, FALSE), -1);
    EXPECT_TRUE(scope.boxes.empty());
}

}  // namespace
