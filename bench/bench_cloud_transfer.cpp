// Storage transfers on loopback: 200 objects of 5 MiB and 2,000 of 40 KiB uploaded and downloaded through our
// request layer (4 transfer threads, as the cloud worker's pool) and, in the same run against the same
// server and the same files, through rclone with signature version 2 and --transfers 4. The server is s3rver
// (installed by scripts/install-deps.sh) started with --allow-mismatched-signatures: rclone's version-2
// signer writes its Date in a form the server cannot read, so without it the peer could not run at all; our
// requests are signed as always. One iteration is a whole set; VISTRELLE_BENCH_REPS repetitions (default 3)
// give the median and p90 of each, and the lines at the end the time ratios and throughput ratios.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_statistics.h"
#include "cloud/client/StorageLayerUsers.h"
#include "cloud/s3/S3Endpoints.h"
#include "cloud/s3/S3Operations.h"
#include "cloud/tests/S3rverProcess.h"
#include "cloud/worker/TransferPool.h"

namespace {

namespace fs = std::filesystem;
using cloud::s3::S3Status;

// Both sides take their parallelism from here: the size of our transfer pool and rclone's
// --transfers and --checkers. Changing it keeps the comparison even.
constexpr int kThreads = 4;
constexpr const char* kBucket = "bench";

struct ObjectSet {
    const char* name;
    int count;
    size_t size;
};
// The shifts give exact byte sizes: 5u << 20 is 5,242,880 and 40u << 10 is 40,960, so one pass
// moves 1,048,576,000 bytes for the first set and 81,920,000 for the second. The large set weighs
// streaming, the small one the cost per request.
constexpr ObjectSet kSets[] = {{"5MiB", 200, 5u << 20}, {"40KiB", 2000, 40u << 10}};

// Shared by preparation, the benchmarks and the cleanup in main. While ready is false, both
// benchmark functions skip with an error before they touch the server or the folders.
struct Environment {
    std::unique_ptr<cloud::testing::S3rverProcess> server;
    fs::path root;  // source files per set, download targets
    bool ready = false;
};

Environment& Env() {
    static Environment env;
    return env;
}

fs::path SourceFolder(const ObjectSet& set) {
    return Env().root / "source" / set.name;
}
fs::path TargetFolder(const char* who, const ObjectSet& set) {
    return Env().root / who / set.name;
}
// Four digits keep the names equally long for the counts used here, obj0000 to obj1999. The same
// name serves as source file, object key and download target.
std::string ObjectName(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "obj%04d", n);
    return name;
}

// Path style puts the bucket into the request path, since the host is a bare loopback address that
// can't carry a bucket name in front.
cloud::s3::S3BucketAccess Access() {
    cloud::s3::S3BucketAccess access;
    access.bucketName = kBucket;
    access.protocol = cloud::s3::S3Protocol::Http;
    access.uriStyle = cloud::s3::S3UriStyle::Path;
    access.accessKeyId = cloud::testing::S3rverProcess::kAccessKeyId;
    access.secretAccessKey = cloud::testing::S3rverProcess::kSecretAccessKey;
    return access;
}

// Builds what the benchmarks rely on, in order: server, endpoint, storage layer, source files,
// bucket. A false return leaves the later steps undone, and main stores the result in ready.
bool Prepare() {
    Environment& env = Env();
    env.server = std::make_unique<cloud::testing::S3rverProcess>(
        std::vector<std::string>{"--silent", "--allow-mismatched-signatures"});
    if (!env.server->Started()) {
        std::fprintf(stderr, "%s\n", env.server->Error().c_str());
        return false;
    }
    const std::string host = "127.0.0.1:" + std::to_string(env.server->Port());
    cloud::s3::SetEndpointHosts({host, host, host, host});
    if (!cloud::EnterStorageLayer()) return false;
    // The process id keeps two runs on one machine out of each other's files.
    env.root = fs::temp_directory_path() / ("vistrelle-bench-cloud-" + std::to_string(getpid()));
    std::vector<char> bytes;
    for (const ObjectSet& set : kSets) {
        fs::create_directories(SourceFolder(set));
        bytes.resize(set.size);
        for (int n = 0; n < set.count; ++n) {
            // The object number shifts the pattern, so neighbouring objects differ: byte 0 of
            // object 0 is 0, while for object 1 it is 7919 >> 3 = 989, cut to 221 in the low eight
            // bits.
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<char>((i * 131 + static_cast<size_t>(n) * 7919) >> 3);
            std::ofstream(SourceFolder(set) / ObjectName(n), std::ios::binary)
                .write(bytes.data(), bytes.size());
        }
    }
    // Starts as a failure, so a request that ends without calling onComplete isn't taken for a
    // created bucket.
    S3Status created = S3Status::InternalError;
    cloud::s3::S3Callbacks callbacks;
    callbacks.onComplete = [&](S3Status status, const cloud::s3::S3ErrorInfo*) { created = status; };
    cloud::s3::S3CreateBucket(kBucket, {Access().accessKeyId, Access().secretAccessKey, {}, {}}, 0,
                              cloud::s3::S3Protocol::Http, callbacks);
    return created == S3Status::OK;
}

