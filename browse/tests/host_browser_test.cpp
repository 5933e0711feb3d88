// The media browser host over a library of the fixture pictures: the grid
// alone, the single-media view beside the grid and back, the map beside, above
// or without the grid, and the move of the one grid between the local and the
// cloud panel. The single-media browser's opens are read back from the library
// with sqlite3. Headless, with a fake main frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "browse/grid/GridContextMenu.h"
#include "browse/grid/GridThumbCache.h"
#include "browse/grid/MediaGridView.h"
#include "browse/host/GridSlider.h"
#include "browse/host/MediaBrowserWnd.h"
#include "browse/host/MediaScrollWnd.h"
#include "browse/host/SingleBrowserWnd.h"
#include "browse/tests/browse_test_util.h"
#include "browse/tests/browser_host_fake.h"
#include "browse/tests/grid_host_fake.h"
#include "browse/tests/map_fake_page.h"
#include "browse/web/GeoMapView.h"
#include "browse/web/WebServer.h"
#include "core/db/MediaTable.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/Headless.h"
#include "shell/skin/GraphSplitWnd.h"
#include "shell/skin/SkinContainer.h"
#include "shell/skin/SkinGdi.h"
#include "tests/support/Files.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Pump.h"

namespace {

// A pane of the frame: a plain child window that records what it was asked to open.
class FakePane : public ISingleMediaPane {
  public:
    // The pane keeps a reference to the frame's log, not a copy, so the log must outlive the pane.
    // The window is a visible child at the given rectangle, which lets tests measure where the
    // browser places it.
    FakePane(int type, CWnd* parent, const RECT& rect, std::vector<std::pair<int, std::int64_t>>& log)
        : m_type(type), m_log(log) {
        m_window.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, rect, parent, 0);
    }
    CWnd* Window() override { return &m_window; }
    // Logs the pane's own type with the id. Since all panes of a frame share one log, its order
    // shows which pane opened which medium. The second argument is ignored and the open succeeds
    // at once.
    BOOL OpenMedia(std::int64_t id, int) override {
        m_log.emplace_back(m_type, id);
        return TRUE;
    }
    // Turns every picture itself; the directions asked (true counter-clockwise).
    bool RotateShownImage(bool counterClockwise) override {
        rotations.push_back(counterClockwise);
        return true;
    }
    std::vector<bool> rotations;

  private:
    int m_type;
    std::vector<std::pair<int, std::int64_t>>& m_log;
    CWnd m_window;
};

// The hosts of the media browser and of its grid: the panes it makes, the skin controls and the slider, and
// the browser's single-media view for the grid.
class FakeFrame : public browsetest::FakeMediaBrowserHost, public browsetest::FakeGridHost {
  public:
    // While false, MakeMediaPane hands back null and the log stays empty. The single view still
    // has a pane then, as SingleViewCountsEachDistinctOpenOnce checks, so such tests read their
    // opens from the database instead.
    bool makesPanes = false;
    std::vector<std::pair<int, std::int64_t>> opened;  // (pane type, media id)
    int panesMade = 0;

    std::unique_ptr<ISingleMediaPane> MakeMediaPane(int type, CWnd* parent, const RECT& rect) override {
        if (!makesPanes) return nullptr;
        ++panesMade;
        return std::make_unique<FakePane>(type, parent, rect, opened);
    }

    // Null until SetUp has created the browser, so calls arriving during its creation are answered
    // as if there were no browser.
    CMediaBrowserWnd* browser = nullptr;
    // Keeps just the last state told for each control id. Reading an id that was never told gives
    // FALSE, because the map's [] inserts a zero.
    std::map<int, BOOL> controls;
    std::vector<int> sliderSizes;

    CSingleBrowserWnd* GetSingleBrowser() { return browser ? browser->SingleBrowser() : nullptr; }
    void EnableFrameControl(int id, BOOL enable) override { controls[id] = enable; }
    void SetThumbSizeSlider(int size) override { sliderSizes.push_back(size); }

    bool HasMediaBrowser() override { return browser != nullptr; }
    // The grid's way to the pane: the request goes on to the single view, and false tells the grid
    // that no view took the turn.
    bool RotateShownMedia(std::int64_t mediaId, bool counterClockwise) override {
        CSingleBrowserWnd* single = GetSingleBrowser();
        return single && single->RotateShownMedia(mediaId, counterClockwise);
    }
    void ReopenShownMedia(std::int64_t mediaId) override {
        if (CSingleBrowserWnd* single = GetSingleBrowser()) single->ReopenShownMedia(mediaId);
    }
    // A single view may exist without a pane, so both are checked before closing.
    void CloseShownMedia() override {
        CSingleBrowserWnd* single = GetSingleBrowser();
        if (single && single->Pane()) single->Pane()->CloseMedia();
    }
};

