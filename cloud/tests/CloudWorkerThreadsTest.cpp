// The cloud worker against s3rver: the single PUT, the download queue into a file and into memory, the delete
// and HEAD jobs, short downloads, and who frees each kind of task.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "cloud/layout/MapText.h"
#include "cloud/layout/ObjectKeys.h"
#include "cloud/tests/CloudWorkerSupport.h"
#include "cloud/worker/CloudWorker.h"
#include "tests/support/TempDir.h"

namespace cloud::testing {
namespace {

using s3::S3Status;

// Exercises worker threads of several kinds end to end: objects are put into s3rver, a worker is
// given its tasks and started, and the test pumps its own message loop until the expected number
// of messages has come. Results are then read from three places: the adopted tasks in
// ReceivedMessages, the worker's own task and error state, and the files written. That message
// list is shared by the whole test and grows until it is cleared, so later waits count on from
// earlier ones. A worker without a window is awaited by polling for the end of its thread.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Creates or truncates the file, then sets its length; the added bytes read as zero. The stream
// has to come first because resize_file fails on a path that does not exist.
void MakeFileOfSize(const std::filesystem::path& path, uintmax_t size) {
    std::ofstream(path, std::ios::binary).close();
    std::filesystem::resize_file(path, size);
}

// A GET task for `length` bytes of `key` from `start` into `path` at `offset`.
std::unique_ptr<CTransferTask> RangeTask(const std::string& key, const std::filesystem::path& path,
                                         uint64_t start, uint64_t length, uint64_t offset, HWND window) {
    auto task = MakeDownloadTask(key, window);
    task->localPath = path.string();
    task->rangeStart = start;
    task->rangeLength = length;
    task->fileOffset = offset;
    // Several ranges may share one file, so it must already be there, at its full size, when the
    // tasks run; MakeFileOfSize does that.
    task->openMode = CTransferTask::kOpenExisting;
    return task;
}

class CloudWorkerThreads : public CloudOnS3rver {
  protected:
    void SetUp() override {
        CloudOnS3rver::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the derived part would go on with a half-built fixture.
        if (HasFatalFailure()) return;
        folder_ = std::make_unique<test_support::TempDir>();
    }
    // A running download queue that reports to the test's window.
    std::unique_ptr<CCloudWorker> StartQueue() {
        auto worker = std::make_unique<CCloudWorker>(kDownloadQueue, true);
        worker->SetWindow(window_);
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. A test whose queue did not start goes on and fails at its later waits.
        EXPECT_EQ(worker->Start(), 1) << worker->ErrorText();
        return worker;
    }
    // Lists the adopted tasks in order of arrival, skipping messages that carry none. The pointers
    // are borrowed from ReceivedMessages, so clearing that list leaves them dangling.
    std::vector<CTransferTask*> DoneTasks() {
        std::vector<CTransferTask*> tasks;
        for (Received& r : ReceivedMessages())
            if (r.task) tasks.push_back(r.task.get());
        return tasks;
    }
    std::unique_ptr<test_support::TempDir> folder_;
};

TEST_F(CloudWorkerThreads, SinglePutThenRangesLandAtTheirOffsets) {
    const std::string body = Pattern(1'300'000, 1);
    auto put = std::make_unique<CTransferTask>();
    put->objectKey = "a/0123456789012345678901234567890123456789/photo";
    put->data.assign(body.begin(), body.end());
    put->contentLength = body.size();
    put->metadata = {{"0", "IMG_0001.JPG"}};
    CCloudWorker putter(kSinglePut, true);
    putter.SetWindow(window_);
    putter.SetSinglePutTask(std::move(put));
    ASSERT_EQ(putter.Start(), 1) << putter.ErrorText();
    ASSERT_TRUE(PumpUntil([] { return CountOf(WM_TRANSFER_FINISHED) == 1; }));
    EXPECT_EQ(ReceivedMessages().back().wParam, 1u);
    EXPECT_EQ(putter.TotalBytes(), body.size());
    // Each progress message carries the bytes added since the one before, not a running total, so
    // their sum has to equal the body's 1,300,000 bytes.
    uint64_t progressed = 0;
    for (const Received& r : ReceivedMessages())
        if (r.message == WM_TRANSFER_PROGRESS) progressed += r.wParam;
    EXPECT_EQ(progressed, body.size());
    EXPECT_EQ(putter.Stop(), 1);

    // Drops the PUT's messages, so the counts below, above all the zero progress messages at the
    // end, speak for the download queue alone.
    ReceivedMessages().clear();
    const auto target = std::filesystem::path(folder_->Path()) / "photo.sing";
    MakeFileOfSize(target, body.size());
    auto queue = StartQueue();
    const uint64_t third = body.size() / 3;
    for (uint64_t start : {uint64_t{0}, third, 2 * third}) {
        // The last range takes the remainder: 1,300,000 / 3 gives 433,333, so the ranges start at
        // 0, 433,333 and 866,666 and the last one is 433,334 bytes long. A plain third would miss
        // the final byte.
        const uint64_t length = start == 2 * third ? body.size() - start : third;
        ASSERT_EQ(queue->QueueDownload(RangeTask("a/0123456789012345678901234567890123456789/photo", target,
                                                 start, length, start, window_),
                                       true),
                  1);
    }
    ASSERT_TRUE(PumpUntil([] { return CountOf(WM_TRANSFER_ITEM_DONE) == 3; }));
    // The ranges may finish in any order, so each task is checked against its own length instead
    // of a position in the list.
    for (CTransferTask* task : DoneTasks()) {
        EXPECT_EQ(task->status, S3Status::OK) << s3::S3StatusName(task->status);
        EXPECT_EQ(task->received, task->rangeLength);
    }
    EXPECT_EQ(ReadFile(target), body);
    EXPECT_EQ(CountOf(WM_TRANSFER_PROGRESS), 0u);  // a download queue reports no progress
}

TEST_F(CloudWorkerThreads, ARangeThatArrivesShortIsAFailedDownload) {
    ASSERT_EQ(PutObject("short", Pattern(1000, 2)), S3Status::OK);
    const auto target = std::filesystem::path(folder_->Path()) / "short.sing";
    MakeFileOfSize(target, 2000);  // the size the library believes
    auto queue = StartQueue();
    queue->QueueDownload(RangeTask("short", target, 0, 2000, 0, window_), true);
    ASSERT_TRUE(PumpUntil([] { return CountOf(WM_TRANSFER_ITEM_DONE) == 1; }));
    const CTransferTask* task = DoneTasks().at(0);
    EXPECT_EQ(task->received, 1000u);  // what was written, not what was asked for
    EXPECT_EQ(task->status, S3Status::ErrorIncompleteBody) << s3::S3StatusName(task->status);
    // Asking again would bring the same 1000 bytes, so the status must be one that does not lead
    // to a retry.
    EXPECT_FALSE(s3::S3IsRetryable(task->status));
}

TEST_F(CloudWorkerThreads, MemoryGetNeedsABufferLargerThanTheObject) {
    ASSERT_EQ(PutObject("thumb", Pattern(4096, 3)), S3Status::OK);
    auto queue = StartQueue();
    // With no localPath the bytes go to memory and rangeLength is the buffer's capacity. For the
    // 4096-byte object 4097 is enough, while 4096, an exact fit, is refused.
    for (uint64_t capacity : {uint64_t{4097}, uint64_t{4096}}) {
        auto task = MakeDownloadTask("thumb", window_);
        task->rangeLength = capacity;
        task->wantMetadata = true;
        queue->QueueDownload(std::move(task), true);
    }
    ASSERT_TRUE(PumpUntil([] { return CountOf(WM_TRANSFER_ITEM_DONE) == 2; }));
    const std::vector<CTransferTask*> done = DoneTasks();
    // Arrival order is not assumed; the capacity tells which task is which.
    const CTransferTask* roomy = done[0]->rangeLength == 4097 ? done[0] : done[1];
    const CTransferTask* exact = done[0]->rangeLength == 4097 ? done[1] : done[0];
    EXPECT_EQ(roomy->status, S3Status::OK);
    EXPECT_EQ(roomy->ReceivedData(), Pattern(4096, 3));
    EXPECT_EQ(exact->status, S3Status::AbortedByCallback);
}

TEST_F(CloudWorkerThreads, DeleteJobReportsEachEntry) {
    const std::string key = "a/0123456789012345678901234567890123456789/ffff";
    // The three numbered objects, -0 to -2, match the count of 3 in the first entry below; the
    // thumbnail lies beside them under the same key.
    for (const std::string& object : {key + ".thumb", key + "-0", key + "-1", key + "-2"})
        ASSERT_EQ(PutObject(object, "x"), S3Status::OK);
    std::vector<DeleteEntry> entries = {{0, key, 3}, {0, "gone-already", 1}, {0, "", 1}};
    CCloudWorker deleter(kDeleteJob, true);
    deleter.SetWindow(window_);
    // The worker gets the vector's address and its reports point at the elements, so the vector
    // must stay alive and unchanged in size until the job has finished.
    deleter.SetDeleteEntries(&entries);
    ASSERT_EQ(deleter.Start(), 1);
    ASSERT_TRUE(PumpUntil([] { return CountOf(WM_TRANSFER_FINISHED) == 1; }));
    std::vector<std::pair<WPARAM, LPARAM>> reports;
    for (const Received& r : ReceivedMessages())
        if (r.message != WM_TRANSFER_FINISHED) reports.emplace_back(r.wParam, r.lParam);
    // Three entries give two reports: the third one is passed over without a message. The finished
    // message then carries 2 in wParam and the number of entries, 3, in lParam.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], std::make_pair(WPARAM{1}, reinterpret_cast<LPARAM>(&entries[0])));
    // The service answers a DELETE of a missing object as done, so an entry already gone counts as deleted.
    EXPECT_EQ(reports[1], std::make_pair(WPARAM{1}, reinterpret_cast<LPARAM>(&entries[1])));
    EXPECT_EQ(ReceivedMessages().back().wParam, 2u);
    EXPECT_EQ(ReceivedMessages().back().lParam, 3);
    EXPECT_EQ(deleter.ErrorStatus(), S3Status::OK);
    EXPECT_EQ(deleter.ErrorText(), "");
}

TEST_F(CloudWorkerThreads, HeadJobKeepsTheMetadata) {
    auto put = std::make_unique<CTransferTask>();
    put->objectKey = "withmeta";
    put->data = {'a', 'b'};
    put->contentLength = 2;
    put->metadata = {{"0", "IMG_0001.JPG"}, {"9cam", "Lumen%C3%A9"}};
    CCloudWorker putter(kSinglePut, true);
    putter.SetSinglePutTask(std::move(put));
    ASSERT_EQ(putter.Start(), 1);
    // This worker has no window, so there is no finished message to wait for; the end of its
    // thread is the sign that the task may be read.
    ASSERT_TRUE(PumpUntil([&] { return !putter.HasThread(); }));
    ASSERT_EQ(putter.SinglePutTask()->status, S3Status::OK);

    auto head = std::make_unique<CTransferTask>();
    head->objectKey = "withmeta";
    CCloudWorker header(kHeadJob, true);
    header.SetWindow(window_);
    header.SetHeadTask(std::move(head));
    ASSERT_EQ(header.Start(), 1);
    ASSERT_TRUE(PumpUntil([] { return CountOf(WM_TRANSFER_FINISHED) == 1; }));
    EXPECT_EQ(ReceivedMessages().back().wParam, 1u);
    const CTransferTask* result = header.HeadTask();
    const int cam = FindMetaIndex(result, "9cam");
    // Must be fatal: -1 cast to size_t would index far outside the metadata.
    ASSERT_GE(cam, 0);
    // The value comes back with its percent-encoding as it was sent; nothing on the way decodes
    // it.
    EXPECT_EQ(result->metadata[static_cast<size_t>(cam)].value, "Lumen%C3%A9");
    // Names are matched with their case, and both an unknown name and a null task give -1.
    EXPECT_EQ(FindMetaIndex(result, "9CAM"), -1);
    EXPECT_EQ(FindMetaIndex(nullptr, "0"), -1);

    auto missing = std::make_unique<CTransferTask>();
    missing->objectKey = "no-such-object";
    CCloudWorker again(kHeadJob, true);
    again.SetWindow(window_);
    again.SetHeadTask(std::move(missing));
    ASSERT_EQ(again.Start(), 1);
    // Waits for 2 because the first HEAD's finished message is still in the list.
    ASSERT_TRUE(PumpUntil([] { return CountOf(WM_TRANSFER_FINISHED) == 2; }));
    EXPECT_EQ(ReceivedMessages().back().wParam, 0u);
    // The status keeps the exact cause, while the text shown for it is a general one. A failed
    // HEAD still leaves its task readable, without metadata.
    EXPECT_EQ(again.ErrorStatus(), S3Status::ErrorNoSuchKey);
    EXPECT_EQ(again.ErrorText(), "Cloud server encountered an internal error.");
    EXPECT_EQ(FindMetaIndex(again.HeadTask(), "0"), -1);
}

// Every kind of task ends freed exactly once whoever holds it last (AddressSanitizer reports a leak or a
// second free): finished tasks of a destroyed window, tasks still queued when the worker ends, a worker's
// own PUT and HEAD tasks, and tasks posted and never dispatched.
TEST_F(CloudWorkerThreads, EveryTaskIsFreedOnceWhoeverHoldsItLast) {
    ASSERT_EQ(PutObject("obj", Pattern(5000, 4)), S3Status::OK);
    HWND doomed = MakeReceiver();
    auto queue = StartQueue();
    EXPECT_EQ(queue->Start(), 0);  // twice without a stop
    EXPECT_EQ(queue->ErrorText(), "Vistrelle encountered an internal error.");
    // Holds the queue back until the six tasks are in and the window of five of them is gone.
    // Otherwise some could finish while that window still exists, and the case of a lost receiver
    // would not be met.
    ASSERT_TRUE(queue->Pause(true));
    for (int i = 0; i < 5; ++i) {
        auto task = MakeDownloadTask("obj", doomed);
        task->rangeLength = 10000;
        queue->QueueDownload(std::move(task), i % 2 == 0);
    }
    auto unread = MakeDownloadTask("obj", window_);
    unread->rangeLength = 10000;
    queue->QueueDownload(std::move(unread), false);
    DestroyWindow(doomed);
    queue->Pause(false);
    ASSERT_TRUE(PumpUntil([&] { return queue->QueuedDownloads() == 0; }));
    EXPECT_EQ(queue->Stop(), 1);
    // Queued after the stop: freed with the worker.
    EXPECT_EQ(queue->QueueDownload(MakeDownloadTask("obj", window_), true), 1);
    // The queue is destroyed with one task still in it, as the stopped worker accepted the task
    // but has no thread to run it.
    queue.reset();

    CCloudWorker putter(kSinglePut, false);
    auto put = std::make_unique<CTransferTask>();
    put->objectKey = "freed";
    put->localPath = "/nonexistent/file";
    put->contentLength = 10;
    putter.SetSinglePutTask(std::move(put));
    ASSERT_EQ(putter.Start(), 1);
    ASSERT_TRUE(PumpUntil([&] { return !putter.HasThread(); }));
    // The failed PUT's task stays with the worker, which is why its status can be read after the
    // thread has ended.
    EXPECT_EQ(putter.SinglePutTask()->status, S3Status::InternalError);  // the file cannot be opened
    // The window's unread item-done message still holds its task: the queue frees it when the window goes.
}

TEST_F(CloudWorkerThreads, APhotoInPiecesComesBackWhole) {
    const std::string key = "a/0123456789012345678901234567890123456789/" + std::string(40, 'c');
    const std::string photo = Pattern(5 * 1048576 + 7, 5);
    // A piece is 2,097,152 bytes. The photo has 5,242,887, so the third piece is the short one
    // with 5,242,887 - 4,194,304 = 1,048,583 bytes.
    const uint64_t piece = 2u << 20;
    ASSERT_EQ(PutObject(layout::PieceObjectName(key, 0), photo.substr(0, piece)), S3Status::OK);
    ASSERT_EQ(PutObject(layout::PieceObjectName(key, 1), photo.substr(piece, piece)), S3Status::OK);
    ASSERT_EQ(PutObject(layout::PieceObjectName(key, 2), photo.substr(2 * piece)), S3Status::OK);
    auto queue = StartQueue();
    // The path goes in as the target folder and comes back as the file, named after the last part
    // of the key.
    std::string path = folder_->Path();
    const CloudMedium medium{key, 3, static_cast<int64_t>(photo.size())};
    ASSERT_EQ(queue->QueueMediaDownload(path, medium, false, window_, false, nullptr), photo.size());
    EXPECT_EQ(path, folder_->Path() + "/" + std::string(40, 'c'));
    // Pieces and ranges need not be equal in number, so the count to wait for is taken from the
    // plan and not from the medium's 3 pieces.
    const size_t ranges = PlanPhotoRanges(medium).size();
    ASSERT_TRUE(PumpUntil([&] { return CountOf(WM_TRANSFER_ITEM_DONE) == ranges; }));
    DownloadTally tally(photo.size());
    for (CTransferTask* task : DoneTasks())
        tally.Add(task->status, task->received);
    EXPECT_TRUE(tally.Complete());
    EXPECT_EQ(ReadFile(path), photo);
}

// The key comes from the cloud library database: one not of a stored medium's form names no file, so a
// damaged or foreign database cannot make the queue write outside the target folder.
TEST_F(CloudWorkerThreads, AKeyOfAnotherFormNamesNoDownloadTarget) {
    // Two folders deep, so that "../../escaped" joined to it would be "escaped" directly in the
    // temporary folder, the very place looked at after the loop.
    const std::string target = folder_->Path() + "/a/b";
    std::filesystem::create_directories(target);
    auto queue = StartQueue();
    const std::string digest(40, 'e');
    for (const std::string& key : {"a/" + digest + "/../../escaped", std::string("../../escaped"),
                                   folder_->Path() + "/escaped", digest + "/../../../escaped"}) {
        // Starts afresh in each round, because the call may change the path it is given.
        std::string path = target;
        EXPECT_EQ(queue->QueueMediaDownload(path, {key, 1, 10}, false, window_, false, nullptr), 0u) << key;
    }
    EXPECT_FALSE(std::filesystem::exists(folder_->Path() + "/escaped"));
    EXPECT_EQ(queue->QueuedDownloads(), 0u);
}

TEST_F(CloudWorkerThreads, AVideoIsFetchedByItsMap) {
    const std::string key = std::string(40, 'd');
    const std::string video = Pattern(700000, 6);
    layout::MapText map;
    map.headerCount = 1;
    // The lengths add up to the video's 700,000 bytes, and the two pieces stored below are cut at
    // the same 300,000.
    map.pieceLengths = {300000, 400000};
    map.reads = {{0, 32768}};
    const auto packed = layout::PackMapText(layout::FormatMapText(map));
    ASSERT_TRUE(packed);
    ASSERT_EQ(PutObject(layout::MapObjectName(key), std::string(packed->begin(), packed->end())),
              S3Status::OK);
    ASSERT_EQ(PutObject(layout::PieceObjectName(key, 0), video.substr(0, 300000)), S3Status::OK);
    ASSERT_EQ(PutObject(layout::PieceObjectName(key, 1), video.substr(300000)), S3Status::OK);
    auto queue = StartQueue();
    const std::string partial = folder_->Path() + "/" + key + ".sing";
    // The answer says the medium is not complete and names a partial file; the download then goes
    // there, which is why the path may start out empty.
    MediaCacheLookup cache = [&](const CloudMedium&) { return MediaCacheAnswer{false, partial}; };
    std::string path;
    const CloudMedium medium{key, 2, static_cast<int64_t>(video.size())};
    ASSERT_EQ(queue->QueueMediaDownload(path, medium, true, window_, true, cache), video.size());
    EXPECT_EQ(path, partial);
    // The ".map" task (its metadata are the medium's) and one task per piece.
    ASSERT_TRUE(PumpUntil([] { return CountOf(WM_TRANSFER_ITEM_DONE) == 3; }));
    EXPECT_EQ(DoneTasks().at(0)->objectKey, key + ".map");
    EXPECT_EQ(ReadFile(path), video);

    // A medium the cache holds complete is answered at once.
    MediaCacheLookup cached = [&](const CloudMedium&) { return MediaCacheAnswer{true, "/cache/" + key}; };
    // Emptied so that the path found afterwards can come from the cache's answer alone.
    path.clear();
    ASSERT_EQ(queue->QueueMediaDownload(path, medium, true, window_, true, cached), video.size());
    // The fourth message is the one for the cached medium, on top of the three counted before; its
    // wParam of 1 reports success.
    ASSERT_TRUE(PumpUntil([] { return CountOf(WM_TRANSFER_ITEM_DONE) == 4; }));
    EXPECT_EQ(ReceivedMessages().back().wParam, 1u);
    EXPECT_EQ(path, "/cache/" + key);
    // A map whose pieces do not add up to the medium queues nothing.
    path = folder_->Path();
    // The stored map still adds up to 300,000 + 400,000 = 700,000, one byte less than the size
    // claimed here.
    EXPECT_EQ(queue->QueueMediaDownload(path, {key, 2, 700001}, true, window_, false, nullptr), 0u);
}

TEST_F(CloudWorkerThreads, StartNeedsTheStorageLayerAndAnInput) {
    // The fixture has already set up the storage client, so what these two workers lack is their
    // input: a task for the PUT, and anything at all to send for the upload. Start refuses with 0
    // instead of running an empty job.
    CCloudWorker nothingToPut(kSinglePut, true);
    EXPECT_EQ(nothingToPut.Start(), 0);
    EXPECT_EQ(nothingToPut.ErrorText(), "Vistrelle encountered an internal error.");
    CCloudWorker upload(kUploadJob, true);
    EXPECT_EQ(upload.Start(), 0);
}

}  // namespace
}  // namespace cloud::testing
