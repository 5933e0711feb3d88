// A user's day, step by step, on a library of 10,000 photos with 200 tags and 50 places, each step timed
// through the functions the program runs for it (no display needed) and labelled with its aim:
//  1. start: the library opened and the first view's lists built (tags, places, dates, all media);
//  2. import: ten 2-megapixel JPEGs imported with their thumbnails on one thread, beside libvips in the same
//     process making a thumbnail of each of the same files on one thread (the import's floor);
//  3. tag: two media attached to a tag, the model's marks kept current;
//  4. search: the suggestions for a typed name, and the search's result groups for Enter;
//  5. geotag: two media attached to a place;
//  6. edit: a brightness step on the editor's screen-size preview of a 12-megapixel photo;
//  7. play: a 10-second 1280x720 clip opened in the player to its first shown picture, and a seek of the
//     paused player to the picture it shows there, beside a new ffmpeg process decoding the same picture;
//  8. cloud, against s3rver and the fake TLS account server on loopback: the login (the account task and
//     the cloud library's download, unpacked and opened), ten photos uploaded through the upload command
//     and its window, and the switch to the cloud library (its lists and the first screen's thumbnails
//     downloaded through the web thumbnail cache);
//  9. cloud delete: one medium through the delete window, its row, and the library's upload after it;
// 10. quit: the lists freed and the library closed.
// The steps' figures are median and p90 (counters median_ms, p90_ms); the label names the aim, or "no aim"
// where the step has none.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "bench/JourneyCloud.h"
#include "bench/LatencySamples.h"
#include "bench/LibraryGenerator.h"
#include "bench/TempFolder.h"
#include "bench/VipsThumbnails.h"
#include "browse/lists/DateSearch.h"
#include "browse/lists/TagNameLookup.h"
#include "browse/model/CloudDeletion.h"
#include "browse/model/LibraryOps.h"
#include "browse/model/NameMeasurer.h"
#include "browse/model/TagModel.h"
#include "browse/model/WebLibraryUploadRecorder.h"
#include "browse/model/WebThumbCache.h"
#include "cloud/account/AccountTask.h"
#include "cloud/account/CloudLibrarySession.h"
#include "cloud/worker/CloudWorker.h"
#include "cloud/worker/TransferMessages.h"
#include "cloud/worker/UploadWorker.h"
#include "cloud_ui/CloudTransfers.h"
#include "cloud_ui/UploadCommand.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "import/editor/EditOperation.h"
#include "media/files/Factory.h"
#include "media/image/BlockBlit.h"
#include "media/items/MediaObject.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/ui/Messaging.h"
#include "playback/VideoItem.h"
#include "playback/VideoPlayer.h"
#include "shell/app/LibraryMode.h"