// For work that is already queued. Tests that wait for a timer use PumpUntil with a condition, or
// PumpPastTimers.
void Pump() {
    test_support::DispatchQueued();
}

// Parent coordinates let the tests compare with the host's 900 by 700 area directly, wherever the
// frame stands on the screen.
CRect InParent(CWnd* window) {
    RECT r{};
    GetRectInParent(window->m_hWnd, &r);
    return r;
}

class BrowserHost : public browsetest::ModelLibrary {
  protected:
    // Smaller than the 1200 by 900 screen below, so the whole host fits on it.
    static constexpr int kWidth = 900, kHeight = 700;

    // The order matters: the pictures are imported and the skin folder is set before the browser
    // is built, and the parent window exists before the map views and the browser are made on it.
    void SetUp() override {
        browsetest::ModelLibrary::SetUp();
        ids = ImportAll();
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        // The frame must be visible itself: IsWindowVisible is true for a child only when its
        // ancestors are visible too, so a hidden frame would fail the visibility checks.
        parent.CreateEx(0, AfxRegisterWndClass(0), "frame", WS_POPUP | WS_VISIBLE,
                        CRect(0, 0, kWidth, kHeight), nullptr, 0);
        // The map pane borrows a map page view (the stand-in HTML view without a display).
        model.SetGeoBrowserHooks(maptest::HiddenGeoViews(parent));
        // The frame is passed twice because it plays two roles, host of the browser and host of
        // its grid.
        host = std::make_unique<CMediaBrowserWnd>(frame, frame, &model);
        ASSERT_TRUE(host->Create(&parent, CRect(0, 0, kWidth, kHeight), 1));
        frame.browser = host.get();
        ASSERT_NE(host->Grid(), nullptr);
    }
    // Undoes SetUp backwards. The browser goes first, while the frame, the model and the parent
    // window it was built on still exist; the map page view goes before the parent it was made
    // with.
    void TearDown() override {
        host.reset();
        model.DropGeoBrowser(IGeoBrowser::kViewPage);
        parent.DestroyWindow();
        SetSkinFolder("");
        platform::ClearMessageBoxScript();
        browsetest::ModelLibrary::TearDown();
    }

    // The view of a kind showing all media by month, at a thumbnail size.
    CCategoryView* ShowAllMedia(int kind, int thumbSize) {
        // Selects the view, then fills it, then shows it: the model needs its current view and
        // list in place before ShowGridView. The size goes both to the view's record and to the
        // live grid, so the two agree from the start.
        CCategoryView* view = model.SetCurrentView(kind);
        view->thumbSize = thumbSize;
        model.SetShownList(true, model.GetMediaList(1));
        host->Grid()->SetThumbSize(thumbSize);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns one.
        EXPECT_TRUE(host->ShowGridView(TRUE));
        Pump();
        return view;
    }

