// The grid window under a plain top-level window on the headless screen, with thumbnails of one colour per
// medium from a loader that needs no library, and a fake host that records what the grid asks of it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "browse/grid/MediaGridView.h"
#include "browse/grid/ThumbWorker.h"
#include "browse/tests/grid_host_fake.h"
#include "browse/tests/grid_test_util.h"
#include "media/image/ImgBlock.h"
#include "platform/ui/Headless.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/Pump.h"

namespace gridtest {

namespace headless = platform::ui::headless;

// A colour no background or header has, different for neighbouring ids.
inline std::uint32_t ColourOf(std::int64_t id) {
    return (0x200000u + static_cast<std::uint32_t>((id * 2654435761u) & 0x1FFFFF)) | 0x000001u;
}

class ColourLoader : public IThumbLoader {
  public:
    std::unique_ptr<CImgBlock> Load(const CMedia& media, int size) override {
        const std::uint32_t colour = ColourOf(media.mediaId);
        const int rgb[3] = {static_cast<int>(colour >> 16), static_cast<int>((colour >> 8) & 0xFF),
                            static_cast<int>(colour & 0xFF)};
        return CDIB::CreateFilled(rgb, size, size, 32);
    }
};

// Records the messages posted to the single-media browser.
class RecordingWnd : public CWnd {
  public:
    int opened = 0;
    int closed = 0;  // the single browser's close command (103)

  protected:
    afx_msg LRESULT OnOpen(WPARAM, LPARAM) {
        ++opened;
        return 0;
    }
    afx_msg void OnClose() { ++closed; }
    DECLARE_MESSAGE_MAP()
};

// The grid's host; a frame without the media browser until a test gives it one (hasBrowser).
class FakeFrame : public browsetest::FakeGridHost {
  public:
    bool hasBrowser = false;
    bool openSucceeds = true;
    RecordingWnd* single = nullptr;  // the browser shown once OpenSingleMediaView succeeded
    bool singleShown = false;
    int statusUpdates = 0;
    const CMedia* lastStatus = nullptr;

    bool HasMediaBrowser() override { return hasBrowser; }
    CWnd* SingleBrowserWindow() override { return singleShown ? single : nullptr; }
    BOOL OpenSingleMediaView() override {
        singleShown = openSucceeds;
        return openSucceeds;
    }
    void UpdateStatusText(const CMedia* media, int) override {
        ++statusUpdates;
        lastStatus = media;
    }
    // The files dropped or pasted for the import, one list a time.
    std::vector<std::vector<std::string>> imports;
    void ImportDroppedFiles(const std::vector<std::string>& paths) override { imports.push_back(paths); }
};

class GridWindow : public ::testing::Test {
  protected:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

    explicit GridWindow(std::vector<int> counts = {7, 0, 12, 30, 3}) : list(MakeGroups(counts)) {}

    void SetUp() override {
        parent.CreateEx(0, AfxRegisterWndClass(0), "grid", WS_POPUP | WS_VISIBLE,
                        CRect(0, 0, kWidth, kHeight), nullptr, 0);
        ASSERT_TRUE(grid.Create(&parent, CRect(0, 0, kWidth, kHeight), 1));
        grid.SetThumbSource(std::make_unique<ColourLoader>(), nullptr);
        grid.SetMediaList(&list);
        grid.SetThumbSize(132);
        Settle();
    }
    void TearDown() override {
        grid.DestroyWindow();
        parent.DestroyWindow();
    }

    // Lets the animation timers run out and the paints happen.
    void Settle() {
        test_support::PumpUntil([&] { return !grid.ScrollingInProgress(); }, 60);
        test_support::DispatchQueued();
        headless::PaintPending();
    }
    headless::Image Shot() {
        Settle();
        return headless::CaptureWindow(grid.GetSafeHwnd());
    }
    // The centre of a cell on the screen (the windows sit at the screen's origin).
    CPoint CentreOf(GridPosition position) {
        const RECT cell = grid.Layout().CellRect(position);
        return CPoint(cell.left + 66, cell.top + 66 - grid.ScrollBar().Position());
    }
    void ClickOn(GridPosition position, UINT modifier = 0) {
        const CPoint p = CentreOf(position);
        if (modifier) headless::PressKey(modifier);
        headless::Click(p.x, p.y);
        // The click is handled while the modifier is still down.
        test_support::DispatchQueued();
        if (modifier) headless::ReleaseKey(modifier);
        Settle();
    }

    test_support::ScopedFixedPitchScreen screen{1200, 900};
    CTagTable::NodeList list;
    CWnd parent;
    FakeFrame frame;
    CMediaGridView grid{frame};
};

}  // namespace gridtest
