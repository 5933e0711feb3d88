// Opening a cloud photo in the image edit view: a medium complete in the local cache shows at once; a partial
// download shows the progress caption, takes the pieces as they finish and shows the photo (the cache file
// losing its ".sing") when the last one is there; a failed piece tells the user; without a download worker
// nothing opens. The download worker is a fake that queues without a thread, or the view's own against
// s3rver, where a photo whose stored bytes are not the ones its key names is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "browse/host/CaptionPopup.h"
#include "cloud/client/S3Storage.h"
#include "cloud/layout/FileDigests.h"
#include "cloud/tests/CloudWorkerSupport.h"
#include "cloud/worker/CloudWorker.h"
#include "cloud/worker/TransferMessages.h"
#include "import/tests/editor_test_util.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/Messaging.h"
#include "tests/support/Files.h"

namespace fs = std::filesystem;

namespace edittest {
namespace {

class FakeDownload : public cloud::CCloudWorker {
  public:
    FakeDownload() : CCloudWorker(cloud::kDownloadQueue, false) {}
    int Start() override { return EnableQueue() ? 1 : 0; }
    // Runs as long as the view keeps it (it has no thread of its own).
    bool IsStopping() const override { return false; }
};

// A key of the form every stored medium has (a gigabyte account's digest and a media key).
const std::string kCloudKey = "u/" + std::string(40, 'a') + "/" + std::string(40, 'b');

class CloudOpenView : public LibraryView {
  public:
    CloudOpenView(MediaDb& db, IEditPaneHost& host) : LibraryView(db, host), m_db(db) {}
    cloud::MediaCacheAnswer cache;
    cloud::CloudMedium medium{kCloudKey, 1, 0};
    bool haveWorker = true;
    bool ownWorker = false;  // the view's own download worker instead of the fake

  protected:
    CMediaTable* CloudMediaTable() override {
        return dynamic_cast<CMediaTable*>(m_db.GetTable("Tbl_Media", FALSE));
    }
    bool CloudMediumOf(std::int64_t, cloud::CloudMedium* out) override {
        *out = medium;
        return true;
    }
    std::unique_ptr<cloud::CCloudWorker> MakeDownloadWorker() override {
        if (ownWorker) return CImageEditView::MakeDownloadWorker();
        return haveWorker ? std::make_unique<FakeDownload>() : nullptr;
    }
    cloud::MediaCacheAnswer CloudCacheAnswer(const cloud::CloudMedium&) override { return cache; }

  private:
    MediaDb& m_db;
};

class EditorCloudOpen : public EditorFixture {
  protected:
    void SetUp() override {
        EditorFixture::SetUp();
        photo = AddPicture("photo.jpg", 320, 200, "gradient:red-blue");
        ASSERT_GT(photo, 0);
        bytes = test_support::ReadFileBytes(PathOf("photo.jpg"));
        auto view = std::make_unique<CloudOpenView>(m_db, m_host);
        cloudView = view.get();
        ASSERT_TRUE(view->Create(&m_parent, CRect(0, 0, 640, 480)));
        m_view = std::move(view);
        cloudView->medium.size = std::int64_t(bytes.size());
        // A finished download is checked against the key, so the key is the photo's.
        ASSERT_GT(cloud::layout::ComputeMediaKey(PathOf("photo.jpg"), cloudView->medium.objectKey), 0);
        SetCloudLibraryShown(true);
    }
    void TearDown() override {
        SetCloudLibraryShown(false);
        EditorFixture::TearDown();
    }
    static void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // A finished piece of the download as the worker hands it over.
    void FinishPiece(cloud::s3::S3Status status, std::uint64_t received) {
        auto task = cloud::MakeDownloadTask(kCloudKey, cloudView->m_hWnd);
        task->status = status;
        task->received = received;
        platform::ui::PostOwned(cloudView->m_hWnd, cloud::WM_TRANSFER_ITEM_DONE, 0, std::move(task));
        Pump();
    }

