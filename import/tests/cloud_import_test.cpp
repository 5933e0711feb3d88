// The import into the cloud library against s3rver: media the cloud library holds are let go, the others go
// up at the end through the upload window and are recorded under their folder's tag.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "browse/tests/browse_test_util.h"
#include "cloud/client/AccountInfo.h"
#include "cloud/layout/FileDigests.h"
#include "cloud/layout/ObjectKeys.h"
#include "cloud/tests/CloudWorkerSupport.h"
#include "cloud_ui/tests/transfer_window_support.h"
#include "core/db/MediaDb.h"
#include "core/db/WebMediaTable.h"
#include "import/tests/import_test_util.h"
#include "import/window/CloudImport.h"
#include "platform/base/MessageBox.h"
#include "shell/app/LibraryMode.h"
#include "shell/skin/SkinContainer.h"

namespace importtest {
namespace {

namespace fs = std::filesystem;
using test_support::Quote;

// The frame with a transfer host that records what the import's upload window asks of it.
class RecordingFrame : public FakeFrame {
  public:
    // Hands out the recording transfers, so what the import's upload window asks of the frame ends
    // up in `host`, where the test reads it.
    const cloud::ui::CloudTransfers& Transfers() override { return transfers; }

    // `host` and `account` stand before `transfers` because members are built in declaration order
    // and `transfers` takes both when it is built.
    cloud::ui::testing::RecordingHost host;
    cloud::ui::testing::RecordingAccount account;
    // The import makes its own workers: this maker is never used.
    cloud::ui::CloudTransfers transfers{host, account, [](int) -> std::unique_ptr<cloud::CUploadWorker> {
                                            // ADD_FAILURE marks the test failed without leaving
                                            // the function, so the lambda can still return a
                                            // value; an ASSERT would not compile in a lambda that
                                            // returns something.
                                            ADD_FAILURE() << "the frame's upload worker maker was used";
                                            return nullptr;
                                        }};
};

class CloudImport : public cloud::testing::CloudOnS3rver {
  protected:
    void SetUp() override {
        CloudOnS3rver::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // looked for here before more is built on it.
        if (HasFatalFailure()) return;
        for (const char* tool : {"sqlite3", "curl", "exiftool"})
            if (!test_support::HaveProgram(tool)) VISTRELLE_FAIL_MISSING(std::string(tool) + " is needed");
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        // A process-wide switch, as are the skin folder and the message box handler; TearDown puts
        // all three back so the next test does not inherit them.
        SetCloudLibraryShown(true);
        fs::create_directories(dir_.File("library"));
        ASSERT_EQ(db_.Open(dir_.File("library").c_str()), TRUE);
        ASSERT_TRUE(db_.OpenWebDatabase());
        cloud::AccountState state;
        state.flags = cloud::CAccountInfo::kLoggedIn;
        state.keyPrefix = "importer";
        state.quotaMb = 0;  // the account key form "a/"
        account_->Set(state);
        // Answers a message box with OK at once, so no test waits for a user, and keeps its text
        // in `boxes_`. The lambda holds `this`, so the earlier handler must be back in place
        // before the fixture goes.
        previous_ = platform::SetMessageBoxHandler([this](HWND, const char* text, const char*, UINT) {
            boxes_.push_back(text);
            return IDOK;
        });
        // Widths of 120, 121 and 122 keep the three pictures different although height and date
        // are the same. Their folder, "trip", is the name the upload test looks for in the
        // database.
        for (int i = 0; i < 3; ++i) {
            paths_.push_back(dir_.File("trip/p" + std::to_string(i) + ".jpg"));
            ASSERT_TRUE(MakePicture(paths_.back(), 120 + i, 90, "2024:05:03 10:00:00"));
        }
    }
    void TearDown() override {
        platform::SetMessageBoxHandler(previous_);
        db_.CloseWebDatabase();
        db_.Close();
        SetCloudLibraryShown(false);
        SetSkinFolder("");
        CloudOnS3rver::TearDown();
    }