// One object through our request layer, from or into its file.
S3Status OurTransfer(bool upload, const std::string& key, const fs::path& file, size_t size) {
    // Same rule as for the bucket: only onComplete can turn this into OK. The callbacks write to
    // locals of this call, so the request must be over before the function returns.
    S3Status status = S3Status::InternalError;
    cloud::s3::S3Callbacks callbacks;
    callbacks.onComplete = [&](S3Status result, const cloud::s3::S3ErrorInfo*) { status = result; };
    // The deleter closes the file on each return path. A download opens with "wb", which empties
    // the target left by an earlier repetition.
    std::unique_ptr<FILE, int (*)(FILE*)> stream(fopen(file.c_str(), upload ? "rb" : "wb"), fclose);
    if (!stream) return S3Status::InternalError;
    if (upload) {
        callbacks.supplyData = [&](size_t wanted, char* buffer) -> int64_t {
            return static_cast<int64_t>(fread(buffer, 1, wanted, stream.get()));
        };
        cloud::s3::S3PutObject(Access(), callbacks, key, size, nullptr);
    } else {
        // A short write, as on a full disk, ends the transfer with an error status instead of
        // going on with a gap in the file.
        callbacks.receiveData = [&](size_t count, const char* bytes) {
            return fwrite(bytes, 1, count, stream.get()) == count ? S3Status::OK
                                                                  : S3Status::AbortedByCallback;
        };
        cloud::s3::S3GetObject(Access(), callbacks, key, nullptr, 0, 0);
    }
    return status;
}

// Every upload repetition writes under a prefix of its own, so that neither client overwrites objects while
// the server may still be settling the last ones; downloads read the first repetition's objects.
std::string Prefix(const char* who, const ObjectSet& set, bool upload, int& repetition) {
    // Only uploads advance the counter. The third upload of the large set by ours goes to
    // ours/5MiB/rep2, while each download reads ours/5MiB/rep0, so an upload must have run first
    // in this process.
    const int n = upload ? repetition++ : 0;
    return std::string(who) + "/" + set.name + "/rep" + std::to_string(n);
}

