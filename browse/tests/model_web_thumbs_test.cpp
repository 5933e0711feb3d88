// The cloud library's thumbnails: answered from webthumbdb when fetched before, otherwise one download of
// the medium's ".thumb" object per medium, queued (or gathered for a rendering pass) on the download worker
// and, against s3rver, arriving at the result window to be stored for the next request.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browse/model/TagModel.h"
#include "browse/model/WebThumbCache.h"
#include "cloud/layout/ObjectKeys.h"
#include "cloud/tests/CloudWorkerSupport.h"
#include "cloud/worker/CloudWorker.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaEntries.h"
#include "core/db/WebMediaTable.h"
#include "core/db/WebThumbTable.h"
#include "media/image/ImgBlock.h"
#include "shell/app/LibraryMode.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using cloud::CCloudWorker;
using cloud::CTransferTask;

std::string MediaKey(int n) {
    // Pads the number on the left with 'a' to 40 characters, the length of a stored medium's key:
    // 12 gives 38 letters followed by "12". Different numbers give different keys.
    std::string key = std::to_string(n);
    return std::string(40 - key.size(), 'a') + key;
}

// A JPEG of width x height made by ImageMagick.
std::string MagickJpeg(int width, int height) {
    // "jpg:-" makes the tool write the picture to standard output, so the JPEG bytes are the
    // command's captured output and no file is needed.
    const auto result =
        test_support::RunCommand(test_support::MagickProgram("convert") + " -size " + std::to_string(width) +
                                 "x" + std::to_string(height) + " gradient:red-blue jpg:-");
    EXPECT_TRUE(result.Ok()) << result.errors;
    return result.output;
}

// A cloud library with media in webdb, a model over it and the media cache folder.
struct CloudLibrary {
    // The folder must exist before the library is opened in it, and the library is opened before
    // its web database. The cache folder is just named here, not created.
    CloudLibrary() {
        fs::create_directories(folder);
        EXPECT_TRUE(db.Open(folder.c_str()));
        EXPECT_TRUE(db.OpenWebDatabase());
        model.SetMediaCacheFolder(cache);
    }
    // The model lets go of its lists while the databases are still open; then they are closed in
    // the reverse order of opening.
    ~CloudLibrary() {
        model.FreeLists();
        db.CloseWebDatabase();
        db.Close();
    }
    // A cloud medium under the key (empty: none stored).
    CMedia Add(const std::string& key, int status = 0) {
        auto* web = dynamic_cast<CWebMediaTable*>(db.GetTable("Tbl_Media", TRUE));
        WebMediaInfo info;
        // A key is stored as a text plus status bits. Both parts go into the row, since the key
        // can be put together again just from the two.
        const cloud::layout::StoredKey stored = cloud::layout::StoreObjectKey(key);
        info.key = stored.text;
        info.status = static_cast<int>(stored.statusBits);
        info.size = 1000;
        EXPECT_TRUE(web && web->InsertMedia(&info));
        // mediaId is filled in by InsertMedia. The status is the caller's, not the one stored in
        // the row, so a test can set a bit on the entry without changing the database.
        return CMedia(info.mediaId, 0, status);
    }

    // Declared first, because the two paths below are made from it, and so destroyed last, after
    // the databases inside it have been closed.
    test_support::TempDir dir{"web-thumbs"};
    std::string folder = dir.File("library");
    std::string cache = dir.File("Vistrelle.dirs/.cache");
    MediaDb db;
    CTagModel model{db};
};

// A download queue that takes tasks but runs none (paused), so the queue shows what was asked.
struct IdleDownloadQueue {
    IdleDownloadQueue() {
        cloud::CS3Storage* storage = cloud::CS3Storage::Acquire();
        // A constructor can't use the ASSERT macros, so a failure just leaves started false, and
        // the tests check that before they use the queue.
        if (storage->EnsureInitialized() != 0 || worker->Start() != 1) return;
        // Paused right after the start, so that tasks pile up in the queue where a test can count
        // them and take them out.
        worker->Pause(true);
        started = true;
    }
    ~IdleDownloadQueue() {
        // The worker has to go before the storage is released. Left to the member's own
        // destruction it would end after this body, and so after Release.
        worker.reset();
        cloud::CS3Storage::Release();
    }
    CCloudWorker* operator->() const { return worker.get(); }