    std::unique_ptr<CMediaObject> Imported(const std::string& path) {
        return browsetest::PreparedPicture(path);
    }
    // Works out the key a picture should have from the file itself, so the file must exist when
    // this is called.
    std::string Key(const std::string& path) {
        std::string mediaKey;
        cloud::layout::ComputeMediaKey(path, mediaKey);
        return *cloud::layout::BuildPrefixedObjectKey(cloud::layout::KeyMode::Account, mediaKey, &keys_);
    }
    std::vector<std::string> StoredKeys() const { return ListKeys(kShared); }

    test_support::ScopedFixedPitchScreen screen_{1024, 768};
    RecordingFrame frame_;
    test_support::TempDir dir_{"cloud-import"};
    MediaDb db_;
    cloud::AccountInfoHold account_;
    // "importer" has to equal `state.keyPrefix` in SetUp; otherwise Key() would build names the
    // upload does not use.
    cloud::layout::AccountKeys keys_{"importer", ""};
    std::vector<std::string> paths_;
    std::vector<std::string> boxes_;
    platform::MessageBoxHandler previous_;
};

TEST_F(CloudImport, MediaTheCloudHoldsAreLetGoTheOthersGoUpUnderTheirFolder) {
    // The cloud library holds the first picture already.
    WebMediaInfo row;
    // The row carries the text StoreObjectKey makes of the key, not the raw key; this is what lets
    // the queue recognise p0 as held.
    row.key = cloud::layout::StoreObjectKey(Key(paths_[0])).text;
    row.status = CWebMediaTable::kElidedA;
    // This row is one of the three counted at the end; the uploads of p1 and p2 add the other two.
    ASSERT_TRUE(dynamic_cast<CWebMediaTable*>(db_.GetTable("Tbl_Media", TRUE))->InsertMedia(&row));

    CCloudImportQueue queue(db_, frame_);
    EXPECT_FALSE(queue.Queue(Imported(paths_[0])));
    EXPECT_TRUE(queue.Queue(Imported(paths_[1])));
    EXPECT_TRUE(queue.Queue(Imported(paths_[2])));
    EXPECT_EQ(queue.Size(), 2u);

    int hidden = 0;
    EXPECT_TRUE(queue.Upload(*frame_.FrameWindow(), [&] { ++hidden; }));
    EXPECT_EQ(hidden, 1);
    // `boxes_.front()` is evaluated when the check fails, and then the list has an entry; on
    // success gtest skips the streamed message.
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    // The upload window paused the frame's thumbnail loader while it ran.
    EXPECT_EQ(frame_.host.calls, (std::vector<std::string>{"pause", "resume"}));
    // Five names in all: "m/importer", then a picture and its ".thumb" for p1 and p2. p0 is absent
    // because it was recorded in the database but never uploaded.
    std::vector<std::string> expected = {"m/importer"};
    for (int i : {1, 2}) {
        expected.push_back(Key(paths_[i]));
        expected.push_back(Key(paths_[i]) + ".thumb");
    }
    // The vectors are compared element by element, and "m/importer" was put first regardless of
    // its place in the order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(StoredKeys(), expected);
    // Recorded under the folder's tag ("trip").
    EXPECT_EQ(test_support::CommandOutput("sqlite3 " + Quote(db_.Paths().webdb) +
                                          " \"select count(*) from tbl_media where key like '%/%';\""),
              "3\n");
    EXPECT_NE(test_support::CommandOutput("sqlite3 " + Quote(db_.Paths().webdb) + " .dump").find("trip"),
              std::string::npos);
}

TEST_F(CloudImport, NothingQueuedOpensNoWindowAndNobodyLoggedInQueuesNothing) {
    CCloudImportQueue queue(db_, frame_);
    int hidden = 0;
    EXPECT_FALSE(queue.Upload(*frame_.FrameWindow(), [&] { ++hidden; }));
    EXPECT_EQ(hidden, 0);
    // No row was inserted for p0 in this test, so the refusal below comes from the missing login
    // and not from a picture already held.
    account_->Reset();
    EXPECT_FALSE(queue.Queue(Imported(paths_[0])));
    EXPECT_EQ(queue.Size(), 0u);
}

}  // namespace
}  // namespace importtest