    std::string PositionOf(std::int64_t id) const {
        // The tests read this column as the number of opens: "0" for a medium never opened, "1"
        // after the first open, "2" after it is opened again later.
        std::string out = Sql("select position from Tbl_Media where media_id=" + std::to_string(id) + ";");
        // The query's output ends in a line break, which would spoil the comparison with plain
        // text such as "1".
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    // The places view with the map beside the grid; null when it cannot show.
    CCategoryView* ShowPlacesMapBeside() {
        // The layout is set in the view's record and on the host before ShowGridView, which then
        // lays out map and grid together.
        CCategoryView* view = model.SetCurrentView(2);
        view->placesLayout = 1;
        host->SetEarthLayout(CMediaBrowserWnd::kMapBeside, true);
        const bool shown = host->ShowGridView(TRUE);
        Pump();
        return shown ? view : nullptr;
    }

    // The second medium of the first group that holds two.
    GridPosition SecondOfAGroup() const {
        // With groups of 1 and 3 items the answer is {1, 1}: group 0 is too small, and index 1 is
        // the second item. A null list ends the loop at once and lands in the failure below.
        const auto* list = host->Grid()->GetShownList();
        for (size_t g = 0; list && g < list->size(); ++g)
            if ((*list)[g]->childCount >= 2) return {int(g), 1};
        // Marks the test as failed but does not stop it; the caller goes on with a default
        // position.
        ADD_FAILURE() << "no group of two";
        return {};
    }

    // Declared before the windows, so it is built before them and destroyed after them. For the
    // same reason the frame stands above the browser that refers to it.
    test_support::ScopedFixedPitchScreen screen{1200, 900};
    FakeFrame frame;
    std::vector<std::int64_t> ids;
    CWnd parent;
    std::unique_ptr<CMediaBrowserWnd> host;
};

// The plain layout, with neither map nor single view: the local panel takes the whole host, and
// the grid gives up just the column of the scroll bar. No splitter exists, as there is nothing to
// divide.
TEST_F(BrowserHost, GridAloneFillsTheHost) {
    ShowAllMedia(1, 200);
    CMediaScrollWnd* panel = host->CurrentPanel();
    ASSERT_EQ(panel, host->LocalPanel());
    EXPECT_TRUE(panel->IsWindowVisible());
    EXPECT_EQ(InParent(panel), CRect(0, 0, kWidth, kHeight));
    EXPECT_EQ(InParent(host->Grid()).Width(), kWidth - CMediaScrollWnd::kBarColumn);
    EXPECT_EQ(host->Splitter(), nullptr);
    EXPECT_EQ(frame.controls[CMediaBrowserWnd::kAttachTagControl], TRUE);
    EXPECT_EQ(frame.controls[CMediaBrowserWnd::kGeotagControl], TRUE);
}

TEST_F(BrowserHost, SingleViewBesideTheGridThenBackWithTheSelectionKept) {
    CCategoryView* view = ShowAllMedia(1, 200);
    CMediaGridView* grid = host->Grid();
    // The second item, not the first, so that a view that merely fell back to the start of the
    // list would be noticed.
    const GridPosition second = SecondOfAGroup();
    ASSERT_TRUE(grid->SelectAndNotify(&second));
    ASSERT_TRUE(host->ShowSingleView());
    Pump();
    CSingleBrowserWnd* single = host->SingleBrowser();
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(view->singleViewLayout, 1);
    // The argument picks the direction: false asks for the minimum width, true for the minimum
    // height.
    const int gridMinimum = host->LocalPanel()->GetMinSize(false);
    // No split was stored for this view, so the grid gets its minimum width and that value is
    // written into the view's record.
    EXPECT_EQ(view->singleViewSplit, gridMinimum);
    EXPECT_EQ(InParent(host->LocalPanel()), CRect(0, 0, gridMinimum, kHeight));
    // Strictly greater, because the splitter takes some room between the grid and the single view.
    EXPECT_GT(InParent(single).left, gridMinimum);
    EXPECT_EQ(InParent(single).right, kWidth);
    EXPECT_EQ(grid->ThumbSize(), CMediaBrowserWnd::kSingleStripThumbSize);
    EXPECT_EQ(single->ShownPosition(), second);

    // Closing destroys the single view, so its pointer must not be used after this. The checks
    // below ask the host again.
    single->SendMessage(WM_COMMAND, CSingleBrowserWnd::kClose, 0);
    Pump();
    EXPECT_EQ(host->SingleBrowser(), nullptr);
    EXPECT_EQ(view->singleViewLayout, 0);
    // Back from the strip's size to the 200 given to ShowAllMedia; the frame's slider must be told
    // the same, which the last two checks read.
    EXPECT_EQ(grid->ThumbSize(), 200);
    EXPECT_EQ(InParent(host->LocalPanel()), CRect(0, 0, kWidth, kHeight));
    EXPECT_TRUE(host->LocalPanel()->IsWindowVisible());
    EXPECT_TRUE(grid->IsSelected(second.group, second.item));
    ASSERT_FALSE(frame.sliderSizes.empty());
    EXPECT_EQ(frame.sliderSizes.back(), 200);
}

// No frame panes here, so the opens are counted in the database. An open counts when the medium
// differs from the one now open, not once per medium: first, next, first again gives 2 for the
// first and 1 for the second.
TEST_F(BrowserHost, SingleViewCountsEachDistinctOpenOnce) {
    ShowAllMedia(3, 132);
    CMediaGridView* grid = host->Grid();
    const GridPosition first{0, 0};
    ASSERT_TRUE(grid->SelectAndNotify(&first));
    const std::int64_t firstId = grid->GetItemAt(first)->mediaId;
    ASSERT_TRUE(host->ShowSingleView());
    CSingleBrowserWnd* single = host->SingleBrowser();
    ASSERT_NE(single, nullptr);
    // The shown id changes at once, before the timer has opened anything. That is why the id is
    // checked directly and the count is waited for.
    EXPECT_EQ(single->ShownMediaId(), firstId);
    // The view opens the medium on a short timer; the open counts.
    EXPECT_TRUE(test_support::PumpUntil([&] { return PositionOf(firstId) == "1"; }, 60))
        << PositionOf(firstId);

    // The same medium again is not reopened: its open timer (at most 10 ms) would have run before a later
    // one.
    EXPECT_TRUE(single->OpenMedia(CSingleBrowserWnd::kFocused));
    // Waiting for the count to stay "1" needs a fixed point in time, since there is no event for
    // an open that does not happen.
    test_support::PumpPastTimers(10);
    EXPECT_EQ(PositionOf(firstId), "1");

    // Next, then back: each distinct open counts.
    single->SendMessage(WM_COMMAND, CSingleBrowserWnd::kNextButton, 0);
    const std::int64_t secondId = single->ShownMediaId();
    EXPECT_NE(secondId, firstId);
    EXPECT_TRUE(test_support::PumpUntil([&] { return PositionOf(secondId) == "1"; }, 60))
        << PositionOf(secondId);
    single->SendMessage(WM_COMMAND, CSingleBrowserWnd::kPrev, 0);
    EXPECT_EQ(single->ShownMediaId(), firstId);
    EXPECT_TRUE(test_support::PumpUntil([&] { return PositionOf(firstId) == "2"; }, 60))
        << PositionOf(firstId);
    ASSERT_NE(single->Pane(), nullptr);
}

// Leaves the view as it was, that is: the step is refused, and the medium and position shown stay
// the same. The view is not closed.
TEST_F(BrowserHost, NextOnTheLastMediumLeavesTheView) {
    ShowAllMedia(3, 132);
    CMediaGridView* grid = host->Grid();
    const auto* list = grid->GetShownList();
    ASSERT_NE(list, nullptr);
    // Indexes start at 0, so with 3 groups the last is 2, and a last group of 5 items ends at item
    // 4. This needs a list that is not empty.
    const int lastGroup = static_cast<int>(list->size()) - 1;
    const GridPosition last{lastGroup, (*list)[size_t(lastGroup)]->childCount - 1};
    ASSERT_TRUE(grid->SelectAndNotify(&last));
    ASSERT_TRUE(host->ShowSingleView());
    test_support::DispatchQueued();
    CSingleBrowserWnd* single = host->SingleBrowser();
    const std::int64_t shown = single->ShownMediaId();
    EXPECT_FALSE(single->OpenMedia(CSingleBrowserWnd::kNext));
    EXPECT_EQ(single->ShownMediaId(), shown);
    EXPECT_EQ(single->ShownPosition(), last);
}

// The file vanishes after the import, so the library still lists a medium whose picture is gone.
// Opening it must tell the user, make no view, count no open and mark the medium as missing.
TEST_F(BrowserHost, AMissingFileIsReportedAndNotOpened) {
    ShowAllMedia(3, 132);
    CMediaGridView* grid = host->Grid();
    const GridPosition first{0, 0};
    ASSERT_TRUE(grid->SelectAndNotify(&first));
    CMedia* media = grid->GetItemAt(first);
    std::string path;
    auto* table = dynamic_cast<CMediaTable*>(db.GetTable("Tbl_Media", FALSE));
    ASSERT_TRUE(table && table->GetFilePath(media->mediaId, path));
    // The fixture pictures are shared by the whole test program: the file goes aside and comes back.
    const std::string aside = dir.File("aside.jpg");
    // Copy and remove instead of a rename, which fails when the temporary folder lies on another
    // file system.
    std::filesystem::copy_file(path, aside);
    ASSERT_TRUE(std::filesystem::remove(path)) << path;
    std::string told;
    // Answers the box at once, so no one has to press a button, and keeps its text. The handler
    // refers to a local string, so the former handler must be back before this test ends.
    auto before = platform::SetMessageBoxHandler([&](HWND, const char* text, const char*, UINT) {
        told = text;
        return IDOK;
    });
    // Not an ASSERT: returning here would leave the shared picture missing and the handler in
    // place for later tests.
    EXPECT_FALSE(host->ShowSingleView());
    platform::SetMessageBoxHandler(before);
    // Put back before the checks that follow, so that their outcome cannot affect the other tests'
    // fixture.
    std::filesystem::copy_file(aside, path);
    EXPECT_EQ(told, "The media does not exist.");
    EXPECT_EQ(host->SingleBrowser(), nullptr);
    EXPECT_EQ(PositionOf(media->mediaId), "0");
    EXPECT_NE(media->status & CSingleBrowserWnd::kMissingBit, 0);
}

// While the map shows, the map pages' picture of the focused medium is the browser's grid's focused medium,
// served by the local web server.
TEST_F(BrowserHost, TheMapPagesShowTheFocusedMediumOfTheBrowsersGrid) {
    ASSERT_NE(ShowPlacesMapBeside(), nullptr);
    ASSERT_NE(host->EarthPane(), nullptr);
    CWebServer* server = CWebServer::Instance();
    ASSERT_NE(server, nullptr);
    // Port 0 lets the system choose a free port, so parallel runs do not collide; the real number
    // is read back from Port().
    server->SetPreferredPort(0);
    server->Start();
    ASSERT_NE(server->Port(), 0);
    const auto viewThumbnail = [&] {
        test_support::TempDir dir{"view-thumb"};
        const std::string file = dir.File("thumb.jpg");
        // The request runs on another thread because this one has to go on dispatching messages
        // while the server answers. Waiting here without pumping could hold up any part of the
        // answer that needs this thread, until curl gives up after 5 seconds.
        auto fetched = std::async(std::launch::async, [&] {
            return test_support::CommandOutput("curl -s --max-time 5 -o " + test_support::Quote(file) +
                                               " -w '%{http_code}' 'http://" + server->HostName() + "/" +
                                               server->Secret() + "/getviewthumb'");
        });
        while (fetched.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            Pump();
        const std::string status = fetched.get();
        // The body went to the file and only the status code to the output. A good answer is
        // turned into format and size, such as "JPEG 220 165"; any other returns its code, such as
        // "404".
        return status == "200"
                   ? test_support::CommandOutput(test_support::MagickProgram("identify") +
                                                 " -format '%m %w %h' " + test_support::Quote(file))
                   : status;
    };
    EXPECT_EQ(viewThumbnail(), "404") << "no medium is focused";

    CMediaGridView* grid = host->Grid();
    const GridPosition position{0, 0};
    ASSERT_TRUE(grid->SelectAndNotify(&position));
    const CMedia* focused = grid->GetFocusedItem(nullptr);
    ASSERT_NE(focused, nullptr);
    // The expected size comes from the grid's own cache for the same medium, so the check holds
    // whatever the shape of the picture.
    const std::unique_ptr<CImgBlock> expected = grid->GetThumbCache()->LoadThumbnail(*focused, 220);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(viewThumbnail(),
              "JPEG " + std::to_string(expected->width) + " " + std::to_string(expected->height));
}

// Walks one browser through the layouts in turn: beside, above, map alone, beside again, then no
// map. Each step starts from the state the last one left, so their order is part of the test.
TEST_F(BrowserHost, MapBesideAboveAndAloneAndLeavingIt) {
    ASSERT_NE(ShowPlacesMapBeside(), nullptr);
    CWnd* earth = host->EarthPane();
    ASSERT_NE(earth, nullptr);
    const int gridMinimum = host->LocalPanel()->GetMinSize(false);
    // No stored split: the grid gets its minimum width, the map the rest.
    EXPECT_EQ(InParent(host->LocalPanel()), CRect(0, 0, gridMinimum, kHeight));
    EXPECT_EQ(InParent(earth).right, kWidth);
    EXPECT_TRUE(earth->IsWindowVisible());
    // With the map beside the grid, tagging is off while geotagging stays on. Geotagging goes off
    // too once the grid is hidden, and returns with it.
    EXPECT_EQ(frame.controls[CMediaBrowserWnd::kAttachTagControl], FALSE);
    EXPECT_EQ(frame.controls[CMediaBrowserWnd::kGeotagControl], TRUE);

    host->SetEarthLayout(CMediaBrowserWnd::kMapAbove, true);
    ASSERT_TRUE(host->ShowEarthView());
    const int gridMinHeight = host->LocalPanel()->GetMinSize(true);
    // No stored split: the split goes as low as the grid's minimum height allows.
    EXPECT_EQ(InParent(host->LocalPanel()).top, kHeight - gridMinHeight);
    EXPECT_EQ(InParent(earth).top, 0);

    // The second argument says whether the grid shows. Without it the map fills the host, though
    // the layout is still the one with the map above.
    host->SetEarthLayout(CMediaBrowserWnd::kMapAbove, false);
    ASSERT_TRUE(host->ShowEarthView());
    EXPECT_FALSE(host->LocalPanel()->IsWindowVisible());
    EXPECT_EQ(InParent(earth), CRect(0, 0, kWidth, kHeight));
    EXPECT_EQ(frame.controls[CMediaBrowserWnd::kGeotagControl], FALSE);

    // Leaving the map: queued map messages never reach the hidden pane.
    host->SetEarthLayout(CMediaBrowserWnd::kMapBeside, true);
    ASSERT_TRUE(host->ShowEarthView());
    EXPECT_EQ(frame.controls[CMediaBrowserWnd::kGeotagControl], TRUE);
    ::PostMessageA(earth->m_hWnd, WM_USER + 1803, 0, 0);
    ::PostMessageA(earth->m_hWnd, WM_USER + 1805, 0, 0);
    // The two messages posted above are still queued, as nothing has been dispatched since;
    // leaving the map has to remove them.
    ASSERT_TRUE(host->ShowGridView(FALSE));
    MSG msg;
    // Looks without removing, and just at this window and a range that holds both posted numbers,
    // 1803 and 1805. FALSE means neither is left.
    EXPECT_FALSE(::PeekMessageA(&msg, earth->m_hWnd, WM_USER + 1800, WM_USER + 1810, PM_NOREMOVE));
    EXPECT_FALSE(earth->IsWindowVisible());
    EXPECT_EQ(host->Splitter(), nullptr);
}

// The frame reads the library shown again (another program's changes were merged into it): the views let go
// of the lists before they are freed, and the grid shows the new lists.
TEST_F(BrowserHost, TheViewsLetGoOfTheListsThatAreReadAgain) {
    // Walks each group until GetItemAt gives null; an absent group ends at its first item. The
    // limit of 100 groups must exceed what the fixture yields. Sorting is needed because the grid
    // orders by month, not by id.
    const auto shownIds = [this] {
        std::vector<std::int64_t> shown;
        for (int group = 0; group < 100; ++group)
            for (int item = 0; CMedia* media = host->Grid()->GetItemAt({group, item}); ++item)
                shown.push_back(media->mediaId);
        std::sort(shown.begin(), shown.end());
        return shown;
    };
    frame.makesPanes = true;
    ShowAllMedia(1, 132);
    std::vector<std::int64_t> expected = ids;
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(shownIds(), expected);
    const GridPosition first{0, 0};
    ASSERT_TRUE(host->Grid()->SelectAndNotify(&first));
    ASSERT_TRUE(host->ShowSingleView());
    Pump();
    // Deleted directly in the database, so the lists in memory still hold the medium until they
    // are read again.
    SqlWrite("delete from Tbl_Media where media_id=" + std::to_string(expected.front()) + ";");
    // The list is sorted, so its front is the very id just deleted.
    expected.erase(expected.begin());

    // Must come before FreeLists: grid and single view point into the lists, and freeing them
    // first would leave those pointers dangling.
    host->DropLibraryViews();
    EXPECT_EQ(host->SingleBrowser(), nullptr);
    model.FreeLists();
    host->Grid()->Invalidate();
    Pump();  // a paint meanwhile finds no view to draw
    ShowAllMedia(1, 132);
    EXPECT_EQ(shownIds(), expected);
}

// The flag, not the panel now in front, decides the target: flag false switches to the cloud
// panel, flag true to the local one. So two calls with false both end at the cloud, and the call
// with true goes back. The same grid window moves each time.
TEST_F(BrowserHost, CloudPanelIsMadeOnceAndTakesTheGrid) {
    ShowAllMedia(1, 132);
    CMediaGridView* grid = host->Grid();
    SetCloudLibraryShown(false);
    ASSERT_TRUE(host->SwitchLibraryView());
    CWebMediaScrollWnd* cloud = host->CloudPanel();
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(host->CurrentPanel(), cloud);
    EXPECT_EQ(grid->GetParent(), cloud);
    // The cast makes both sides the address of the same base interface, which may differ from the
    // address of the slider object itself.
    EXPECT_EQ(&grid->ScrollBar(), static_cast<IGridScrollBar*>(cloud->Bar()));
    EXPECT_FALSE(host->LocalPanel()->IsWindowVisible());

    // The frame has not changed its flag yet: asking again changes nothing.
    ASSERT_TRUE(host->SwitchLibraryView());
    EXPECT_EQ(host->CloudPanel(), cloud);
    EXPECT_EQ(grid->GetParent(), cloud);

    SetCloudLibraryShown(true);
    ASSERT_TRUE(host->SwitchLibraryView());
    // The flag outlives this test, so it is put back before the checks.
    SetCloudLibraryShown(false);
    EXPECT_EQ(host->CurrentPanel(), host->LocalPanel());
    EXPECT_EQ(grid->GetParent(), host->LocalPanel());
    EXPECT_EQ(&grid->ScrollBar(), static_cast<IGridScrollBar*>(host->LocalPanel()->Bar()));
    EXPECT_EQ(host->CloudPanel(), cloud);
}

}  // namespace

namespace {

// False also when the layout has no such element. The test below therefore first sees both buttons
// enabled, which proves they exist, before it expects them disabled.
bool ButtonEnabled(CMediaScrollWnd* panel, int id) {
    auto* element = dynamic_cast<SkinElement*>(panel->Layout()->FindElementById(id));
    return element && element->enabled;
}

TEST_F(BrowserHost, StepButtonsFollowTheBarAndMoveOneRow) {
    ShowAllMedia(3, 132);
    CMediaScrollWnd* panel = host->LocalPanel();
    CGridSlider* bar = panel->Bar();
    ASSERT_GT(bar->Maximum(), 0) << "the fixture must be taller than the host";
    EXPECT_TRUE(bar->IsWindowVisible());
    EXPECT_TRUE(ButtonEnabled(panel, CMediaScrollWnd::kLineUp));
    EXPECT_TRUE(ButtonEnabled(panel, CMediaScrollWnd::kLineDown));

    // At the top the up button does nothing; down moves one row (cell plus gap).
    panel->SendMessage(WM_COMMAND, CMediaScrollWnd::kLineUp, 0);
    EXPECT_EQ(bar->Position(), 0);
    panel->SendMessage(WM_COMMAND, CMediaScrollWnd::kLineDown, 0);
    // One row, but never past the end: with a pitch of 140 and a maximum of 90 the bar would stand
    // at 90.
    EXPECT_EQ(bar->Position(), std::min(host->Grid()->Layout().Pitch(), bar->Maximum()));
    // The bar already holds its target while the grid is still gliding there; the resize below
    // should not meet a scroll in progress.
    test_support::PumpUntil([&] { return !host->Grid()->ScrollingInProgress(); }, 60);

    // Content that fits: the bar hides and the buttons are disabled.
    host->SetWindowPos(nullptr, 0, 0, kWidth, 4000, SWP_NOZORDER | SWP_NOMOVE);
    Pump();
    EXPECT_EQ(bar->Maximum(), 0);
    EXPECT_FALSE(bar->IsWindowVisible());
    EXPECT_FALSE(ButtonEnabled(panel, CMediaScrollWnd::kLineUp));
    EXPECT_FALSE(ButtonEnabled(panel, CMediaScrollWnd::kLineDown));
}

// The first size gives the reference positions. At the second, smaller one the panel itself still
// follows the host, but its bar and grid keep their rectangles instead of being squeezed further.
TEST_F(BrowserHost, APanelBelowItsDesignSizeLeavesTheBarAndTheGridWhereTheyAre) {
    ShowAllMedia(3, 132);
    CMediaScrollWnd* panel = host->LocalPanel();
    host->SetWindowPos(nullptr, 0, 0, 190, 150, SWP_NOZORDER | SWP_NOMOVE);
    const CRect bar = InParent(panel->Bar());
    const CRect grid = InParent(host->Grid());
    host->SetWindowPos(nullptr, 0, 0, 120, 90, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_EQ(InParent(panel), CRect(0, 0, 120, 90));
    EXPECT_EQ(InParent(panel->Bar()), bar);
    EXPECT_EQ(InParent(host->Grid()), grid);
}

}  // namespace

namespace {

TEST_F(BrowserHost, APhotoThenAVideoReplacesThePane) {
    frame.makesPanes = true;
    ShowAllMedia(3, 132);
    CMediaGridView* grid = host->Grid();
    const GridPosition second = SecondOfAGroup();
    const GridPosition first{second.group, 0};
    // Changed in memory alone; the file is still a picture. This is enough, as the browser picks
    // the pane by this field and the fake pane never reads the file.
    grid->GetItemAt(second)->mediaType = kVideoMedia;  // the next medium plays as a video
    ASSERT_TRUE(grid->SelectAndNotify(&first));
    ASSERT_TRUE(host->ShowSingleView());
    CSingleBrowserWnd* single = host->SingleBrowser();
    EXPECT_EQ(single->PaneType(), kPhotoMedia);
    // Each pane opens its medium on a short timer.
    EXPECT_TRUE(test_support::PumpUntil([&] { return frame.opened.size() == 1; }, 60));
    single->SendMessage(WM_COMMAND, CSingleBrowserWnd::kNextButton, 0);
    EXPECT_TRUE(test_support::PumpUntil([&] { return frame.opened.size() == 2; }, 60));
    EXPECT_EQ(single->PaneType(), kVideoMedia);
    // One pane per kind: a video cannot go into the photo pane, so a second is made.
    EXPECT_EQ(frame.panesMade, 2);
    const std::vector<std::pair<int, std::int64_t>> expected{{kPhotoMedia, grid->GetItemAt(first)->mediaId},
                                                             {kVideoMedia, grid->GetItemAt(second)->mediaId}};
    EXPECT_EQ(frame.opened, expected);
    // The pane fills the browser below its bar.
    CRect client;
    single->GetClientRect(&client);
    EXPECT_EQ(InParent(single->PaneWindow()), CRect(0, single->BarHeight(), client.right, client.bottom));
}

TEST_F(BrowserHost, ReleasingTheElasticThumbStopsTheGridWhereItGot) {
    ShowAllMedia(3, 132);
    // A lower host leaves more content outside the grid, so that there is something to scroll.
    host->SetWindowPos(nullptr, 0, 0, kWidth, 400, SWP_NOZORDER | SWP_NOMOVE);
    Pump();
    CGridSlider* bar = host->LocalPanel()->Bar();
    ASSERT_GT(bar->Maximum(), 0);
    CRect onScreen;
    bar->GetWindowRect(&onScreen);
    const RECT thumb = bar->ThumbRect();
    // The thumb's rectangle is relative to the bar, while the mouse works in screen coordinates,
    // so the bar's corner is added. A thumb from 100 to 140 in a bar at 50 is pressed at 170.
    const int x = onScreen.left + (thumb.left + thumb.right) / 2;
    const int y = onScreen.top + (thumb.top + thumb.bottom) / 2;
    platform::ui::headless::PressButton(WM_LBUTTONDOWN, x, y);
    Pump();
    // One move of 30 pixels and then no more: the scrolling that follows comes from the timer, not
    // from further mouse messages.
    platform::ui::headless::MoveMouse(x, y + 30);
    EXPECT_TRUE(test_support::PumpUntil([&] { return bar->Position() > 0; }, 60))
        << "the grid scrolls while the thumb is pulled";
    platform::ui::headless::ReleaseButton(WM_LBUTTONUP, x, y + 30);
    Pump();
    const int stopped = bar->Position();
    // The scrolling's timer (10 ms) would have ticked again before a later one.
    test_support::PumpPastTimers(10);
    EXPECT_EQ(bar->Position(), stopped) << "released, the grid stops";
    // The thumb was pulled away from its place; after the release it must sit where the reached
    // position puts it.
    EXPECT_EQ(bar->ThumbRect().top, bar->GetThumbPos(stopped).y);
}

}  // namespace

namespace {

// The single view takes the place of the map, which is hidden and not destroyed. Closing must
// restore the map layout with its splitter, not the grid alone.
TEST_F(BrowserHost, ClosingTheSingleViewInThePlacesMapBringsTheMapBack) {
    CCategoryView* view = ShowPlacesMapBeside();
    ASSERT_NE(view, nullptr);
    CMediaGridView* grid = host->Grid();
    ASSERT_NE(grid->GetShownList(), nullptr);
    ASSERT_FALSE(grid->GetShownList()->empty());
    const GridPosition first{0, 0};
    ASSERT_TRUE(grid->SelectAndNotify(&first));
    ASSERT_TRUE(host->ShowSingleView());
    Pump();
    EXPECT_FALSE(host->EarthPane()->IsWindowVisible());
    host->SingleBrowser()->SendMessage(WM_COMMAND, CSingleBrowserWnd::kClose, 0);
    Pump();
    EXPECT_EQ(host->SingleBrowser(), nullptr);
    EXPECT_EQ(view->singleViewLayout, 0);
    EXPECT_TRUE(host->EarthPane()->IsWindowVisible());
    EXPECT_TRUE(host->LocalPanel()->IsWindowVisible());
    ASSERT_NE(host->Splitter(), nullptr);
    EXPECT_EQ(InParent(host->EarthPane()).right, kWidth);
}

}  // namespace

TEST_F(BrowserHost, TheGridsRotateCommandGoesToThePaneShowingThePicture) {
    frame.makesPanes = true;
    ShowAllMedia(3, 132);
    CMediaGridView* grid = host->Grid();
    // Group from the helper, item 0: the medium must be a still picture the pane can be asked to
    // turn.
    const GridPosition first{SecondOfAGroup().group, 0};
    ASSERT_TRUE(grid->SelectAndNotify(&first));
    ASSERT_TRUE(host->ShowSingleView());
    ASSERT_TRUE(test_support::PumpUntil([&] { return frame.opened.size() == 1; }, 60));
    // The cast succeeds only if the browser really uses the pane the frame made, the one that
    // records the turns.
    auto* pane = dynamic_cast<FakePane*>(host->SingleBrowser()->Pane());
    ASSERT_NE(pane, nullptr);
    const std::int64_t id = grid->GetItemAt(first)->mediaId;
    std::string path;
    auto* media = dynamic_cast<CMediaTable*>(db.GetTable("Tbl_Media", FALSE));
    ASSERT_TRUE(media && media->GetFilePath(id, path));
    const std::string before = test_support::ReadFileText(path);
    // The command goes from the grid to the frame's RotateShownMedia, then through the single view
    // to the pane. Turning both ways in a row shows that the direction survives the trip, and in
    // the right order.
    grid->OnMediaCommand(gridcmd::kRotateCounterClockwise);
    grid->OnMediaCommand(gridcmd::kRotateClockwise);
    EXPECT_EQ(pane->rotations, (std::vector<bool>{true, false}));
    // The pane turned it: the grid left the file alone.
    EXPECT_TRUE(test_support::ReadFileText(path) == before) << "the file is unchanged";
}