    std::unique_ptr<CCloudWorker> worker = std::make_unique<CCloudWorker>(cloud::kDownloadQueue, true);
    bool started = false;
};

std::vector<std::string> QueuedKeys(CCloudWorker& worker) {
    std::vector<std::string> keys;
    // Takes the tasks out in queue order, accepting any, until none is left. The queue is empty
    // afterwards, so a second call shows just what was queued in between.
    while (auto task = worker.TakeQueuedDownload([](const CTransferTask&) { return true; }))
        keys.push_back(task->objectKey);
    return keys;
}

class WebThumbs : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test_support::HaveMagick()) VISTRELLE_FAIL_MISSING("ImageMagick is needed");
        ASSERT_TRUE(worker.started);
    }
    WebThumbRequest Ask(const CMedia& media, bool defer = false) {
        WebThumbRequest request;
        request.width = request.height = 128;
        // The request holds a pointer to the medium, not a copy, so the medium must live at least
        // as long as the call that uses the request.
        request.media = &media;
        request.worker = worker.worker.get();
        request.defer = defer;
        return request;
    }

    // The library is declared before the queue, so the queue is shut down while the library still
    // exists.
    CloudLibrary lib;
    IdleDownloadQueue worker;
};

TEST_F(WebThumbs, OpeningEmptiesTheCacheFolderOnceAndNeedsTheTable) {
    fs::create_directories(lib.cache + "/sub");
    std::ofstream(lib.cache + "/" + MediaKey(1)) << "old copy";
    // The model has no cache object until the first opening, so callers have to allow for null
    // here.
    EXPECT_FALSE(lib.model.WebThumbs());
    ASSERT_TRUE(lib.model.OpenWebThumbCache());
    ASSERT_TRUE(lib.model.WebThumbs());
    EXPECT_EQ(lib.model.WebThumbs()->CacheFolder(), lib.cache);
    // The copy left over from before must be gone after the first opening; the later opening below
    // must not delete again, or it would throw away downloads made in the meantime.
    EXPECT_TRUE(fs::is_empty(lib.cache));
    // Later openings keep what was downloaded since.
    std::ofstream(lib.cache + "/" + MediaKey(2)) << "new copy";
    EXPECT_TRUE(lib.model.OpenWebThumbCache());
    EXPECT_TRUE(fs::exists(lib.cache + "/" + MediaKey(2)));

    // Without webthumbdb the cache cannot open, and the switch to the cloud library is cancelled.
    CloudLibrary closed;
    closed.db.CloseWebDatabase();
    EXPECT_FALSE(closed.model.OpenWebThumbCache());
    // A failed opening still leaves a cache object behind, so a pointer that is not null doesn't
    // mean the cache can be used; IsOpen tells.
    EXPECT_FALSE(closed.model.WebThumbs()->IsOpen());
}

TEST_F(WebThumbs, AStoredThumbnailIsDecodedForTheBox) {
    ASSERT_TRUE(lib.model.OpenWebThumbCache());
    const CMedia media = lib.Add(MediaKey(1));
    const std::string jpeg = MagickJpeg(200, 100);
    ASSERT_TRUE(lib.db.GetWebThumbTable()->SaveThumbnail(
        media.mediaId, std::span(reinterpret_cast<const BYTE*>(jpeg.data()), jpeg.size())));
    auto image = lib.model.WebThumbs()->GetThumbnail(Ask(media));
    ASSERT_TRUE(image);
    // The 200 x 100 picture is scaled by 128/200 = 0.64 to fit the 128-pixel box, which gives 128
    // x 64 and keeps its proportions.
    EXPECT_EQ(image->width, 128);
    EXPECT_EQ(image->height, 64);
    // A thumbnail found in the table must cause neither a download nor a pending mark.
    EXPECT_EQ(worker->QueuedDownloads(), 0u);
    EXPECT_FALSE(lib.model.WebThumbs()->IsPending(media.mediaId));
}

