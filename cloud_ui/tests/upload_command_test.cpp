// The upload command's way to the upload window: only a logged-in account uploads, media whose files are gone
// are left out, and a refused batch ends with its message before anything is parsed or sent.
#include "cloud_ui/UploadCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cloud/client/AccountInfo.h"
#include "cloud_ui/tests/transfer_window_support.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "core/db/WebMediaTable.h"
#include "media/items/MediaObject.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/Afx.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using cloud::ui::UploadCommandEnd;

// Each test starts with a library of three freshly imported JPEG files, an owner window and a
// handler that collects message box texts. SetUp logs nobody in; a test calls LogIn or resets the
// account itself.
class UploadCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test_support::HaveMagick()) VISTRELLE_FAIL_MISSING("ImageMagick is needed");
        fs::create_directories(dir_.File("library"));
        ASSERT_EQ(db_.Open(dir_.File("library").c_str()), TRUE);
        ASSERT_TRUE(db_.OpenWebDatabase());
        // The generated pictures measure 60 to 62 by 50 pixels, so a minimum of 10 leaves them
        // well above the limit.
        db_.m_minPictureWidth = db_.m_minPictureHeight = 10;
        db_.BeginTransaction(nullptr, FALSE);
        for (int i = 0; i < 3; ++i) {
            const std::string path = dir_.File("p" + std::to_string(i) + ".jpg");
            // The width depends on the index (60, 61, 62), so no two files hold the same picture.
            ASSERT_TRUE(test_support::Magick(
                "convert",
                "-size " + std::to_string(60 + i) + "x50 gradient:red-blue " + test_support::Quote(path)));
            auto object = db_.ImportMediaFile(path.c_str(), MediaObjectMaker::WithoutVideo());
            ASSERT_TRUE(object);
            ids_.push_back(object->mediaId);
            paths_.push_back(path);
        }
        db_.EndTransaction(nullptr, FALSE, FALSE);
        frame_.CreateEx(0, AfxRegisterWndClass(0), "Vistrelle", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300),
                        nullptr, 0);
        // The handler answers IDOK at once, so a box never waits for a user. The one it replaces
        // is kept for TearDown.
        previous_ = platform::SetMessageBoxHandler([this](HWND, const char* text, const char*, UINT) {
            boxes_.push_back(text);
            return IDOK;
        });
        parts_.database = &db_;
        // The maker yields no scanner and only counts how often one is asked for, which lets a
        // test prove that the command stopped earlier.
        parts_.makeScanner = [this] {
            ++scanners_;
            return nullptr;
        };
    }
    void TearDown() override {
        // The handler captures this fixture, so it has to be replaced before the fixture is
        // destroyed.
        platform::SetMessageBoxHandler(previous_);
        frame_.DestroyWindow();
        // Closing runs in the reverse order of SetUp: the web database first, then the library it
        // was opened from.
        db_.CloseWebDatabase();
        db_.Close();
    }
    // Replaces the account state with a logged-in one whose quota is given in MB. Fields not set
    // here keep the defaults of AccountState.
    void LogIn(int32_t quotaMb) {
        cloud::AccountState state;
        state.flags = cloud::CAccountInfo::kLoggedIn;
        state.keyPrefix = "prefix";
        state.quotaMb = quotaMb;
        account_->Set(state);
    }

    test_support::ScopedFixedPitchScreen screen_;
    test_support::TempDir dir_{"upload-command"};
    MediaDb db_;
    CWnd frame_;
    cloud::AccountInfoHold account_;
    std::vector<std::int64_t> ids_;
    std::vector<std::string> paths_;
    std::vector<std::string> boxes_;
    platform::MessageBoxHandler previous_;
    cloud::ui::UploadCommandParts parts_;
    cloud::ui::testing::RecordingHost host_;
    cloud::ui::CAccountTransferHost accountAnswers_;
    // Built from host_ and accountAnswers_, so it must stay declared after them: members are
    // initialised in declaration order.
    cloud::ui::CloudTransfers transfers_{host_, accountAnswers_, cloud::ui::testing::MakePlainUploadWorker};
    int scanners_ = 0;
};

TEST_F(UploadCommand, NobodyLoggedInUploadsNothing) {
    account_->Reset();
    EXPECT_EQ(cloud::ui::RunUploadCommand(frame_, transfers_, ids_, MediaObjectMaker::WithoutVideo(), parts_),
              UploadCommandEnd::NotLoggedIn);
    // The result code alone tells the caller that nobody is logged in; the user sees no message.
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(UploadCommand, MediaWhoseFilesAreGoneAreLeftOutAndKept) {
    LogIn(-1);
    // The files go after the import, so the library rows still exist while the paths they name do
    // not.
    for (const std::string& path : paths_)
        fs::remove(path);
    EXPECT_EQ(cloud::ui::RunUploadCommand(frame_, transfers_, ids_, MediaObjectMaker::WithoutVideo(), parts_),
              UploadCommandEnd::Refused);
    // Three missing files give one message for the whole selection, not one per file.
    EXPECT_EQ(boxes_, std::vector<std::string>{"The selected media does not exist."});
    // The media stay in the library: a file may be on a drive that is not plugged in.
    auto* media = dynamic_cast<CMediaTable*>(db_.GetTable("Tbl_Media", FALSE));
    ASSERT_TRUE(media);
    for (const std::int64_t id : ids_)
        EXPECT_TRUE(media->NewMediaItem(id)) << id;
}

TEST_F(UploadCommand, ABatchAboveTheQuotaIsRefusedBeforeParsing) {
    // Just under 2 MB in the cloud library; with the selection it makes 2 whole MB, above the 1 MB quota.
    WebMediaInfo row;
    row.key = "k";
    // 2,097,152 - 1000 = 2,096,152 bytes, which alone is only 1 whole MB and within the quota. The
    // selected files have to add at least 1000 bytes to reach 2 MB, so the test also proves that
    // their sizes are counted.
    row.size = (2 << 20) - 1000;
    // TRUE picks the web database's Tbl_Media, where FALSE in the test above picks the local
    // library's table of the same name.
    ASSERT_TRUE(dynamic_cast<CWebMediaTable*>(db_.GetTable("Tbl_Media", TRUE))->InsertMedia(&row));
    LogIn(1);
    EXPECT_EQ(cloud::ui::RunUploadCommand(frame_, transfers_, ids_, MediaObjectMaker::WithoutVideo(), parts_),
              UploadCommandEnd::Refused);
    EXPECT_EQ(boxes_,
              std::vector<std::string>{
                  "There is not enough free space available on your Cloud to upload all selected photos."});
    // No scanner was asked for, so the refusal came before any parsing.
    EXPECT_EQ(scanners_, 0);
}

}  // namespace