namespace {

namespace fs = std::filesystem;
using Clock = bench::LatencySamples::Clock;

constexpr int kMedia = 10'000, kTags = 200, kPlaces = 50, kImported = 10;

class CharMeasurer : public INameMeasurer {
  public:
    int MeasureName(const char* name) override { return 7 * static_cast<int>(std::strlen(name)); }
};

// The library: the generator's photos, then the tags and places with their media.
const std::string& Library() {
    static bench::TempFolder folder("bench-journey");
    static const bool made = [] {
        MediaDb db;
        if (!db.Open(folder.Path().c_str())) return false;
        bench_library::InsertLibrary(db, kMedia, 16 * 1024, 2 * 1024);
        db.GetTable("Tbl_Event", FALSE);
        db.GetTable("Tbl_Place", FALSE);
        CppSQLite3DB* sql = db.GetConnection(FALSE);
        std::mt19937 random(5);
        CppSQLite3Format text;
        db.BeginTransaction(nullptr, FALSE);
        for (int t = 1; t <= kTags; ++t)
            sql->Execute(text.Format("insert into Tbl_Event(name,position) values('tag %d',%d);", t, t));
        for (int p = 1; p <= kPlaces; ++p)
            sql->Execute(
                text.Format("insert into Tbl_Place(name,position,longitude,latitude,zoomlevel) "
                            "values('place %d',%d,%f,%f,13);",
                            p, p, 2.0 + p * 0.1, 48.0 + p * 0.05));
        for (int m = 1; m <= kMedia; ++m)
            sql->Execute(text.Format("insert into Tbl_EventMedia values(%d,%d);",
                                     static_cast<int>(random() % kTags) + 1, m));
        db.EndTransaction(nullptr, FALSE, FALSE);
        db.Close();
        return true;
    }();
    if (!made) std::abort();
    return folder.Path();
}

// The model as the program's first view builds it.
void BuildLists(CTagModel& model) {
    model.SetCurrentView(kDateCategory);
    model.SetCurrentView(kTagCategory);
    if (!model.GetCategoryList(kTagCategory, true) || !model.GetCategoryList(kPlaceCategory, true) ||
        !model.GetMediaList(kTagCategory))
        std::abort();
}

struct OpenLibrary {
    OpenLibrary() {
        if (!db.Open(Library().c_str())) std::abort();
        model.SetNameMeasurer(&measurer);
        BuildLists(model);
    }
    MediaDb db;
    CharMeasurer measurer;
    CTagModel model{db};
};

void BM_1_StartLists(benchmark::State& state) {
    Library();
    bench::LatencySamples samples;
    CharMeasurer measurer;
    for (auto _ : state) {
        const auto start = Clock::now();
        MediaDb db;
        if (!db.Open(Library().c_str())) std::abort();
        CTagModel model(db);
        model.SetNameMeasurer(&measurer);
        BuildLists(model);
        samples.Add(Clock::now() - start);
        state.PauseTiming();
        model.FreeLists();
        db.Close();
        state.ResumeTiming();
    }
    samples.Report(state, "ms");
    state.SetLabel("aim: lists under 150 ms (tag model); whole start under 1.0 s (bench_cold_start)");
}
BENCHMARK(BM_1_StartLists)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The photos to import, made once by ImageMagick and exiftool.
const std::vector<std::string>& Photos() {
    static bench::TempFolder folder("bench-journey-photos");
    static const std::vector<std::string> photos = [] {
        std::vector<std::string> made;
        for (int i = 0; i < kImported; ++i) {
            const std::string path = folder.Path() + "/photo" + std::to_string(i) + ".jpg";
            const std::string make = "convert -size 1600x1200 plasma:fractal -seed " + std::to_string(i) +
                                     " -quality 90 " + path +
                                     " && exiftool -q -overwrite_original -DateTimeOriginal='2023:05:14 "
                                     "10:00:00' " +
                                     path;
            if (std::system(make.c_str()) != 0) std::abort();
            made.push_back(path);
        }
        return made;
    }();
    return photos;
}

void BM_2_Import(benchmark::State& state) {
    OpenLibrary open;
    bench::TempFolder copies("bench-journey-import");
    bench::LatencySamples samples;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // New files each round: an imported path is not imported twice.
        std::vector<std::string> files;
        for (const std::string& photo : Photos()) {
            files.push_back(copies.Path() + "/r" + std::to_string(round) + "_" +
                            fs::path(photo).filename().string());
            fs::copy_file(photo, files.back());
        }
        ++round;
        state.ResumeTiming();
        const auto start = Clock::now();
        open.db.BeginTransaction(nullptr, FALSE);
        for (const std::string& file : files)
            if (!open.db.ImportMediaFile(file.c_str(), MediaObjectMaker::WithoutVideo())) std::abort();
        open.db.EndTransaction(nullptr, FALSE, FALSE);
        samples.Add(Clock::now() - start);
    }
    samples.Report(state, "ms");
    state.SetLabel("aim: within 1.2x of libvips (next line)");
}
BENCHMARK(BM_2_Import)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Floor: libvips making a 320x320 thumbnail of each of the same files, on one thread as the import above.
void BM_2_ImportFloorVips(benchmark::State& state) {
    if (!bench::StartVips("bench_journey")) return state.SkipWithError("libvips did not start");
    bench::TempFolder out("bench-journey-vips");
    bench::TimeEach(state, [&] {
        if (!bench::MakeVipsThumbnails(Photos(), out.Path(), 1).empty()) std::abort();
    });
}
BENCHMARK(BM_2_ImportFloorVips)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Two media attached to a tag or place as the grid's command does: the rows, then the model's marks.
void AttachTwo(benchmark::State& state, int kind, int count) {
    OpenLibrary open;
    auto* media = dynamic_cast<CMediaTable*>(open.db.GetTable("Tbl_Media", FALSE));
    std::mt19937 random(3);
    bench::LatencySamples samples;
    for (auto _ : state) {
        CMedia first(static_cast<std::int64_t>(random() % kMedia) + 1, 0, 0);
        CMedia second(static_cast<std::int64_t>(random() % kMedia) + 1, 0, 0);
        const CMediaTable::MediaList two = {&first, &second};
        const int tag = static_cast<int>(random() % count) + 1;
        const auto start = Clock::now();
        if (!media->AddListToTag(tag, kind, &two, FALSE)) std::abort();
        open.model.SetMediaMark(first.mediaId, false);
        open.model.SetMediaMark(second.mediaId, false);
        samples.Add(Clock::now() - start);
    }
    samples.Report(state, "ms");
    state.SetLabel("aim: under 2 ms an operation (library operations)");
}