TEST_F(WebThumbs, AnUncachedMediumIsDownloadedOnceWhateverTheRequests) {
    ASSERT_TRUE(lib.model.OpenWebThumbCache());
    CWebThumbCache& cache = *lib.model.WebThumbs();
    // The prefix in front of the medium's key belongs to the object's name, so the download must
    // ask for the whole text with ".thumb" added.
    const std::string prefixed = "a/" + std::string(40, 'c') + "/" + MediaKey(1);
    const CMedia first = lib.Add(prefixed);
    const CMedia second = lib.Add(MediaKey(2));
    // Six requests for two media: the first round queues both downloads and marks them pending,
    // and the later rounds find the marks and queue nothing.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(cache.GetThumbnail(Ask(first)));
        EXPECT_FALSE(cache.GetThumbnail(Ask(second)));
    }
    EXPECT_TRUE(cache.IsPending(first.mediaId));
    EXPECT_TRUE(cache.IsPending(second.mediaId));
    EXPECT_EQ(QueuedKeys(*worker.worker),
              (std::vector<std::string>{prefixed + ".thumb", MediaKey(2) + ".thumb"}));
    // The first removal reports that there was a mark and the second that there is none, so a
    // caller can tell whether a download was still expected.
    EXPECT_TRUE(cache.RemovePending(first.mediaId));
    EXPECT_FALSE(cache.RemovePending(first.mediaId));
    // Once the arrival is reported, a medium still without a thumbnail is asked for again.
    EXPECT_FALSE(cache.GetThumbnail(Ask(first)));
    // The earlier QueuedKeys call emptied the queue, so this one key is the new request and not a
    // leftover.
    EXPECT_EQ(QueuedKeys(*worker.worker), (std::vector<std::string>{prefixed + ".thumb"}));
}

TEST_F(WebThumbs, NothingIsQueuedWithoutAWorkerAKeyOrAThumbnailObject) {
    const CMedia plain = lib.Add(MediaKey(1));
    // A cache that was never opened: it must refuse the request before anything is queued,
    // although the medium has a key and the worker is running.
    CWebThumbCache closed(lib.db, lib.cache);
    EXPECT_FALSE(closed.GetThumbnail(Ask(plain)));
    EXPECT_FALSE(closed.IsPending(plain.mediaId));
    ASSERT_TRUE(lib.model.OpenWebThumbCache());
    CWebThumbCache& cache = *lib.model.WebThumbs();
    // Three reasons not to ask: the entry says there is no thumbnail, the row has no key, or there
    // is no row with that id.
    const CMedia noThumbnail = lib.Add(MediaKey(2), CWebThumbCache::kNoThumbnailBit);
    const CMedia noKey = lib.Add("");
    const CMedia unknown(9999, 0, 0);
    for (const CMedia* media : {&noThumbnail, &noKey, &unknown}) {
        EXPECT_FALSE(cache.GetThumbnail(Ask(*media)));
        // A pending mark without a download behind it would stay, as no arrival would clear it,
        // and would hold back later requests for the medium.
        EXPECT_FALSE(cache.IsPending(media->mediaId)) << media->mediaId;
    }
    WebThumbRequest withoutWorker = Ask(plain);
    withoutWorker.worker = nullptr;
    EXPECT_FALSE(cache.GetThumbnail(withoutWorker));
    // Not being marked lets a later request that does bring a worker start the download.
    EXPECT_FALSE(cache.IsPending(plain.mediaId));
    EXPECT_EQ(worker->QueuedDownloads(), 0u);
}

