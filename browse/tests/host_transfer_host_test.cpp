// The browsing side's transfer host and the frame's side of the workers' library changes: a cloud library
// write that merged another program's changes, and a library the upload job put back, have the frame read
// the cloud library again while it is shown; a change of the other library, or a smaller one that the window
// making it shows itself, does not. Headless, with a fake frame whose window hands the changes over as the
// main frame's does.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "browse/host/BrowseTransferHost.h"
#include "browse/model/LibraryChange.h"
#include "browse/model/WebLibraryUploadRecorder.h"
#include "platform/ui/Afx.h"
#include "shell/app/LibraryMode.h"

namespace {

class FakeFrame;

// The frame's window: library changes go to the frame as the main frame's message map sends them.
class FrameWindow : public CWnd {
  public:
    explicit FrameWindow(FakeFrame& frame) : m_frame(frame) {}

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    FakeFrame& m_frame;
};

class FakeFrame : public IBrowseTransferFrame {
  public:
    FakeFrame() : window(*this) {
        window.CreateEx(0, AfxRegisterWndClass(0), "frame", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
    }
    ~FakeFrame() override { window.DestroyWindow(); }
    CWnd* FrameWindow() override { return &window; }
    void PauseGridThumbLoading(BOOL) override {}
    void CancelGridThumbDownloads() override {}
    void UpdateShownThumbnail(std::int64_t, const BYTE*, int) override {}
    void SetWebDbDirty(BOOL) override {}
    void ReloadShownLibrary() override { ++reloads; }

    ::FrameWindow window;
    int reloads = 0;
};

LRESULT FrameWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kLibraryChangedMessage) {
        TakeFrameLibraryChange(m_frame, lParam);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void DispatchQueued() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

class BrowseTransferHost : public ::testing::Test {
  protected:
    void TearDown() override { SetCloudLibraryShown(false); }
    FakeFrame frame;
    CBrowseTransferHost host{frame};
};

TEST_F(BrowseTransferHost, AMergedCloudLibraryIsReadAgainWhileItIsShown) {
    struct Case {
        const char* what;
        bool cloudShown;
        std::function<void(FakeFrame&, CBrowseTransferHost&)> send;
        int reloads;
    };
    const auto merged = [](FakeFrame&, CBrowseTransferHost& host) { host.CloudLibraryMerged(); };
    const auto putBack = [](FakeFrame& frame, CBrowseTransferHost&) {
        CWebLibraryUploadRecorder(frame.window.GetSafeHwnd(), nullptr, WebLibraryBatch{}).DatabaseRestored();
    };
    const auto reUploaded = [](FakeFrame& frame, CBrowseTransferHost&) {
        auto change = std::make_unique<LibraryChange>();
        change->cloud = true;
        change->refresh = LibraryChange::kAllMedia | LibraryChange::kDates;
        PostLibraryChange(frame.window.GetSafeHwnd(), std::move(change));
    };
    const Case cases[] = {
        {"a write that merged, over the cloud library", true, merged, 1},
        {"a write that merged, over the local library", false, merged, 0},
        {"a library the upload job put back", true, putBack, 1},
        {"a re-upload's own change", true, reUploaded, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetCloudLibraryShown(c.cloudShown);
        frame.reloads = 0;
        c.send(frame, host);
        DispatchQueued();
        EXPECT_EQ(frame.reloads, c.reloads);
    }
}

}  // namespace
