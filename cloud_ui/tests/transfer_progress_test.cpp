// The transfer progress window's base on the English skin: its place over the owner, its status line and
// progress bar, the routing of the worker messages, the Stop button, and a Start that fails. Headless.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cloud/client/CloudTexts.h"
#include "cloud/worker/TransferMessages.h"
#include "cloud_ui/TransferProgressWnd.h"
#include "cloud_ui/TransferRate.h"
#include "cloud_ui/tests/transfer_window_support.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Messaging.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinContainer.h"
#include "shell/skin/SkinSlider.h"
#include "tests/support/HeadlessScreen.h"

namespace {

namespace headless = platform::ui::headless;
using cloud::ui::CTransferProgressWnd;

// A kind that records what reaches it; `whileUp` acts once the window runs.
class CRecordingWnd : public CTransferProgressWnd {
  public:
    // Set to false by a test to play a kind whose job cannot start; it has to be set before
    // DoModal, which calls Start.
    bool startResult = true;
    std::function<void(CRecordingWnd&)> whileUp;
    std::vector<std::string> calls;

    explicit CRecordingWnd(cloud::ui::ITransferHost& host) : CTransferProgressWnd(host) {}
    using CTransferProgressWnd::SetProgressPos;
    using CTransferProgressWnd::SetProgressRange;
    using CTransferProgressWnd::SetStatusText;
    using CTransferProgressWnd::SetTitle;

  protected:
    // The timer is what brings whileUp into the modal loop, so the script runs when the window is
    // already up. A failed start sets no timer, and the script is then not run.
    bool Start() override {
        calls.push_back("start");
        if (startResult) SetTimer(1, 5, nullptr);
        return startResult;
    }
    void OnProgress(WPARAM w, LPARAM l) override { calls.push_back(Call("progress", w, l)); }
    void OnPhase(WPARAM w, LPARAM l) override { calls.push_back(Call("phase", w, l)); }
    void OnFinished(WPARAM w, LPARAM l) override { calls.push_back(Call("finished", w, l)); }
    // The task arrives as an owning pointer and is freed when this returns. It may be null, which
    // is recorded as "none".
    void OnItemDone(WPARAM w, std::unique_ptr<cloud::CTransferTask> task) override {
        calls.push_back("item " + std::to_string(w) + " " + (task ? task->objectKey : std::string("none")));
    }
    afx_msg void OnTimer(UINT_PTR id) {
        // Stopped before the script runs, so that a script which lets further messages through is
        // not entered a second time.
        KillTimer(id);
        if (whileUp) whileUp(*this);
    }
    DECLARE_MESSAGE_MAP()