    CloudOpenView* cloudView = nullptr;
    std::int64_t photo = 0;
    std::vector<uint8_t> bytes;
    MessageBoxRecorder boxes;
    std::vector<std::string>& messages = boxes.texts;
};

TEST_F(EditorCloudOpen, APhotoCompleteInTheCacheShowsAtOnce) {
    cloudView->cache = {true, PathOf("photo.jpg")};
    ASSERT_TRUE(cloudView->OpenMediaById(photo));
    EXPECT_EQ(cloudView->DownloadCaption(), nullptr);
    Pump();
    ASSERT_TRUE(cloudView->Media());
    EXPECT_EQ(cloudView->Media()->path, PathOf("photo.jpg"));
    EXPECT_EQ(cloudView->Media()->mediaId, photo);
    EXPECT_EQ(cloudView->ImageWidth(), 320);
    EXPECT_TRUE(cloudView->DisplayCopy());
    EXPECT_TRUE(m_parent.IsWindowEnabled());
    EXPECT_TRUE(messages.empty());
}

TEST_F(EditorCloudOpen, APartialDownloadShowsItsProgressAndThePhotoOnceTheLastPieceIsThere) {
    const std::string partial = PathOf("cached.jpg.sing");
    cloudView->cache = {false, partial};
    ASSERT_TRUE(cloudView->OpenMediaById(photo));
    ASSERT_TRUE(cloudView->DownloadCaption());
    EXPECT_EQ(cloudView->DownloadCaption()->Text(), "0.00/0.00MB");
    EXPECT_EQ(fs::file_size(partial), bytes.size()) << "the target is made at the medium's size";
    EXPECT_FALSE(m_parent.IsWindowEnabled()) << "the pane waits for the download";
    cloudView->SendMessage(cloud::WM_TRANSFER_PROGRESS, bytes.size() / 2, 0);
    EXPECT_EQ(cloudView->DownloadCaption()->Text().rfind("0.00/0.00MB, ", 0), 0u);
    // The bytes arrive; the last piece's end shows the photo.
    std::ofstream(partial, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    FinishPiece(cloud::s3::S3Status::OK, bytes.size() - 100);
    EXPECT_FALSE(cloudView->DisplayCopy()) << "not all there yet";
    FinishPiece(cloud::s3::S3Status::OK, 100);
    ASSERT_TRUE(cloudView->Media());
    EXPECT_EQ(cloudView->Media()->path, PathOf("cached.jpg"));
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_TRUE(cloudView->DisplayCopy());
    EXPECT_EQ(cloudView->DownloadCaption(), nullptr);
    EXPECT_TRUE(m_parent.IsWindowEnabled());
    EXPECT_TRUE(messages.empty());
}

TEST_F(EditorCloudOpen, AFailedPieceTellsTheUserAndEndsTheDownload) {
    struct Case {
        cloud::s3::S3Status status;
        const char* text;
    };
    const Case cases[] = {
        {cloud::s3::S3Status::ErrorNoSuchKey, "The media on cloud is incomplete."},
        {cloud::s3::S3Status::InvalidBucketNameTooShort, "The media on cloud is missing."},
        {cloud::s3::S3Status::ErrorUnknown, "All access to this object has been disabled."},
        {cloud::s3::S3Status::FailedToConnect, "Cloud server encountered an connection error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        messages.clear();
        cloudView->cache = {false, PathOf("cached.jpg.sing")};
        ASSERT_TRUE(cloudView->OpenMediaById(photo));
        FinishPiece(c.status, 0);
        EXPECT_EQ(messages, std::vector<std::string>{c.text});
        EXPECT_EQ(cloudView->DownloadCaption(), nullptr);
        EXPECT_TRUE(m_parent.IsWindowEnabled());
        EXPECT_FALSE(cloudView->DisplayCopy());
    }
}

TEST_F(EditorCloudOpen, WithoutADownloadWorkerNothingOpens) {
    cloudView->haveWorker = false;
    cloudView->cache = {true, PathOf("photo.jpg")};
    EXPECT_FALSE(cloudView->OpenMediaById(photo));
    EXPECT_FALSE(cloudView->Media());
    EXPECT_TRUE(m_parent.IsWindowEnabled());
}

// The view's own download worker against s3rver: the photo stored under its key shows; stored with a byte
// changed it is refused as incomplete, and neither the partial nor a complete cache file is left.
class EditorCloudDownloadOnS3rver : public EditorCloudOpen {
  protected:
    void SetUp() override {
        EditorCloudOpen::SetUp();
        if (HasFatalFailure()) return;
        if (!server.Started()) VISTRELLE_FAIL_MISSING(server.Error());
        cloud::testing::ConnectStorageToS3rver(server, storage);
        if (HasFatalFailure()) return;
        cloudView->ownWorker = true;
        cloudView->cache = {false, PathOf("cached.jpg.sing")};
    }
    void TearDown() override {
        EditorCloudOpen::TearDown();  // the view and its worker go first
        cloud::testing::DisconnectStorage();
    }
    cloud::testing::S3rverProcess server;
    cloud::CS3Storage* storage = nullptr;
};

TEST_F(EditorCloudDownloadOnS3rver, OnlyBytesThatMatchTheKeyAreShownAndCached) {
    struct Case {
        const char* what;
        bool damaged;
    };
    for (const Case c : {Case{"a changed byte", true}, Case{"as stored", false}}) {
        SCOPED_TRACE(c.what);
        messages.clear();
        std::string stored(bytes.begin(), bytes.end());
        if (c.damaged) stored[stored.size() / 2] ^= 0x40;
        ASSERT_EQ(cloud::testing::PutObjectBytes(*storage, cloudView->medium.objectKey, stored),
                  cloud::s3::S3Status::OK);
        ASSERT_TRUE(cloudView->OpenMediaById(photo));
        ASSERT_TRUE(test_support::PumpUntil([&] { return cloudView->DisplayCopy() || !messages.empty(); },
                                            std::chrono::seconds(60)));
        if (c.damaged) {
            EXPECT_EQ(messages, std::vector<std::string>{"The media on cloud is incomplete."});
            EXPECT_FALSE(cloudView->DisplayCopy());
            EXPECT_FALSE(fs::exists(PathOf("cached.jpg.sing")));
            EXPECT_FALSE(fs::exists(PathOf("cached.jpg")));
        } else {
            EXPECT_TRUE(messages.empty());
            ASSERT_TRUE(cloudView->Media());
            EXPECT_EQ(cloudView->Media()->path, PathOf("cached.jpg"));
            EXPECT_EQ(test_support::ReadFileBytes(PathOf("cached.jpg")), bytes);
        }
        EXPECT_EQ(cloudView->DownloadCaption(), nullptr);
        EXPECT_TRUE(m_parent.IsWindowEnabled());
    }
}

// The view's own download worker: none without the storage client, a download queue once the client is
// ready (its start-up answers 0 for ready).
class OwnWorkerView : public LibraryView {
  public:
    using LibraryView::LibraryView;
    std::unique_ptr<cloud::CCloudWorker> Made() { return CImageEditView::MakeDownloadWorker(); }
};

TEST_F(EditorCloudOpen, TheDownloadWorkerIsMadeOnceTheStorageClientIsReady) {
    OwnWorkerView view(m_db, m_host);
    ASSERT_EQ(cloud::CS3Storage::Current(), nullptr);
    EXPECT_EQ(view.Made(), nullptr);
    cloud::CS3Storage::Acquire();
    const std::unique_ptr<cloud::CCloudWorker> worker = view.Made();
    cloud::CS3Storage::Release();
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->Kind(), cloud::kDownloadQueue);
}

}  // namespace
}  // namespace edittest
