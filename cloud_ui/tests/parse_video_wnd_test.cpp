// The parse window on the headless screen: it runs the parse job for its entries, hands each parsed video its
// map text, and a cancel leaves every entry without one.
#include "cloud_ui/ParseVideoWnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "media/items/ImageItem.h"
#include "platform/ui/Afx.h"
#include "platform/ui/Headless.h"
#include "shell/skin/SkinContainer.h"
#include "tests/support/HeadlessScreen.h"

namespace {

using namespace std::chrono_literals;
namespace headless = platform::ui::headless;

// Owner window whose timer carries the test's script. DoModal does not return until the parse
// window ends, so the checks and clicks in between have to run from a message that the modal loop
// delivers, here WM_TIMER.
class TickingFrame : public CWnd {
  public:
    std::function<void()> onTick;

  protected:
    afx_msg void OnTimer(UINT_PTR) {
        if (onTick) onTick();
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TickingFrame, CWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

// "bad" paths fail; "hold" paths wait until released or cancelled.
class ScriptedScanner : public cloud::VideoScanner {
  public:
    // The flag is borrowed, not copied. It belongs to the fixture, which outlives the window that
    // owns this scanner.
    explicit ScriptedScanner(std::atomic<bool>* release) : release_(release) {}
    std::optional<cloud::ParsedVideo> Scan(const std::string& path,
                                           const std::atomic<bool>& cancelled) override {
        if (path.find("bad") != std::string::npos) return std::nullopt;
        // Both flags are polled in steps of 1 ms, so a held scan ends soon after either is set. A
        // cancelled scan still falls through and returns a full video, which means that the empty
        // map texts in the cancel test must come from the window and not from a failed scan.
        while (path.find("hold") != std::string::npos && !cancelled.load() && !release_->load())
            std::this_thread::sleep_for(1ms);
        cloud::ParsedVideo video;
        // These values make up the expected map text: one header and a size of 4096 give "1,4096",
        // and the read {0, 4096} gives "0:4096".
        video.fileSize = 4096;
        video.headerCount = 1;
        video.reads = {{0, 4096}};
        return video;
    }

  private:
    std::atomic<bool>* release_;
};

class ParseVideoWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        frame_.CreateEx(0, AfxRegisterWndClass(0), "Vistrelle", WS_POPUP | WS_VISIBLE,
                        CRect(100, 100, 900, 700), nullptr, 0);
        frame_.SetTimer(1, 50);
    }
    void TearDown() override {
        frame_.DestroyWindow();
        SetSkinFolder("");
    }

    // The returned vector owns the entries. The window gets the plain pointers from Pointers, in
    // the same order, so the vector has to stay alive until the checks after DoModal.
    std::vector<std::unique_ptr<cloud::CUploadEntry>> Entries(std::initializer_list<const char*> paths) {
        std::vector<std::unique_ptr<cloud::CUploadEntry>> entries;
        for (const char* path : paths)
            entries.push_back(std::make_unique<cloud::CUploadEntry>(std::make_unique<CImageItem>(path)));
        return entries;
    }
    static std::vector<cloud::CUploadEntry*> Pointers(
        const std::vector<std::unique_ptr<cloud::CUploadEntry>>& all) {
        std::vector<cloud::CUploadEntry*> pointers;
        for (const auto& entry : all)
            pointers.push_back(entry.get());
        return pointers;
    }

    // Declared before the frame, so it is destroyed after it: members go in reverse order.
    test_support::ScopedFixedPitchScreen screen_;
    TickingFrame frame_;
    std::atomic<bool> release_{false};
};

TEST_F(ParseVideoWindow, GivesEachParsedVideoItsMapText) {
    const auto entries = Entries({"/v/hold-a.mp4", "/v/bad.mp4", "/v/c.mp4"});
    CParseVideoWnd window(Pointers(entries), std::make_unique<ScriptedScanner>(&release_));
    std::string statusWhileRunning;
    frame_.onTick = [&] {
        HWND active = ::GetActiveWindow();
        // The release flag also makes this a one-time script: later ticks return here. Ticks
        // before the parse window is the active one are skipped too.
        if (release_.load() || !active || active == frame_.GetSafeHwnd()) return;
        // The job thread names its video through a posted message: wait for it on a loaded machine.
        if (window.StatusText() == "Parse video...") return;
        statusWhileRunning = window.StatusText();
        headless::RenderWindowToPng(active, std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/../parse-video.png");
        // Set last, because the first video is held until now. Its name is therefore still in the
        // status line when the text and the picture are taken.
        release_.store(true);
    };
    EXPECT_EQ(window.DoModal(&frame_), 1);
    // The scan fails for the second entry, yet the job goes on to the third and the window still
    // ends with 1.
    EXPECT_EQ(statusWhileRunning, "Parse /v/hold-a.mp4");
    EXPECT_EQ(entries[0]->mapText, "1,4096|0:4096");
    EXPECT_EQ(entries[1]->mapText, "") << "a video that failed to parse gets no map";
    EXPECT_EQ(entries[2]->mapText, "1,4096|0:4096");
}

TEST_F(ParseVideoWindow, CancelEndsWithTwoAndNoMapText) {
    const auto entries = Entries({"/v/a.mp4", "/v/hold-b.mp4", "/v/c.mp4"});
    CParseVideoWnd window(Pointers(entries), std::make_unique<ScriptedScanner>(&release_));
    frame_.onTick = [&] {
        HWND active = ::GetActiveWindow();
        // Waiting for the second video's name means that the first has already been scanned. Its
        // result must be dropped as well, so the loop below expects no map text for any of the
        // three entries.
        if (active && active != frame_.GetSafeHwnd() && window.StatusText() == "Parse /v/hold-b.mp4")
            ::PostMessageA(active, WM_COMMAND, CParseVideoWnd::kCancelCommand, 0);
    };
    EXPECT_EQ(window.DoModal(&frame_), 2);
    for (const auto& entry : entries)
        EXPECT_EQ(entry->mapText, "");
}

}  // namespace
