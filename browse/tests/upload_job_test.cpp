// The upload job against s3rver with a real library: the objects it stores, the cloud library rows it
// records, the packed database it sends, and how a failure leaves cloud and library as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "browse/model/LibraryChange.h"
#include "browse/model/WebLibraryUploadRecorder.h"
#include "browse/tests/browse_test_util.h"
#include "cloud/layout/FileDigests.h"
#include "cloud/layout/MapText.h"
#include "cloud/tests/CloudWorkerSupport.h"
#include "cloud/tests/FaultProxy.h"
#include "cloud/worker/UploadWorker.h"
#include "cloud_ui/UploadCommand.h"
#include "core/db/MediaDb.h"
#include "core/db/ThumbTable.h"
#include "core/db/WebMediaTable.h"
#include "media/items/MediaObjectMaker.h"

namespace {

using namespace browsetest;
using cloud::CUploadEntry;
using cloud::CUploadWorker;
using cloud::UploadAccount;
using cloud::layout::KeyMode;
namespace fs = std::filesystem;

constexpr const char* kKeyPrefix = "user-7f3a";

// The changes the lists' window of the user-interface thread received.
std::vector<LibraryChange>& ListChanges() {
    static std::vector<LibraryChange> changes;
    return changes;
}

LRESULT ListsProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kLibraryChangedMessage) {
        if (auto change = TakeLibraryChange(lParam)) ListChanges().push_back(*change);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class UploadJob : public cloud::testing::CloudOnS3rver {
  protected:
    void SetUp() override {
        CloudOnS3rver::SetUp();
        if (HasFatalFailure()) return;
        for (const char* tool : {"sqlite3", "exiftool", "curl", "xz"})
            if (!test_support::HaveProgram(tool)) VISTRELLE_FAIL_MISSING(std::string(tool) + " is needed");
        library_ = dir_.File("library");
        fs::create_directories(library_);
        ASSERT_EQ(db_.Open(library_.c_str()), TRUE);
        ASSERT_TRUE(db_.OpenWebDatabase());
        ListChanges().clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = ListsProc;
        wc.lpszClassName = "UploadListsWindow";
        RegisterClassA(&wc);
        lists_ = CreateWindowExA(0, "UploadListsWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(lists_, nullptr);
        account_.keys.keyPrefix = kKeyPrefix;
        account_.keyMode = KeyMode::Account;
    }
    void TearDown() override {
        if (lists_) DestroyWindow(lists_);
        db_.CloseWebDatabase();
        db_.Close();
        CloudOnS3rver::TearDown();
    }

    cloud::UploadList PictureEntries() {
        cloud::UploadList entries;
        for (const FixturePicture& p : FixturePictures()) {
            auto picture = PreparedPicture(FixturePath(p.path));
            EXPECT_TRUE(picture) << p.path;
            if (picture) entries.push_back(std::make_unique<CUploadEntry>(std::move(picture)));
        }
        return entries;
    }

    std::shared_ptr<CWebLibraryUploadRecorder> Recorder() {
        WebLibraryBatch batch;
        batch.cloudShown = true;
        batch.importRunning = true;
        return std::make_shared<CWebLibraryUploadRecorder>(lists_, nullptr, batch);
    }

    // Runs the job to its end; the WM_TRANSFER_FINISHED parameters, or (-1, -1) when none came.
    std::pair<int, int> Run(CUploadWorker& worker, cloud::UploadList entries,
                            std::shared_ptr<cloud::UploadRecorder> recorder,
                            bool thumbnailsFromObjects = true) {
        cloud::testing::ReceivedMessages().clear();
        worker.SetWindow(window_);
        worker.SetUploadList(std::move(entries));
        worker.SetAccount(account_);
        worker.SetLibrary({&db_, std::move(recorder), thumbnailsFromObjects});
        EXPECT_EQ(worker.Start(), 1) << worker.ErrorText();
        EXPECT_TRUE(cloud::testing::PumpUntil(
            [] { return cloud::testing::CountOf(cloud::WM_TRANSFER_FINISHED) == 1; }));
        worker.Stop();
        for (const auto& m : cloud::testing::ReceivedMessages())
            if (m.message == cloud::WM_TRANSFER_FINISHED)
                return {static_cast<int>(m.wParam), static_cast<int>(m.lParam)};
        return {-1, -1};
    }

    std::vector<std::string> StoredKeys() const { return ListKeys(kShared); }

    std::string Fetch(const std::string& key, const std::string& into) {
        test_support::RunCommand("curl -s -o " + test_support::Quote(into) + " 'http://127.0.0.1:" +
                                 std::to_string(server_.Port()) + "/" + kShared + "/" + key + "'");
        return into;
    }

    // The media rows of the stored packed library, unpacked by xz.
    std::string StoredLibraryMediaCount() {
        const std::string packed = Fetch("m/" + std::string(kKeyPrefix), dir_.File("m.zzz"));
        fs::remove(dir_.File("m.db"));
        if (!test_support::RunCommand("xz --format=lzma -dc " + Quote(packed) + " > " +
                                      Quote(dir_.File("m.db")))
                 .Ok())
            return "xz could not unpack the library";
        return test_support::CommandOutput("sqlite3 " + Quote(dir_.File("m.db")) +
                                           " 'select count(*) from tbl_media;'");
    }

    std::string WebSql(const std::string& query) {
        return test_support::CommandOutput("sqlite3 " + Quote(db_.Paths().webdb) + " " + Quote(query));
    }

    test_support::TempDir dir_{"upload-job"};
    std::string library_;
    MediaDb db_;
    UploadAccount account_;
    HWND lists_ = nullptr;
};

TEST_F(UploadJob, StoresAnImportAndItsPackedLibrary) {
    cloud::UploadList entries = PictureEntries();
    ASSERT_EQ(entries.size(), 6u);
    // Entries made with key mode 0 still follow the account's mode.
    std::vector<std::string> mediaKeys;
    for (const auto& entry : entries) {
        std::string key;
        ASSERT_GT(cloud::layout::ComputeMediaKey(entry->media->path, key), 0);
        mediaKeys.push_back(key);
    }
    CUploadWorker worker(cloud::kUploadJob, true);
    EXPECT_EQ(Run(worker, std::move(entries), Recorder()), std::make_pair(6, 0)) << worker.ErrorText();
    EXPECT_EQ(worker.ErrorText(), "");

    const std::string digest = cloud::layout::AccountDigest(account_.keys, KeyMode::Account);
    std::vector<std::string> expected = {"m/" + std::string(kKeyPrefix)};
    for (const std::string& key : mediaKeys) {
        expected.push_back("a/" + digest + "/" + key);
        expected.push_back("a/" + digest + "/" + key + ".thumb");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(StoredKeys(), expected);

    // The rows: the keys stored without "a/" and flagged by the status bit, one piece each.
    EXPECT_EQ(WebSql("select count(*), sum(status & 16 = 16), sum(numb) from tbl_media;"), "6|6|6\n");
    EXPECT_EQ(WebSql("select count(*) from tbl_media where key like '" + digest + "/%';"), "6\n");
    // The stored object of a picture is the file itself.
    std::ifstream original(FixturePath(FixturePictures()[0].path), std::ios::binary);
    std::ifstream stored(Fetch("a/" + digest + "/" + mediaKeys[0], dir_.File("first")), std::ios::binary);
    EXPECT_TRUE(
        std::equal(std::istreambuf_iterator<char>(original), {}, std::istreambuf_iterator<char>(stored)));

    // The packed library unpacks (by xz too) to a database that holds the six media.
    EXPECT_EQ(StoredLibraryMediaCount(), "6\n");
    EXPECT_FALSE(fs::exists(db_.Paths().webdb + ".ori"));
    EXPECT_FALSE(fs::exists(db_.Paths().webdb + ".zzz"));

    // The same batch again: every medium is there already, nothing is sent.
    CUploadWorker again(cloud::kUploadJob, true);
    EXPECT_EQ(Run(again, PictureEntries(), Recorder()), std::make_pair(0, 6));
    EXPECT_EQ(StoredKeys(), expected);
    EXPECT_EQ(WebSql("select count(*) from tbl_media;"), "6\n");
    // The job has ended (Run stopped it): what it posted to the lists is queued.
    test_support::DispatchQueued();
    ASSERT_FALSE(ListChanges().empty());
    EXPECT_TRUE(ListChanges().front().cloud);
    EXPECT_EQ(ListChanges().front().refresh & LibraryChange::kAllMedia, LibraryChange::kAllMedia)
        << "the lists learn the imported media once stored";
}

TEST_F(UploadJob, AVideoIsStoredInTheMapsPiecesAndOneWithoutMapIsSkipped) {
    cloud::UploadList entries = PictureEntries();
    ASSERT_GE(entries.size(), 2u);
    // Two media stand in for videos: one with a map of two pieces, one without a map.
    CUploadEntry& video = *entries[0];
    video.media->mediaType = 1;
    const int64_t size = static_cast<int64_t>(fs::file_size(video.media->path));
    video.mapText = "1,1000," + std::to_string(size - 1000) + "|0:1000,1000:" + std::to_string(size - 1000);
    entries[1]->media->mediaType = 1;
    entries.resize(2);
    std::string mediaKey;
    cloud::layout::ComputeMediaKey(video.media->path, mediaKey);

    CUploadWorker worker(cloud::kUploadJob, true);
    EXPECT_EQ(Run(worker, std::move(entries), Recorder()), std::make_pair(1, 0)) << worker.ErrorText();
    const std::string key =
        "a/" + cloud::layout::AccountDigest(account_.keys, KeyMode::Account) + "/" + mediaKey;
    std::vector<std::string> expected = {"m/" + std::string(kKeyPrefix), key + "-0", key + "-1", key + ".map",
                                         key + ".thumb"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(StoredKeys(), expected);
    EXPECT_EQ(WebSql("select numb, media_type from tbl_media;"), "2|1\n");
    // The map unpacks to the text the parse made.
    std::ifstream map(Fetch(key + ".map", dir_.File("map")), std::ios::binary);
    const std::string packed{std::istreambuf_iterator<char>(map), {}};
    const auto text =
        cloud::layout::UnpackMapText(reinterpret_cast<const uint8_t*>(packed.data()), packed.size());
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "1,1000," + std::to_string(size - 1000) + "|0:1000,1000:" + std::to_string(size - 1000));
}

// The library step fails after every object was stored (the packed copy cannot be written): every object of
// the job is deleted again, the database file is as before and the lists are told to read it again.
TEST_F(UploadJob, AFailedLibraryStepRollsBackObjectsAndDatabase) {
    CUploadWorker first(cloud::kUploadJob, true);
    cloud::UploadList one = PictureEntries();
    one.resize(1);
    ASSERT_EQ(Run(first, std::move(one), Recorder()), std::make_pair(1, 0));
    const std::vector<std::string> before = StoredKeys();
    const std::string rowsBefore = WebSql("select media_id, key from tbl_media;");

    fs::create_directories(db_.Paths().webdb + ".zzz");  // packing cannot write its file
    CUploadWorker worker(cloud::kUploadJob, true);
    cloud::UploadList rest = PictureEntries();
    rest.erase(rest.begin());
    EXPECT_EQ(Run(worker, std::move(rest), Recorder()), std::make_pair(0, 0));
    EXPECT_EQ(StoredKeys(), before);
    EXPECT_EQ(WebSql("select media_id, key from tbl_media;"), rowsBefore);
    EXPECT_FALSE(fs::exists(db_.Paths().webdb + ".ori"));
    // The job has ended (Run stopped it): what it posted to the lists is queued.
    test_support::DispatchQueued();
    ASSERT_FALSE(ListChanges().empty());
    // The stored first batch's change, then only the rereading of the restored file.
    ASSERT_EQ(ListChanges().size(), 2u);
    EXPECT_TRUE(ListChanges().back().added.empty());
    EXPECT_EQ(ListChanges().back().refresh & LibraryChange::kTags, LibraryChange::kTags);
}

// The service stores the packed library but its reply is lost, on every attempt: the job finds the library
// stored (HEAD) and keeps the media objects it lists instead of deleting them.
TEST_F(UploadJob, ALibraryStoredWhoseReplyWasLostKeepsItsMedia) {
    cloud::testing::FaultProxy proxy(server_.Port());
    ASSERT_TRUE(proxy.Started()) << proxy.Error();
    const std::string host = proxy.EndpointHost();
    cloud::s3::SetEndpointHosts({host, host, host, host});
    proxy.Add("PUT", "/m/" + std::string(kKeyPrefix), "drop", 0);
    cloud::UploadList entries = PictureEntries();
    entries.resize(2);
    CUploadWorker worker(cloud::kUploadJob, true);
    EXPECT_EQ(Run(worker, std::move(entries), Recorder()), std::make_pair(2, 0)) << worker.ErrorText();
    EXPECT_EQ(worker.ErrorText(), "");
    EXPECT_EQ(StoredKeys().size(), 5u) << "two media, their thumbnails and the library";
    EXPECT_EQ(WebSql("select count(*) from tbl_media;"), "2\n");
    EXPECT_EQ(StoredLibraryMediaCount(), "2\n");
}

// Records as the program does, with the job's own cloud connection made to lose its transaction at the third
// medium the way a full disk makes SQLite roll back by itself (a temporary trigger raising ROLLBACK); the
// import commits after every item, so two media were committed before.
class FullDiskRecorder : public CWebLibraryUploadRecorder {
  public:
    FullDiskRecorder(HWND lists, WebLibraryBatch batch) : CWebLibraryUploadRecorder(lists, nullptr, batch) {}
    std::optional<int> Record(CLibraryContext& library, int kind, std::vector<UploadItem>& items) override {
        library.GetConnection(TRUE)->Execute(
            "create temp trigger full_disk before insert on main.Tbl_Media when (select count(*) from "
            "main.Tbl_Media)>=2 begin select raise(rollback,'database or disk is full'); end;");
        const std::optional<int> recorded = CWebLibraryUploadRecorder::Record(library, kind, items);
        committedBeforeTheFailure = test_support::CommandOutput("sqlite3 " + test_support::Quote(webdb) +
                                                                " 'select count(*) from tbl_media;'");
        return recorded;
    }
    std::string webdb;
    std::string committedBeforeTheFailure;
};

TEST_F(UploadJob, AnImportThatFillsTheDiskAfterSomeCommitsKeepsNoneOfIt) {
    const std::string rowsBefore = WebSql("select media_id, key from tbl_media;");
    const std::vector<std::string> before = StoredKeys();
    WebLibraryBatch batch;
    batch.cloudShown = true;
    batch.importRunning = true;
    batch.commitEvery = 1;
    auto recorder = std::make_shared<FullDiskRecorder>(lists_, batch);
    recorder->webdb = db_.Paths().webdb;
    CUploadWorker worker(cloud::kUploadJob, true);
    EXPECT_EQ(Run(worker, PictureEntries(), recorder), std::make_pair(0, 0));
    EXPECT_EQ(recorder->committedBeforeTheFailure, "2\n") << "two media were committed before the failure";
    // The objects are deleted, so no row may name them: the committed part goes too.
    EXPECT_EQ(StoredKeys(), before);
    EXPECT_EQ(WebSql("select media_id, key from tbl_media;"), rowsBefore);
}

}  // namespace

namespace {

// A photo saved again in the cloud library replaces its objects: the new ones and the library first, then the
// old ones are deleted; the re-upload follows the account's key mode like the first upload did.
TEST_F(UploadJob, AReUploadReplacesTheOldObjects) {
    const std::string copy = dir_.File("edited.jpg");
    fs::copy_file(FixturePath(FixturePictures()[0].path), copy);
    cloud::UploadList first;
    first.push_back(std::make_unique<CUploadEntry>(PreparedPicture(copy)));
    CUploadWorker upload(cloud::kUploadJob, true);
    ASSERT_EQ(Run(upload, std::move(first), Recorder()), std::make_pair(1, 0));
    const std::vector<std::string> before = StoredKeys();
    ASSERT_EQ(before.size(), 3u);
    const std::string mediaId = WebSql("select media_id from tbl_media;");

    std::ofstream(copy, std::ios::binary | std::ios::app) << "edited";  // new content, new media key
    cloud::UploadList edited;
    edited.push_back(
        std::make_unique<CUploadEntry>(PreparedPicture(copy)));  // key mode 0, as the editor makes it
    edited.back()->media->mediaId = std::stoll(mediaId);
    std::string newKey;
    cloud::layout::ComputeMediaKey(copy, newKey);
    CUploadWorker reUpload(cloud::kReUploadJob, true);
    ASSERT_EQ(Run(reUpload, std::move(edited), Recorder()), std::make_pair(1, 0)) << reUpload.ErrorText();

    const std::string key =
        "a/" + cloud::layout::AccountDigest(account_.keys, KeyMode::Account) + "/" + newKey;
    std::vector<std::string> expected = {"m/" + std::string(kKeyPrefix), key, key + ".thumb"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(StoredKeys(), expected);
    EXPECT_EQ(WebSql("select media_id, status & 16, key from tbl_media;"),
              mediaId.substr(0, mediaId.size() - 1) + "|16|" + key.substr(2) + "\n");
}

// Media of the local library uploaded by the upload command: each cloud row tells the date the photo was
// taken (its EXIF date, so it groups under that month), the local import time (so "Recent Import" shows it
// as the local library does), the file's size and the picture's size; the cloud library's total is the
// files' sizes.
TEST_F(UploadJob, UploadedLocalMediaKeepTheirDatesAndSizesInTheirCloudRows) {
    db_.m_minPictureWidth = db_.m_minPictureHeight = 70;
    db_.BeginTransaction(nullptr, FALSE);
    std::vector<std::int64_t> ids;
    for (const FixturePicture& p : FixturePictures()) {
        auto object = db_.ImportMediaFile(FixturePath(p.path).c_str(), MediaObjectMaker::WithoutVideo());
        ASSERT_TRUE(object) << p.path;
        ids.push_back(object->mediaId);
    }
    db_.EndTransaction(nullptr, FALSE, FALSE);
    cloud::UploadList entries;
    std::int64_t bytes = 0;
    for (const std::int64_t id : ids) {
        auto object = cloud::ui::MakeUploadObject(db_, id, MediaObjectMaker::WithoutVideo());
        ASSERT_TRUE(object) << id;
        bytes += static_cast<std::int64_t>(fs::file_size(object->path));
        entries.push_back(std::make_unique<CUploadEntry>(std::move(object)));
    }
    WebLibraryBatch batch;  // the local library is shown; no import runs
    CUploadWorker worker(cloud::kUploadJob, true);
    ASSERT_EQ(Run(worker, std::move(entries),
                  std::make_shared<CWebLibraryUploadRecorder>(lists_, nullptr, batch), false),
              std::make_pair(6, 0))
        << worker.ErrorText();

    // The EXIF dates of the fixtures, read from the rows' file times (100 ns steps since 1601).
    const std::string date = "datetime(picturetime / 10000000 - 11644473600, 'unixepoch')";
    std::string exifDates;
    for (const FixturePicture& p : FixturePictures()) {
        std::string text = p.date;
        text[4] = text[7] = '-';
        exifDates += text + "|" + fs::path(p.path).stem().string() + "\n";
    }
    EXPECT_EQ(WebSql("select " + date + ", title from tbl_media order by media_id;"), exifDates);
    // Import time, size and dimensions as the local library has them.
    const std::string local =
        test_support::CommandOutput("sqlite3 " + Quote(library_ + "/mmdb") +
                                    " 'select m.picturetime, a.importtime, a.file_size, a.width, a.height "
                                    "from tbl_media m join tbl_attrib a "
                                    "on a.media_id = m.media_id order by m.media_id;'");
    ASSERT_EQ(std::count(local.begin(), local.end(), '\n'), 6);
    EXPECT_EQ(WebSql("select picturetime, importtime, size, meta1, meta2 from tbl_media order by media_id;"),
              local);
    EXPECT_EQ(WebSql("select count(*) from tbl_media where importtime < 116444736000000000;"), "0\n")
        << "no row dates its import before 1970";
    auto* web = dynamic_cast<CWebMediaTable*>(db_.GetTable("Tbl_Media", TRUE));
    ASSERT_TRUE(web);
    EXPECT_EQ(web->TotalFileSize(), bytes);
}

// A picture of the local library that fits the small box has only the one thumbnail: that one goes up as its
// ".thumb" object (before, the medium was left out of the upload without a word).
TEST_F(UploadJob, ALocalPictureWithOnlyOneThumbnailGoesUpWithIt) {
    db_.m_minPictureWidth = db_.m_minPictureHeight = 70;
    auto imported =
        db_.ImportMediaFile(FixturePath(FixturePictures()[0].path).c_str(), MediaObjectMaker::WithoutVideo());
    ASSERT_TRUE(imported);
    auto* thumbs = dynamic_cast<CThumbTable*>(db_.GetTable("thumbdb.Tbl_Thumb", FALSE));
    ASSERT_TRUE(thumbs);
    std::vector<BYTE> small, only;
    EXPECT_FALSE(thumbs->LoadThumbnailBlob(imported->mediaId, small, TRUE, nullptr)) << "a small thumbnail";
    ASSERT_TRUE(thumbs->LoadThumbnailBlob(imported->mediaId, only, FALSE, nullptr));
    cloud::UploadList entries;
    entries.push_back(std::make_unique<CUploadEntry>(
        cloud::ui::MakeUploadObject(db_, imported->mediaId, MediaObjectMaker::WithoutVideo())));
    std::string mediaKey;
    ASSERT_GT(cloud::layout::ComputeMediaKey(entries.back()->media->path, mediaKey), 0);
    CUploadWorker worker(cloud::kUploadJob, true);
    ASSERT_EQ(Run(worker, std::move(entries),
                  std::make_shared<CWebLibraryUploadRecorder>(lists_, nullptr, WebLibraryBatch{}), false),
              std::make_pair(1, 0))
        << worker.ErrorText();
    const std::string key =
        "a/" + cloud::layout::AccountDigest(account_.keys, KeyMode::Account) + "/" + mediaKey + ".thumb";
    std::ifstream stored(Fetch(key, dir_.File("thumb")), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(stored), {}};
    EXPECT_EQ(bytes, std::string(only.begin(), only.end()));
}

}  // namespace