// A rendering pass gathers its requests, with the downloads already waiting for its media, and queues
// them together at the back after its last cell.
TEST_F(WebThumbs, ARenderingPassGathersItsDownloads) {
    ASSERT_TRUE(lib.model.OpenWebThumbCache());
    CWebThumbCache& cache = *lib.model.WebThumbs();
    const CMedia waiting = lib.Add(MediaKey(1));
    const CMedia other = lib.Add(MediaKey(2));
    const CMedia fresh = lib.Add(MediaKey(3));
    // Ordinary requests put media 1 and 2 in the queue, in that order, before the rendering pass
    // begins.
    cache.GetThumbnail(Ask(waiting));
    cache.GetThumbnail(Ask(other));
    ASSERT_EQ(worker->QueuedDownloads(), 2u);

    // Medium 3 is new and is gathered first. Medium 1 already waits in the queue, so its task is
    // moved from there to the gathered ones instead of being made twice.
    EXPECT_FALSE(cache.GetThumbnail(Ask(fresh, true)));
    EXPECT_FALSE(cache.GetThumbnail(Ask(waiting, true)));
    EXPECT_EQ(cache.DeferredCount(), 2u);
    EXPECT_EQ(worker->QueuedDownloads(), 1u);  // the waiting download left the queue
    EXPECT_TRUE(cache.IsPending(fresh.mediaId));

    // The queue held just 2, and the gathered 3 and 1 go behind it in the order they were asked
    // for, which gives 2, 3, 1.
    EXPECT_EQ(cache.QueueDeferred(), 2u);
    EXPECT_EQ(cache.DeferredCount(), 0u);
    EXPECT_EQ(
        QueuedKeys(*worker.worker),
        (std::vector<std::string>{MediaKey(2) + ".thumb", MediaKey(3) + ".thumb", MediaKey(1) + ".thumb"}));

    // Cancelling forgets what is pending and what was gathered.
    cache.GetThumbnail(Ask(lib.Add(MediaKey(4)), true));
    // Medium 1 is still marked at this point, because taking its task out of the queue is not an
    // arrival; clearing removes that mark too.
    cache.ClearPending();
    EXPECT_EQ(cache.DeferredCount(), 0u);
    EXPECT_FALSE(cache.IsPending(waiting.mediaId));
}

// Against s3rver: the download lands in the task's memory buffer, arrives at the window with its medium,
// and once stored the next request decodes it; a medium without a thumbnail object is told apart from a
// failure.
class WebThumbsOnS3rver : public cloud::testing::CloudOnS3rver {
  protected:
    void SetUp() override {
        // Checked before the base class sets up, so that a machine without ImageMagick fails with
        // this message first.
        if (!test_support::HaveMagick()) VISTRELLE_FAIL_MISSING("ImageMagick is needed");
        CloudOnS3rver::SetUp();
    }
};

TEST_F(WebThumbsOnS3rver, ADownloadedThumbnailIsStoredAndFoundNext) {
    CloudLibrary lib;
    ASSERT_TRUE(lib.model.OpenWebThumbCache());
    CWebThumbCache& cache = *lib.model.WebThumbs();
    const std::string sharedKey = "a/" + std::string(40, 'c') + "/" + MediaKey(1);
    const CMedia shared = lib.Add(sharedKey);
    const CMedia own = lib.Add(MediaKey(2));
    const CMedia missing = lib.Add(MediaKey(3));
    const std::string jpeg = MagickJpeg(160, 120);
    // The download goes into a memory buffer of limited size, so the sample must fit for its bytes
    // to come back whole.
    ASSERT_LT(jpeg.size(), CWebThumbCache::kThumbBufferBytes);
    // Thumbnails are stored for the first two media; the third gets none, so that its download
    // ends with a missing object.
    ASSERT_EQ(PutObject(cloud::layout::ThumbObjectName(sharedKey), jpeg), cloud::s3::S3Status::OK);
    ASSERT_EQ(PutObject(cloud::layout::ThumbObjectName(MediaKey(2)), jpeg), cloud::s3::S3Status::OK);

    CCloudWorker worker(cloud::kDownloadQueue, true);
    worker.SetPendingLimit(2);
    ASSERT_EQ(worker.Start(), 1);
    for (const CMedia* media : {&shared, &own, &missing}) {
        WebThumbRequest request;
        request.width = request.height = 128;
        request.media = media;
        request.worker = &worker;
        // The worker reports finished items to this window; the messages collected there are what
        // the test waits for and then goes through.
        request.resultWindow = window_;
        EXPECT_FALSE(cache.GetThumbnail(request));
    }
    ASSERT_TRUE(
        cloud::testing::PumpUntil([] { return cloud::testing::CountOf(cloud::WM_TRANSFER_ITEM_DONE) == 3; }));

    // Kept by medium id because the downloads may finish in any order.
    std::map<std::int64_t, WebThumbArrival> arrivals;
    for (const cloud::testing::Received& received : cloud::testing::ReceivedMessages()) {
        if (!received.task) continue;
        const CMedia* media = CWebThumbCache::ThumbTaskMedia(*received.task);
        ASSERT_TRUE(media);
        // The medium without an object has no picture to compare, but its task still goes to
        // Arrive, which must clear its pending mark as well.
        if (media->mediaId != missing.mediaId) {
            EXPECT_EQ(received.task->ReceivedData(), jpeg);
        }
        arrivals[media->mediaId] = cache.Arrive(*received.task);
        EXPECT_FALSE(cache.IsPending(media->mediaId));
    }
    EXPECT_EQ(arrivals[shared.mediaId], WebThumbArrival::kStored);
    EXPECT_EQ(arrivals[own.mediaId], WebThumbArrival::kStored);
    EXPECT_EQ(arrivals[missing.mediaId], WebThumbArrival::kNoThumbnail);

    for (const CMedia* media : {&shared, &own}) {
        WebThumbRequest request;
        request.width = request.height = 128;
        request.media = media;
        request.worker = &worker;
        // No result window is set this time: the thumbnail is now in the table and is decoded
        // within the call.
        auto image = cache.GetThumbnail(request);
        ASSERT_TRUE(image) << media->mediaId;
        EXPECT_EQ(image->width, 128);
        // 160 x 120 scaled by 128/160 = 0.8 gives 128 x 96.
        EXPECT_EQ(image->height, 96);
    }
    // Read with the sqlite3 tool, apart from the project's own code: two rows show that nothing
    // was stored for the medium without a thumbnail.
    const std::string stored =
        test_support::CommandOutput("sqlite3 " + test_support::Quote(lib.folder + "/webthumbdb") +
                                    " 'select count(*) from Tbl_WebThumb;'");
    EXPECT_EQ(stored, "2\n");
    worker.Stop();
}