  private:
    static std::string Call(const char* what, WPARAM w, LPARAM l) {
        return std::string(what) + " " + std::to_string(w) + " " + std::to_string(l);
    }
};

BEGIN_MESSAGE_MAP(CRecordingWnd, CTransferProgressWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

class TransferProgressTest : public ::testing::Test {
  protected:
    // The owner is 600 by 400 with its centre at (400, 300), and the placement checks below are
    // worked out from that.
    TransferProgressTest() {
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        m_owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE, CRect(100, 100, 700, 500),
                         nullptr, 0);
    }
    ~TransferProgressTest() override {
        m_owner.DestroyWindow();
        SetSkinFolder("");
    }
    // The same 800 by 600 that the placement cases use. It comes before the owner in the class, so
    // it is destroyed after it.
    test_support::ScopedFixedPitchScreen m_screen{800, 600};
    CWnd m_owner;
    cloud::ui::testing::RecordingHost m_host;
};

TEST(TransferProgressPlace, StaysOnTheScreenWhenTheOwnerIsPartlyOff) {
    struct Case {
        RECT owner;
        POINT expected;
    };
    // The window is 400 by 90. It is centred over the owner first and then moved back onto the
    // screen: in the second case the centre (-200, -200) gives (-400, -245), which becomes (0, 0);
    // in the third, (800, 755) becomes (400, 510); in the fourth x is 150 - 200 = -50, which
    // becomes 0, while y stays 55.
    const Case cases[] = {
        {{100, 100, 700, 500}, {200, 255}},    // centred: 100 + 300 - 200, 100 + 200 - 45
        {{-500, -400, 100, 0}, {0, 0}},        // off to the top left
        {{600, 500, 1400, 1100}, {400, 510}},  // off to the bottom right: 800 - 400, 600 - 90
        {{0, 0, 300, 200}, {0, 55}},           // narrower than the window
    };
    for (const Case& c : cases) {
        const POINT at = CTransferProgressWnd::PlaceOver(c.owner, 90, 800, 600);
        EXPECT_EQ(at.x, c.expected.x) << c.owner.left << "," << c.owner.top;
        EXPECT_EQ(at.y, c.expected.y) << c.owner.left << "," << c.owner.top;
    }
}

TEST(TransferProgressTexts, FailedTaskMessages) {
    using cloud::s3::S3Status;
    // A failed task can still carry the status OK. The server then reported no error, so the text
    // blames the local side.
    EXPECT_EQ(cloud::ui::TransferStatusText(S3Status::OK), cloud::kTextLocalInternal);
    // A name that cannot be looked up and a connection that fails are the same to the user, so
    // both give the text for no connection.
    EXPECT_EQ(cloud::ui::TransferStatusText(S3Status::NameLookupError), cloud::kTextNoConnection);
    EXPECT_EQ(cloud::ui::TransferStatusText(S3Status::FailedToConnect), cloud::kTextNoConnection);
    EXPECT_EQ(cloud::ui::TransferStatusText(S3Status::ErrorUnknown), cloud::kTextAccessDisabled);
    EXPECT_EQ(cloud::ui::TransferStatusText(S3Status::ErrorAccessDenied), cloud::kTextServerInternal);
}

TEST(TransferRateTest, RepeatedPieceKeepsTheRate) {
    cloud::ui::TransferRate rate;
    // A total of 4 MB, with the clock at 1000 ms. The position runs from 0 to 65535 over that
    // total, so the first megabyte gives 65535 / 4.
    rate.Begin(4 * 1048576, 1000);
    rate.Add(1048576, 0, 2000);  // 1024 KB in one second
    EXPECT_DOUBLE_EQ(rate.RateKbPerSecond(), 1024.0);
    EXPECT_EQ(rate.Position(), 65535 / 4);
    // A piece of 512 KB is taken back and sent again in the half second it takes at 1024 KB/s.
    rate.Add(0, 524288, 2000);
    // The clock is now 1.5 s from the start with 1024 KB received, which would plainly be about
    // 683 KB/s. The rate stays at 1024 because the half second spent on the repeated piece is not
    // held against it.
    rate.Add(524288, 0, 2500);
    EXPECT_DOUBLE_EQ(rate.RateKbPerSecond(), 1024.0);
    EXPECT_EQ(rate.Received(), 1048576);
    rate.SkipBytes(1048576);  // a missing piece: counted, and its time given back
    rate.Add(0, 0, 2500);
    EXPECT_DOUBLE_EQ(rate.RateKbPerSecond(), 1024.0);
    // 1 MB received and 1 MB skipped are half of the 4 MB. The skipped part moves the bar but does
    // not make the transfer look faster.
    EXPECT_EQ(rate.Position(), 65535 / 2);
}

TEST(TransferRateTest, NothingMovesWithoutATotal) {
    cloud::ui::TransferRate rate;
    // Before Begin there is no total to measure against, so both ways of adding are ignored and
    // the position stays 0 instead of being divided by zero.
    rate.Add(100, 0, 10);
    rate.AddWithoutRate(100, 0);
    EXPECT_EQ(rate.Received(), 0);
    EXPECT_EQ(rate.Position(), 0);
    rate.Begin(100, 0);
    // 150 bytes added less 50 taken back are 100 of 100, which is the full position.
    rate.AddWithoutRate(150, 50);
    EXPECT_EQ(rate.Position(), 65535);
}

TEST_F(TransferProgressTest, RoutesWorkerMessagesAndStopEndsWithTwo) {
    CRecordingWnd window{m_host};
    window.SetTitle("Delete Medias");
    CRect status, bar, whole;
    std::string shownStatus;
    window.whileUp = [&](CRecordingWnd& w) {
        // The places are read while the window is up and compared after DoModal, when there is no
        // window left to ask.
        w.GetWindowRect(&whole);
        w.StatusLine()->GetWindowRect(&status);
        w.ProgressBar()->GetWindowRect(&bar);
        w.SetStatusText("Prepare for delete");
        w.SetProgressRange(0, 5);
        w.SetProgressPos(2);
        shownStatus = w.StatusText();
        w.PostMessage(cloud::WM_TRANSFER_PROGRESS, 7, 3);
        w.PostMessage(cloud::WM_TRANSFER_PHASE, 1, 0);
        auto task = std::make_unique<cloud::CTransferTask>();
        task->objectKey = "k1";
        // Ownership of the task travels with the message, so the local pointer is empty from here
        // on and the receiving window has to free it. The message after it carries no task at all.
        platform::ui::PostOwned(w.GetSafeHwnd(), cloud::WM_TRANSFER_ITEM_DONE, 0, std::move(task));
        w.PostMessage(cloud::WM_TRANSFER_ITEM_DONE, 1, 0);
        w.PostMessage(cloud::WM_TRANSFER_FINISHED, 4, 5);
        CGraphButton* stop = w.Layout()->GetButton("Stop");
        ASSERT_TRUE(stop && stop->GetSafeHwnd());
        CRect r;
        stop->GetWindowRect(&r);
        w.PostMessage(WM_NULL);
        // A click in the middle of the Stop button. It comes after the worker messages so that all
        // of them are recorded before the window ends.
        headless::Click(r.left + r.Width() / 2, r.top + r.Height() / 2);
    };
    // The 2 comes from Stop: the recorded finish message does not end this window, since the
    // override only notes it.
    EXPECT_EQ(window.DoModal(&m_owner, FALSE), 2);
    // The owner's centre is (400, 300), so a width of 400 reaches from 200 to 600, and half of the
    // skin's height lies on each side of 300.
    EXPECT_EQ(whole, CRect(200, 100 + 200 - window.SkinHeight() / 2, 600, 300 + window.SkinHeight() / 2));
    EXPECT_EQ(status.left - whole.left, 25);
    EXPECT_EQ(status.top - whole.top, 40);
    EXPECT_EQ(status.Width(), 370);
    EXPECT_EQ(status.Height(), 20);
    EXPECT_FALSE(bar.IsRectEmpty());
    EXPECT_EQ(shownStatus, "Prepare for delete");
    const std::vector<std::string> expected = {"start",     "progress 7 3", "phase 1 0",
                                               "item 0 k1", "item 1 none",  "finished 4 5"};
    // One entry for each message, in the order they were posted, with the start before them. The
    // item with a task shows its key, the one without shows "none".
    EXPECT_EQ(window.calls, expected);
    // The owner is disabled during a modal run, so it has to be usable again afterwards, both here
    // and after a failed start.
    EXPECT_TRUE(m_owner.IsWindowEnabled());
}

TEST_F(TransferProgressTest, FailedStartEndsBeforeTheWindowShows) {
    CRecordingWnd window{m_host};
    window.startResult = false;
    // -1 sets a failed start apart from a window that ran and ended with 2. The only recorded call
    // is the start, and no window handle is left over.
    EXPECT_EQ(window.DoModal(&m_owner, TRUE), -1);
    EXPECT_EQ(window.calls, std::vector<std::string>{"start"});
    EXPECT_FALSE(window.GetSafeHwnd());
    EXPECT_TRUE(m_owner.IsWindowEnabled());
}

TEST_F(TransferProgressTest, RendersTitleStatusAndBar) {
    CRecordingWnd window{m_host};
    window.SetTitle("Uploading");
    bool rendered = false;
    // The folder for the picture can be given from outside; without it the system's temporary
    // folder is used.
    const char* dir = std::getenv("VISTRELLE_SCREENSHOT_DIR");
    const std::string path =
        (dir ? std::string(dir) : std::filesystem::temp_directory_path().string()) + "/transfer_progress.png";
    window.whileUp = [&](CRecordingWnd& w) {
        w.SetStatusText("1.5/3.0MB transfered at 120.0KB/S");
        w.SetProgressRange(0, 65535);
        // 32767 of 65535 puts the bar at about half.
        w.SetProgressPos(32767);
        w.UpdateWindow();
        const headless::Image image = headless::CaptureWindow(w.GetSafeHwnd());
        // The picture is written only if the width is right, so a window of the wrong size also
        // fails the check at the end.
        rendered = image.width == 400 && headless::WritePng(image, path);
        // The title band is drawn behind white title text; the status strip is (232, 232, 232).
        const uint32_t strip = image.At(24, 50);
        EXPECT_EQ(strip & 0xFFFFFF, 0xE8E8E8u);
        // The cancel command ends the window with 2, just as a click on Stop does.
        w.PostMessage(WM_COMMAND, CTransferProgressWnd::kCancelCommand, 0);
    };
    EXPECT_EQ(window.DoModal(&m_owner, FALSE), 2);
    EXPECT_TRUE(rendered) << path;
}

}  // namespace
