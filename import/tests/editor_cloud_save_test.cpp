// Saving an edited cloud photo: the view writes over the cached file and hands it to an upload worker (a
// fake here: the upload job comes with the cloud library's transfers) under the busy popup. A finished upload
// moves the file to its object's cache name and shows it; a refused or failed upload restores the cached file
// byte for byte and tells the user.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "cloud/client/CloudTexts.h"
#include "cloud/worker/TransferMessages.h"
#include "cloud/worker/UploadWorker.h"
#include "import/tests/editor_test_util.h"
#include "platform/base/MessageBox.h"
#include "tests/support/Files.h"

namespace fs = std::filesystem;

namespace edittest {
namespace {

// What the fake upload saw, and how it ends.
struct UploadScript {
    bool start = true;      // Start succeeds
    WPARAM finished = 1;    // WM_TRANSFER_FINISHED's count (0: failed)
    std::string errorText;  // the worker's text after a failure
    int kind = 0;
    std::int64_t entryId = 0;
    int entryType = -1;
    std::string entryTitle;
    std::size_t entries = 0;
};

class FakeUpload : public cloud::CUploadWorker {
  public:
    FakeUpload(int kind, UploadScript& script) : CUploadWorker(kind, false), m_script(script) {}
    int Start() override {
        m_script.kind = Kind();
        m_script.entries = Entries().size();
        if (!Entries().empty()) {
            m_script.entryId = Entries()[0]->media->mediaId;
            m_script.entryType = Entries()[0]->media->fileType;
            m_script.entryTitle = Entries()[0]->media->title;
        }
        if (!m_script.errorText.empty()) {
            SetErrorText(m_script.errorText);
            if (!m_script.finished) SetErrorStatus(cloud::s3::S3Status::ErrorUnknown);
        }
        if (!m_script.start) return 0;
        ::PostMessageA(Window(), cloud::WM_TRANSFER_FINISHED, m_script.finished, 0);
        return 1;
    }

  private:
    UploadScript& m_script;
};

class CloudView : public LibraryView {
  public:
    CloudView(MediaDb& db, IEditPaneHost& host, UploadScript& script)
        : LibraryView(db, host), m_script(script) {}
    bool realWorker = false;

  protected:
    std::unique_ptr<cloud::CUploadWorker> MakeUploadWorker(int kind) override {
        if (realWorker) return CImageEditView::MakeUploadWorker(kind);
        return std::make_unique<FakeUpload>(kind, m_script);
    }
    std::string CloudCachePath(std::int64_t mediaId, const std::string& folder) override {
        return folder + "/cache-" + std::to_string(mediaId) + ".jpg";
    }

  private:
    UploadScript& m_script;
};

class EditorCloudSave : public EditorFixture {
  protected:
    void SetUp() override {
        EditorFixture::SetUp();
        photo = AddPicture("photo.jpg", 320, 200, "gradient:red-blue");
        ASSERT_GT(photo, 0);
        auto view = std::make_unique<CloudView>(m_db, m_host, script);
        cloudView = view.get();
        ASSERT_TRUE(view->Create(&m_parent, CRect(0, 0, 640, 480)));
        ASSERT_TRUE(view->OpenMediaById(photo));
        m_view = std::move(view);
        ASSERT_EQ(cloudView->ApplyCropOrResize(160, 100, false), 1);
        before = test_support::ReadFileBytes(PathOf("photo.jpg"));
        // The photo is the cloud medium's cached file from here on.
        SetCloudLibraryShown(true);
    }
    void TearDown() override {
        SetCloudLibraryShown(false);
        EditorFixture::TearDown();
    }
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(fs::path(PathOf("photo.jpg")).parent_path()))
            if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    UploadScript script;
    CloudView* cloudView = nullptr;
    std::int64_t photo = 0;
    std::vector<uint8_t> before;
    MessageBoxRecorder boxes;
    std::vector<std::string>& messages = boxes.texts;
};

TEST_F(EditorCloudSave, AFinishedUploadMovesTheSavedFileToItsCacheNameAndShowsIt) {
    ASSERT_TRUE(cloudView->SaveEditedToCloud(false, 85));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(script.kind, cloud::kReUploadJob);
    EXPECT_EQ(script.entries, 1u);
    EXPECT_EQ(script.entryId, photo);
    EXPECT_EQ(script.entryType, kMediaTypeJpeg);
    const std::string cached = PathOf("cache-" + std::to_string(photo) + ".jpg");
    ASSERT_TRUE(cloudView->Media());
    EXPECT_EQ(cloudView->Media()->path, cached);
    EXPECT_EQ(test_support::MagickOutput("identify", "-format %wx%h " + Quote(cached)), "160x100");
    EXPECT_FALSE(fs::exists(PathOf("photo.jpg")));
    // No backup is left behind; the view shows the saved file.
    for (const std::string& name : Files())
        EXPECT_EQ(name.find(".ori"), std::string::npos) << name;
    EXPECT_EQ(cloudView->ImageWidth(), 160);
}

TEST_F(EditorCloudSave, ANewMediumGoesUpAsANewUpload) {
    ASSERT_TRUE(cloudView->SaveEditedToCloud(true, 85));
    EXPECT_EQ(script.kind, cloud::kUploadJob);
}

TEST_F(EditorCloudSave, AFailedOrRefusedUploadRestoresTheCachedFileAndTellsTheUser) {
    struct Case {
        bool realWorker;
        bool start;
        WPARAM finished;
        const char* workerText;
        const char* shown;
    };
    const Case cases[] = {
        {false, true, 0, "Cloud server encountered an internal error.",
         "Cloud server encountered an internal error."},
        {false, false, 1, "", cloud::kTextLocalInternal},
        // The real worker without a storage client refuses to start with the server's text.
        {true, true, 1, "", cloud::kTextServerInternal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        messages.clear();
        cloudView->realWorker = c.realWorker;
        script.start = c.start;
        script.finished = c.finished;
        script.errorText = c.workerText;
        EXPECT_FALSE(cloudView->SaveEditedToCloud(false, 85));
        EXPECT_EQ(test_support::ReadFileBytes(PathOf("photo.jpg")), before) << "the cached file is as it was";
        EXPECT_EQ(messages, std::vector<std::string>{c.shown});
        EXPECT_EQ(Files(), std::vector<std::string>{"photo.jpg"});
    }
}

}  // namespace
}  // namespace edittest