TEST(WebThumbArrival, StatusesAreToldApart) {
    CloudLibrary lib;
    ASSERT_TRUE(lib.model.OpenWebThumbCache());
    CWebThumbCache& cache = *lib.model.WebThumbs();
    IdleDownloadQueue worker;
    ASSERT_TRUE(worker.started);
    struct Case {
        std::string key;
        cloud::s3::S3Status status;
        WebThumbArrival arrival;
    };
    const std::string shared = "u/" + std::string(40, 'c') + "/" + MediaKey(1);
    // The too-short bucket name is judged by the key: for a plain key it means there is no
    // thumbnail, for one with a prefix it is a failure. A missing object means no thumbnail for
    // both, and the connection and access errors are failures.
    const Case cases[] = {
        {MediaKey(1), cloud::s3::S3Status::ErrorNoSuchKey, WebThumbArrival::kNoThumbnail},
        {MediaKey(1), cloud::s3::S3Status::InvalidBucketNameTooShort, WebThumbArrival::kNoThumbnail},
        {shared, cloud::s3::S3Status::InvalidBucketNameTooShort, WebThumbArrival::kFailed},
        {shared, cloud::s3::S3Status::ErrorNoSuchKey, WebThumbArrival::kNoThumbnail},
        {MediaKey(1), cloud::s3::S3Status::ConnectionFailed, WebThumbArrival::kFailed},
        {MediaKey(1), cloud::s3::S3Status::ErrorAccessDenied, WebThumbArrival::kFailed},
    };
    for (const Case& c : cases) {
        const CMedia media = lib.Add(c.key);
        WebThumbRequest request;
        // The box size is left unset because no thumbnail is stored, so nothing is decoded and the
        // call just queues a download.
        request.media = &media;
        request.worker = worker.worker.get();
        cache.GetThumbnail(request);
        auto task = worker->TakeQueuedDownload([](const CTransferTask&) { return true; });
        ASSERT_TRUE(task);
        // The paused queue never runs the task, so the outcome of a transfer is written into it by
        // hand before it is handed to Arrive.
        task->status = c.status;
        EXPECT_EQ(cache.Arrive(*task), c.arrival) << c.key << " " << static_cast<int>(c.status);
        // The mark goes away whatever the outcome, so that a medium whose download failed can be
        // asked for again.
        EXPECT_FALSE(cache.IsPending(media.mediaId));
    }
    // A task made without a thumbnail request carries no medium, so it is reported as foreign and
    // not as a failed thumbnail.
    CTransferTask foreign;
    EXPECT_EQ(cache.Arrive(foreign), WebThumbArrival::kForeign);
}

}  // namespace