void BM_3_AttachTag(benchmark::State& state) {
    AttachTwo(state, CMediaTable::kEventTag, kTags);
}
BENCHMARK(BM_3_AttachTag)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

void BM_4_SearchSuggestions(benchmark::State& state) {
    OpenLibrary open;
    int i = 0;
    bench::TimeEach(state, [&] {
        if (SearchTagNames(open.model, "tag " + std::to_string(i++ % 9 + 1)).empty()) std::abort();
    });
    state.SetLabel("aim: keystroke to suggestions under 30 ms (search bar)");
}
BENCHMARK(BM_4_SearchSuggestions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

void BM_4_SearchResults(benchmark::State& state) {
    OpenLibrary open;
    int i = 0;
    bench::TimeEach(state, [&] {
        const std::string text = "tag " + std::to_string(i++ % 9 + 1);
        CTagTable::NodeList groups;
        if (!datesearch::Run(*open.db.GetConnection(FALSE), datesearch::BuildSql(false, 0, text.c_str()),
                             groups))
            std::abort();
        benchmark::DoNotOptimize(datesearch::ResultCaption(text, groups));
    });
    state.SetLabel("aim: Enter to results under 100 ms (search bar)");
}
BENCHMARK(BM_4_SearchResults)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

void BM_5_Geotag(benchmark::State& state) {
    AttachTwo(state, CMediaTable::kPlaceTag, kPlaces);
}
BENCHMARK(BM_5_Geotag)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

// The editor's preview: a brightness curve step over the screen-size copy of a 12-megapixel photo.
void BM_6_EditPreview(benchmark::State& state) {
    bench::TempFolder folder("bench-journey-edit");
    const std::string photo = folder.Path() + "/photo.jpg";
    if (std::system(("convert -size 4000x3000 plasma:fractal -seed 9 -quality 92 " + photo).c_str()) != 0)
        std::abort();
    const std::unique_ptr<CDIB> decoded =
        LoadStillImageFitted(photo.c_str(), nullptr, -1, -1, kMediaTypeJpeg);
    if (!decoded) std::abort();
    const auto screen = ResizeBlockToFit(decoded.get(), 1500, 1000);
    CDIB preview(screen->bitsPerPixel, screen->width, screen->height, false);
    EditCurves curves;
    curves.brightness.fill(2.0);
    const EditParams params = curves;
    bench::TimeEach(state, [&] {
        if (!RunEditFilter(kEditOpBrightness, params, &preview, screen.get(), nullptr)) std::abort();
        benchmark::DoNotOptimize(preview.pixels);
    });
    state.SetLabel("aim: slider change to preview under 30 ms (editor)");
}
BENCHMARK(BM_6_EditPreview)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

// ---- 7. play and seek ----

constexpr int kClipMs = 10'000;

// A 10-second 1280x720 H.264 clip with AAC sound and a key picture every second, made once by ffmpeg.
const std::string& Clip() {
    static bench::TempFolder folder("bench-journey-clip");
    static const std::string clip = [] {
        const std::string path = folder.Path() + "/clip.mp4";
        const std::string make =
            "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1280x720:rate=25:duration=10 -f lavfi -i "
            "sine=frequency=440:sample_rate=44100:duration=10 -ac 2 -c:v libx264 -preset veryfast -g 25 "
            "-pix_fmt yuv420p -c:a aac '" +
            path + "'";
        if (std::system(make.c_str()) != 0) std::abort();
        return path;
    }();
    return clip;
}

// Waits (at most 10 s) until the player has shown a picture.
void WaitForFirstPicture(const CVideoPlayer& player) {
    for (const auto deadline = Clock::now() + std::chrono::seconds(10); player.Stats().framesShown == 0;) {
        if (Clock::now() > deadline) std::abort();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

void BM_7_PlayFirstPicture(benchmark::State& state) {
    const std::string& clip = Clip();
    bench::LatencySamples samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        {
            CVideoItem item(clip.c_str());
            CVideoPlayer player(nullptr, nullptr, &item);
            player.UseSilentSound(true);
            if (!player.Open(0) || !player.Start(true)) std::abort();
            WaitForFirstPicture(player);
            samples.Add(Clock::now() - start);
            player.Close(false);
        }
    }
    samples.Report(state, "ms");
    state.SetLabel(
        "no aim (playback's aims are late pictures, drift and CPU: bench_playback); floor next line");
}
BENCHMARK(BM_7_PlayFirstPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// Floor: a new ffmpeg process decoding the clip's first picture (its start included).
void BM_7_PlayFloorFfmpeg(benchmark::State& state) {
    const std::string command =
        "ffmpeg -v error -nostdin -threads 1 -i '" + Clip() + "' -an -frames:v 1 -f null -";
    bench::TimeEach(state, [&] {
        if (std::system(command.c_str()) != 0) std::abort();
    });
}
BENCHMARK(BM_7_PlayFloorFfmpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// Seeks of the paused player: the call returns with the picture at the new place shown.
void BM_7_SeekPicture(benchmark::State& state) {
    CVideoItem item(Clip().c_str());
    CVideoPlayer player(nullptr, nullptr, &item);
    player.UseSilentSound(true);
    if (!player.Open(0) || !player.Start(false)) std::abort();
    std::mt19937 random(11);
    bench::LatencySamples samples;
    for (auto _ : state) {
        const int target = 500 + static_cast<int>(random() % (kClipMs - 1000));
        const auto start = Clock::now();
        if (!player.Seek(target, true)) std::abort();
        samples.Add(Clock::now() - start);
    }
    player.Close(false);
    samples.Report(state, "ms");
    state.SetLabel("no aim for seeks; floor next line");
}
BENCHMARK(BM_7_SeekPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// Floor: a new ffmpeg process seeking to the same kind of place and decoding one picture.
void BM_7_SeekFloorFfmpeg(benchmark::State& state) {
    std::mt19937 random(11);
    bench::TimeEach(state, [&] {
        const int target = 500 + static_cast<int>(random() % (kClipMs - 1000));
        const std::string command =
            "ffmpeg -v error -nostdin -threads 1 -ss " + std::to_string(target / 1000) + "." +
            std::to_string(target % 1000 / 100) + " -i '" + Clip() + "' -an -frames:v 1 -f null -";
        if (std::system(command.c_str()) != 0) std::abort();
    });
}
BENCHMARK(BM_7_SeekFloorFfmpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// ---- 8 and 9. the cloud ----

constexpr int kUploaded = 10;
constexpr const char* kNoCloudAim = "no aim";

// What reached the receiving window: the account task's end and the finished downloads.
struct Arrivals {
    int taskDone = -1;  // wParam of WM_ACCOUNT_TASK_DONE
    std::vector<std::unique_ptr<cloud::CTransferTask>> downloads;
};
Arrivals& Arrived() {
    static Arrivals arrivals;
    return arrivals;
}

LRESULT ReceiverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == cloud::WM_ACCOUNT_TASK_DONE) {
        Arrived().taskDone = static_cast<int>(wParam);
        return 0;
    }
    if (message == cloud::WM_TRANSFER_ITEM_DONE) {
        Arrived().downloads.push_back(platform::ui::AdoptPayload<cloud::CTransferTask>(lParam));
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The day's cloud: the services, the shared library (the 10,000 photos) with its cloud library, a window
// that receives what the tasks send, and the upload windows' job recording into that library.
struct CloudDay {
    CloudDay() {
        if (!services.Ready() || !db.Open(Library().c_str())) std::abort();
        WNDCLASSA wc{};
        wc.lpfnWndProc = ReceiverProc;
        wc.lpszClassName = "JourneyBenchReceiver";
        RegisterClassA(&wc);
        receiver = CreateWindowExA(0, "JourneyBenchReceiver", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   nullptr, nullptr);
    }
    ~CloudDay() {
        SetCloudLibraryShown(false);
        DestroyWindow(receiver);
        cloud::Logout(&db, {});
        db.Close();
        MediaDb::Release();
    }
    CloudDay(const CloudDay&) = delete;
    CloudDay& operator=(const CloudDay&) = delete;

    bench::TempFolder folder{"bench-journey-cloud"};
    bench_cloud::CloudServices services{folder.Path()};
    MediaDb& db = *MediaDb::Acquire();
    // The upload windows' workers record into the day's library.
    cloud::ui::CloudTransfers transfers{
        services.transferHost, services.transferAccount, [this](int kind) {
            auto worker = std::make_unique<cloud::CUploadWorker>(kind, true);
            WebLibraryBatch batch;
            batch.cloudShown = IsCloudLibraryShown();
            worker->SetLibrary(MakeCloudUploadLibrary(&db, nullptr, services.owner.GetSafeHwnd(), batch));
            return worker;
        }};
    HWND receiver = nullptr;
    CharMeasurer measurer;
    int round = 0;
};

std::unique_ptr<CloudDay>& CloudDayHolder() {
    static std::unique_ptr<CloudDay> day;
    return day;
}

// The login window's work: the account task, then the cloud library's download, unpacked and opened.
bool LogIn(CloudDay& day) {
    Arrived() = {};
    cloud::CS3Storage* storage = cloud::CS3Storage::Current();
    if (!storage || !storage->InitLibrary()) return false;
    cloud::CAccountTask task(cloud::CAccountTask::kLogin);
    task.email = "me@example.com";
    task.password = "secret";
    task.resultWindow = day.receiver;
    if (task.Start() != 1 || !bench_cloud::PumpUntil([] { return Arrived().taskDone >= 0; }) ||
        Arrived().taskDone != 1)
        return false;
    cloud::CCloudWorker worker(cloud::kDownloadQueue, false);
    if (!worker.Start()) return false;
    auto get = std::make_unique<cloud::CTransferTask>();
    get->objectKey = cloud::CloudLibraryKey();
    get->localPath = cloud::PackedLibraryPath(day.db);
    get->window = day.receiver;
    get->status = cloud::s3::S3Status::InternalError;
    worker.QueueDownload(std::move(get), true);
    if (!bench_cloud::PumpUntil([] { return !Arrived().downloads.empty(); })) return false;
    const cloud::CTransferTask& done = *Arrived().downloads.front();
    const bool opened = cloud::OpenDownloadedLibrary(day.db, done).empty();
    worker.Stop();
    return opened;
}

std::int64_t CloudMediaCount(CloudDay& day) {
    CppSQLite3DB* web = day.db.GetConnection(TRUE);
    if (!web) return -1;
    CppSQLite3Query count = web->Query("select count(*) from Tbl_Media;");
    return count.AtEnd() ? -1 : count.ColumnInt64(0);
}

// The photos of the import step copied with a trailer of their own (other bytes: other media keys) and
// imported into the local library; their ids.
std::vector<std::int64_t> ImportFreshPhotos(CloudDay& day) {
    std::vector<std::int64_t> ids;
    day.db.BeginTransaction(nullptr, FALSE);
    for (const std::string& photo : Photos()) {
        const std::string copy = day.folder.Path() + "/round" + std::to_string(day.round) + "_" +
                                 fs::path(photo).filename().string();
        fs::copy_file(photo, copy);
        std::ofstream(copy, std::ios::app) << "round " << day.round;
        const std::unique_ptr<CMediaObject> imported =
            day.db.ImportMediaFile(copy.c_str(), MediaObjectMaker::WithoutVideo());
        if (!imported) std::abort();
        ids.push_back(imported->mediaId);
    }
    day.db.EndTransaction(nullptr, FALSE, FALSE);
    ++day.round;
    return ids;
}

// The upload command over the frame for the media, its window run to its end: the cloud library has them.
void Upload(CloudDay& day, const std::vector<std::int64_t>& ids) {
    const std::int64_t before = CloudMediaCount(day);
    cloud::ui::UploadCommandParts parts;
    parts.database = &day.db;
    if (cloud::ui::RunUploadCommand(day.services.owner, day.transfers, ids, MediaObjectMaker::WithoutVideo(),
                                    parts) != cloud::ui::UploadCommandEnd::Uploaded ||
        CloudMediaCount(day) != before + static_cast<std::int64_t>(ids.size())) {
        for (const std::string& box : day.services.boxes)
            std::fprintf(stderr, "message box: %s\n", box.c_str());
        std::abort();
    }
}

// Logged in, with a first upload in the cloud library.
CloudDay& Day() {
    std::unique_ptr<CloudDay>& day = CloudDayHolder();
    if (!day) {
        day = std::make_unique<CloudDay>();
        if (!LogIn(*day)) std::abort();
        Upload(*day, ImportFreshPhotos(*day));
    }
    return *day;
}

void BM_8_LogIn(benchmark::State& state) {
    CloudDay& day = Day();
    bench::LatencySamples samples;
    for (auto _ : state) {
        state.PauseTiming();
        cloud::Logout(&day.db, {});
        state.ResumeTiming();
        const auto start = Clock::now();
        if (!LogIn(day)) std::abort();
        samples.Add(Clock::now() - start);
    }
    samples.Report(state, "ms");
    state.SetLabel(kNoCloudAim);
}
BENCHMARK(BM_8_LogIn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_8_Upload10(benchmark::State& state) {
    CloudDay& day = Day();
    bench::LatencySamples samples;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<std::int64_t> ids = ImportFreshPhotos(day);
        state.ResumeTiming();
        const auto start = Clock::now();
        Upload(day, ids);
        samples.Add(Clock::now() - start);
    }
    samples.Report(state, "ms");
    state.SetLabel(std::string(kNoCloudAim) + "; " + std::to_string(kUploaded) + " photos of 1600x1200");
}
BENCHMARK(BM_8_Upload10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The fetched cloud thumbnails forgotten (the table is made by the first fetch).
void EmptyWebThumbTable(MediaDb& db) {
    CppSQLite3DB* thumbs = db.OpenWebThumbDatabase();
    if (thumbs && !thumbs->Query("select 1 from sqlite_master where name='Tbl_WebThumb';").AtEnd())
        thumbs->Execute("delete from Tbl_WebThumb;");
}

// The switch as the frame makes it, with an empty web thumbnail table each time: every thumbnail of the
// first screen (at most 40 cells) comes down from storage.
void BM_8_SwitchToCloud(benchmark::State& state) {
    CloudDay& day = Day();
    CTagModel model(day.db);
    model.SetNameMeasurer(&day.measurer);
    model.SetMediaCacheFolder(day.folder.Path() + "/cache");
    cloud::CCloudWorker worker(cloud::kDownloadQueue, true);
    if (!worker.Start()) std::abort();
    bench::LatencySamples samples;
    for (auto _ : state) {
        state.PauseTiming();
        model.FreeLists();
        SetCloudLibraryShown(false);
        EmptyWebThumbTable(day.db);
        Arrived() = {};
        state.ResumeTiming();
        const auto start = Clock::now();
        if (!model.OpenWebThumbCache()) std::abort();
        SetCloudLibraryShown(true);
        BuildLists(model);
        std::vector<WebThumbRequest> requests;
        for (const auto& group : *model.GetMediaList(kTagCategory)) {
            if (!group->children) continue;
            for (const CLibraryEntry* entry : *group->children)
                if (requests.size() < 40)
                    requests.push_back(
                        {132, 132, dynamic_cast<const CMedia*>(entry), &worker, true, day.receiver, false});
        }
        CWebThumbCache& cache = *model.WebThumbs();
        for (const WebThumbRequest& request : requests)
            if (cache.GetThumbnail(request)) std::abort();  // the table was emptied
        if (!bench_cloud::PumpUntil([&] { return Arrived().downloads.size() == requests.size(); }))
            std::abort();
        for (const auto& task : Arrived().downloads) {
            if (cache.Arrive(*task) != WebThumbArrival::kStored) std::abort();
            cache.RemovePending(CWebThumbCache::ThumbTaskMedia(*task)->EntryId());
        }
        for (const WebThumbRequest& request : requests)
            if (!cache.GetThumbnail(request)) std::abort();
        samples.Add(Clock::now() - start);
    }
    worker.Stop();
    model.FreeLists();
    SetCloudLibraryShown(false);
    samples.Report(state, "ms");
    state.SetLabel(std::string(kNoCloudAim) + "; lists and the first screen's thumbnails");
}
BENCHMARK(BM_8_SwitchToCloud)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The grid's delete of one cloud medium: the delete window, the row, then the library update window.
void BM_9_CloudDelete(benchmark::State& state) {
    CloudDay& day = Day();
    SetCloudLibraryShown(true);
    CTagModel model(day.db);
    model.SetNameMeasurer(&day.measurer);
    BuildLists(model);
    bench::LatencySamples samples;
    for (auto _ : state) {
        state.PauseTiming();
        CppSQLite3Query newest = day.db.GetConnection(TRUE)->Query("select max(media_id) from Tbl_Media;");
        const std::int64_t id = newest.AtEnd() ? 0 : newest.ColumnInt64(0);
        const std::int64_t before = CloudMediaCount(day);
        state.ResumeTiming();
        const auto start = Clock::now();
        const auto deleted = DeleteCloudObjects(
            day.db, {id}, &day.services.owner, [](const std::string&, const std::string&) { return true; },
            day.transfers);
        if (!deleted || *deleted != std::vector<std::int64_t>{id}) std::abort();
        CLibraryOps(day.db, model).DeleteMedia(id);
        UploadCloudLibrary(day.db, &day.services.owner, day.transfers);
        samples.Add(Clock::now() - start);
        if (CloudMediaCount(day) != before - 1) std::abort();
    }
    model.FreeLists();
    SetCloudLibraryShown(false);
    samples.Report(state, "ms");
    state.SetLabel(kNoCloudAim);
}
BENCHMARK(BM_9_CloudDelete)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_10_Quit(benchmark::State& state) {
    bench::LatencySamples samples;
    for (auto _ : state) {
        state.PauseTiming();
        auto open = std::make_unique<OpenLibrary>();
        state.ResumeTiming();
        const auto start = Clock::now();
        open->model.FreeLists();
        open->db.Close();
        samples.Add(Clock::now() - start);
        state.PauseTiming();
        open.reset();
        state.ResumeTiming();
    }
    samples.Report(state, "ms");
    state.SetLabel("no aim of its own; part of a clean exit");
}
BENCHMARK(BM_10_Quit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

// The cloud's servers and windows end before the program does.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    CloudDayHolder().reset();
    benchmark::Shutdown();
    return 0;
}
