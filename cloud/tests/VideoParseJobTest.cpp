/*
 * Runs CParseVideoJob with a scanner that reads no files and checks the messages it sends to a
 * window and the map texts it keeps. The job scans on its own thread, while the window procedure
 * notes each parse message in a shared list as the test pumps its queue. The tests wait on that
 * list, stop the job and then take results by the path's index in the started list. FakeScanner
 * picks success, failure or a long read by the path's name.
 */
#include "cloud/worker/VideoParseJob.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/Messaging.h"
#include "tests/support/Pump.h"

namespace {

using namespace std::chrono_literals;
using cloud::CParseVideoJob;
using cloud::ParsedVideo;

struct ParseMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    std::string path;
};
// Filled by the window procedure, which runs on the thread that created the window, so the test
// reads it without a lock.
std::vector<ParseMessage>& Messages() {
    static std::vector<ParseMessage> messages;
    return messages;
}

LRESULT ParseReceiverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == cloud::WM_PARSE_PROGRESS) {
        // The path travels as a heap payload in lParam; it is adopted here once and copied into
        // the record, because the local goes away on return.
        const auto path = platform::ui::AdoptPayload<std::string>(lParam);
        Messages().push_back({message, wParam, path ? *path : std::string()});
        return 0;
    }
    if (message == cloud::WM_PARSE_DONE) {
        Messages().push_back({message, wParam, {}});
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Paths whose name holds "bad" fail to open; "slow" reads until cancelled.
class FakeScanner : public cloud::VideoScanner {
  public:
    std::optional<ParsedVideo> Scan(const std::string& path, const std::atomic<bool>& cancelled) override {
        if (path.find("bad") != std::string::npos) return std::nullopt;
        // Once cancelled, a slow path leaves this loop and still returns a full video, so dropping
        // that result is up to the job.
        while (path.find("slow") != std::string::npos && !cancelled.load())
            std::this_thread::sleep_for(1ms);
        ParsedVideo video;
        video.fileSize = 1000;
        video.headerCount = 1;
        // With the size and header count above this becomes "1,1000|0:500,500:500": header count,
        // file size, then offset:length for each read.
        video.reads = {{0, 500}, {500, 500}};
        return video;
    }
};

class VideoParseJob : public ::testing::Test {
  protected:
    void SetUp() override {
        // The list is static and still holds the previous test's messages; an old WM_PARSE_DONE
        // would end the next wait at once.
        Messages().clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParseReceiverProc;
        wc.lpszClassName = "ParseReceiver";
        // The class stays registered after the first test, so a later call fails harmlessly; the
        // window check below catches a class that is really absent.
        RegisterClassA(&wc);
        window_ = CreateWindowExA(0, "ParseReceiver", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                  nullptr);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override { DestroyWindow(window_); }

    bool PumpUntilDone() {
        return test_support::PumpUntil(
            [] { return !Messages().empty() && Messages().back().message == cloud::WM_PARSE_DONE; }, 20s);
    }

    HWND window_ = nullptr;
};

TEST_F(VideoParseJob, ParsesEachPathAndReportsIt) {
    CParseVideoJob job(window_, std::make_unique<FakeScanner>());
    ASSERT_TRUE(job.Start({"/v/a.mp4", "", "/v/bad.mp4", "/v/c.mp4"}));
    ASSERT_TRUE(PumpUntilDone());
    job.Stop();
    // A path is announced with -1 before its scan and reported with 1 or 0 after it. The empty
    // path sends nothing, and the failed one does not keep the final message from carrying 1.
    const std::vector<std::tuple<UINT, WPARAM, std::string>> expected = {
        {cloud::WM_PARSE_PROGRESS, static_cast<WPARAM>(-1), "/v/a.mp4"},
        {cloud::WM_PARSE_PROGRESS, 1, "/v/a.mp4"},
        {cloud::WM_PARSE_PROGRESS, static_cast<WPARAM>(-1), "/v/bad.mp4"},
        {cloud::WM_PARSE_PROGRESS, 0, "/v/bad.mp4"},
        {cloud::WM_PARSE_PROGRESS, static_cast<WPARAM>(-1), "/v/c.mp4"},
        {cloud::WM_PARSE_PROGRESS, 1, "/v/c.mp4"},
        {cloud::WM_PARSE_DONE, 1, ""},
    };
    ASSERT_EQ(Messages().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Messages()[i].message, std::get<0>(expected[i])) << i;
        EXPECT_EQ(Messages()[i].wParam, std::get<1>(expected[i])) << i;
        EXPECT_EQ(Messages()[i].path, std::get<2>(expected[i])) << i;
    }
    EXPECT_EQ(job.TakeResult(0), "1,1000|0:500,500:500");
    // Taking a result empties its slot.
    EXPECT_EQ(job.TakeResult(0), "") << "taken once";
    EXPECT_EQ(job.TakeResult(1), "");
    EXPECT_EQ(job.TakeResult(2), "");
    // The skipped empty path still keeps its place, so c.mp4 is found at index 3, not 2.
    EXPECT_EQ(job.TakeResult(3), "1,1000|0:500,500:500");
}

TEST_F(VideoParseJob, EmptyAndOverlongListsEndAtOnce) {
    for (size_t count : {size_t{0}, cloud::kMaxParsedVideos + 1}) {
        Messages().clear();
        CParseVideoJob job(window_, std::make_unique<FakeScanner>());
        // Start refuses both lists yet still sends WM_PARSE_DONE, so a caller waiting for that
        // message does not hang.
        EXPECT_FALSE(job.Start(std::vector<std::string>(count, "/v/a.mp4"))) << count;
        ASSERT_TRUE(PumpUntilDone()) << count;
        EXPECT_EQ(Messages().size(), 1u) << "nothing parsed of " << count;
        EXPECT_EQ(job.TakeResult(0), "");
    }
    // Exactly the limit is parsed.
    Messages().clear();
    CParseVideoJob job(window_, std::make_unique<FakeScanner>());
    EXPECT_TRUE(job.Start(std::vector<std::string>(cloud::kMaxParsedVideos, "/v/a.mp4")));
    ASSERT_TRUE(PumpUntilDone());
    job.Stop();
    EXPECT_FALSE(job.TakeResult(cloud::kMaxParsedVideos - 1).empty());
}

TEST_F(VideoParseJob, CancelLeavesNoResultAndNoDoneMessage) {
    CParseVideoJob job(window_, std::make_unique<FakeScanner>());
    ASSERT_TRUE(job.Start({"/v/a.mp4", "/v/slow.mp4", "/v/c.mp4"}));
    // Three messages are the start and the result of a.mp4, then the start of slow.mp4; cancelling
    // earlier could stop the job before the slow scan was reached.
    ASSERT_TRUE(
        test_support::PumpUntil([] { return Messages().size() >= 3; }, 20s));  // the slow one has begun
    job.Cancel();
    job.Stop();
    test_support::DispatchQueued();  // the thread has ended: all it posted is queued
    // Neither the end of the job nor the path after the cancelled one may have been announced.
    for (const ParseMessage& m : Messages()) {
        EXPECT_NE(m.message, cloud::WM_PARSE_DONE);
        EXPECT_NE(m.path, "/v/c.mp4");
    }
    EXPECT_EQ(job.TakeResult(1), "");
    EXPECT_EQ(job.TakeResult(2), "");
}

}  // namespace