void Ours(benchmark::State& state, const ObjectSet& set, bool upload) {
    if (!Env().ready) return state.SkipWithError("s3rver did not start");
    fs::create_directories(TargetFolder("ours", set));
    // Static because the library calls this function anew for each repetition. Slot 0 counts the 5
    // MiB set (5,242,880 > 1,000,000), slot 1 the 40 KiB set.
    static int repetitions[2] = {0, 0};
    for (auto _ : state) {
        const std::string prefix = Prefix("ours", set, upload, repetitions[set.size > 1000000 ? 0 : 1]);
        std::atomic<int> failures{0};
        const auto start = std::chrono::steady_clock::now();
        {
            // The pool is made and destroyed inside the timed block, so starting and joining our
            // threads counts, as rclone's process start does on its side.
            cloud::TransferPool pool(kThreads);
            // n is captured by value because the loop moves on before the job runs. The rest is
            // captured by reference, so the jobs must be finished before prefix and failures go
            // out of scope.
            for (int n = 0; n < set.count; ++n)
                pool.Schedule([&, n] {
                    const std::string key = prefix + "/" + ObjectName(n);
                    const fs::path file =
                        (upload ? SourceFolder(set) : TargetFolder("ours", set)) / ObjectName(n);
                    if (OurTransfer(upload, key, file, set.size) != S3Status::OK) ++failures;
                });
            pool.WaitUntilAtMost(0);
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (failures > 0) state.SkipWithError("a transfer failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * set.count *
                            static_cast<int64_t>(set.size));
}

void Rclone(benchmark::State& state, const ObjectSet& set, bool upload) {
    if (!Env().ready) return state.SkipWithError("s3rver did not start");
    const std::string local = (upload ? SourceFolder(set) : TargetFolder("rclone", set)).string();
    const std::string logPath = (Env().root / "rclone.log").string();
    static int repetitions[2] = {0, 0};
    for (auto _ : state) {
        // The remote named here exists in no configuration file; rclone builds it from the
        // variables that ConfigureRclone sets, which must therefore run before the benchmarks.
        const std::string remote = std::string("vistrellebench:") + kBucket + "/" +
                                   Prefix("rclone", set, upload, repetitions[set.size > 1000000 ? 0 : 1]);
        // Without --no-check-dest, a repeated download would find the files of the previous
        // repetition and could skip them. The other switches drop the bucket check and the
        // checksum work, leaving mainly the transfers to be timed.
        const std::string command =
            "rclone copy --no-check-dest --s3-no-check-bucket --s3-disable-checksum "
            "--ignore-checksum --transfers " +
            std::to_string(kThreads) + " --checkers " + std::to_string(kThreads) + " '" +
            (upload ? local : remote) + "' '" + (upload ? remote : local) + "' 2>>" + logPath;
        const auto start = std::chrono::steady_clock::now();
        const int result = std::system(command.c_str());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (result != 0) {
            if (std::system(("tail -3 " + logPath + " >&2").c_str()) != 0)
                std::fprintf(stderr, "no rclone log\n");
            state.SkipWithError("rclone failed (installed by scripts/install-deps.sh?)");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * set.count *
                            static_cast<int64_t>(set.size));
}

// Sets variables of this process, which the shell and rclone inherit through std::system. The
// server's port is known only once it runs, so this follows Prepare.
void ConfigureRclone() {
    const std::string endpoint =
        "http://127.0.0.1:" + std::to_string(Env().server ? Env().server->Port() : 0);
    setenv("RCLONE_CONFIG_VISTRELLEBENCH_TYPE", "s3", 1);
    setenv("RCLONE_CONFIG_VISTRELLEBENCH_PROVIDER", "Other", 1);
    setenv("RCLONE_CONFIG_VISTRELLEBENCH_ACCESS_KEY_ID", cloud::testing::S3rverProcess::kAccessKeyId, 1);
    setenv("RCLONE_CONFIG_VISTRELLEBENCH_SECRET_ACCESS_KEY", cloud::testing::S3rverProcess::kSecretAccessKey,
           1);
    setenv("RCLONE_CONFIG_VISTRELLEBENCH_ENDPOINT", endpoint.c_str(), 1);
    setenv("RCLONE_CONFIG_VISTRELLEBENCH_V2_AUTH", "true", 1);
    setenv("RCLONE_CONFIG_VISTRELLEBENCH_FORCE_PATH_STYLE", "true", 1);
    // An empty configuration keeps the user's own rclone settings out of the measurement.
    setenv("RCLONE_CONFIG", "/dev/null", 1);
    unsetenv("AWS_CA_BUNDLE");  // a plain-HTTP endpoint needs none, and the peer refuses one it cannot load
}

// Used both to register a benchmark and to find its result afterwards, so the two must be built
// from the same arguments.
std::string Name(const char* who, bool upload, const ObjectSet& set) {
    return std::string(who) + "/" + (upload ? "upload" : "download") + "/" + set.name;
}

}  // namespace

int main(int argc, char** argv) {
    Env().ready = Prepare();
    ConfigureRclone();
    // Unset gives 3; text that isn't a number reads as 0 and is raised to 1.
    const char* repsText = std::getenv("VISTRELLE_BENCH_REPS");
    const int reps = repsText ? std::max(1, std::atoi(repsText)) : 3;
    // Uploads come before downloads because the downloads read what the first upload stored. Ours
    // and rclone alternate within each case, so they run close together in time.
    for (const ObjectSet& set : kSets)
        for (const bool upload : {true, false}) {
            for (const char* who : {"ours", "rclone"}) {
                auto* b =
                    benchmark::RegisterBenchmark(Name(who, upload, set).c_str(), [=](benchmark::State& s) {
                        std::string(who) == "ours" ? Ours(s, set, upload) : Rclone(s, set, upload);
                    });
                // One iteration per repetition makes each repetition one sample of a whole set,
                // and the median and p90 are taken over those samples.
                b->UseManualTime()
                    ->Iterations(1)
                    ->Repetitions(reps)
                    ->ComputeStatistics("p90", benchstats::P90)
                    ->DisplayAggregatesOnly(true)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    benchmark::Initialize(&argc, argv);
    benchstats::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf(
        "\nTime ratio ours / rclone (below 1: ours faster); throughput ratio rclone time / ours time "
        "(aim: at least 1.0)\n");
    for (const ObjectSet& set : kSets)
        for (const bool upload : {true, false}) {
            const auto* ours = reporter.Find(Name("ours", upload, set));
            const auto* peer = reporter.Find(Name("rclone", upload, set));
            // A case left out on the command line has no result to compare.
            if (!ours || !peer) continue;
            benchstats::PrintRatio(Name("ours vs rclone", upload, set).c_str(), "ms", *ours, *peer);
            // Both sides move the same bytes, so the throughput ratio reduces to peer time over
            // our time: 3 s against 2 s gives 1.50. The p90 figure divides the two p90 times; it
            // isn't the p90 of per-round ratios.
            std::printf("%-30s throughput ratio median %.2f p90 %.2f\n", Name("", upload, set).c_str(),
                        peer->median / ours->median, peer->p90 / ours->p90);
        }
    benchmark::Shutdown();
    // Ends the server here rather than at static destruction, before the files are removed and the
    // storage layer is left.
    Env().server.reset();
    std::error_code ignored;
    fs::remove_all(Env().root, ignored);
    cloud::LeaveStorageLayer();
    return 0;
}
