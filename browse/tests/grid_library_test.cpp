// The grid over a real library: thumbnails decoded from thumbdb, on the UI thread and by the worker with its
// own connection, and the missing-file marks written back in one transaction (read back with sqlite3).
#include <sqlite3.h>

#include "browse/grid/LibraryThumbLoader.h"
#include "browse/grid/ThumbWorker.h"
#include "browse/tests/browse_test_util.h"
#include "browse/tests/grid_view_support.h"
#include "media/image/ImgBlock.h"
#include "shell/skin/SkinContainer.h"

namespace {

using namespace browsetest;
namespace headless = platform::ui::headless;

// Puts a real grid window over the imported library. The tests index ids up to 2, so the import
// has to yield at least three media.
class GridLibrary : public ModelLibrary {
  protected:
    void SetUp() override {
        ModelLibrary::SetUp();
        ids = ImportAll();
        model.SetCurrentView(kTagCategory);
        parent.CreateEx(0, AfxRegisterWndClass(0), "grid", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600),
                        nullptr, 0);
        // A failed assertion here returns from SetUp and gtest skips the test body, but TearDown
        // still runs.
        ASSERT_TRUE(grid.Create(&parent, CRect(0, 0, 800, 600), 1));
    }
    void TearDown() override {
        // Child before parent, and both before the base fixture takes down the model the grid was
        // given a pointer to.
        grid.DestroyWindow();
        parent.DestroyWindow();
        ModelLibrary::TearDown();
    }
    // With threaded false the thumbnails are decoded by the time this returns; with true the cache
    // has a worker, and the caller must pump messages until they arrive.
    void Show(bool threaded) {
        grid.SetTagModel(&model, threaded);
        grid.SetMediaList(model.GetMediaList(kTagCategory));
        grid.SetThumbSize(132);
    }
    void PumpUntilDecoded(size_t count) {
        test_support::PumpUntil([&] { return grid.GetThumbCache()->DecodedCount() >= count; }, 60);
    }

    // Members are built in this order and destroyed in reverse: the screen has to exist before the
    // windows, and the host before the grid constructed from it.
    test_support::ScopedFixedPitchScreen screen{1200, 900};
    std::vector<std::int64_t> ids;
    CWnd parent;
    FakeGridHost host;
    CMediaGridView grid{host};
};

TEST_F(GridLibrary, MissingMarksFollowTheFilesInOneTransaction) {
    Show(false);
    // One cell for each imported medium, so the search below can find ids[2] without scrolling.
    ASSERT_EQ(grid.GetThumbCache()->Cells().size(), ids.size());
    // One file is gone (its row names another file); another is marked missing although its file exists.
    SqlWrite("update Tbl_Attrib set file_name='gone.jpg' where media_id=" + std::to_string(ids[1]) + ";");
    SqlWrite("update Tbl_Media set status=status|4 where media_id=" + std::to_string(ids[2]) + ";");
    CMedia* marked = nullptr;
    for (const auto& cell : grid.GetThumbCache()->Cells())
        if (cell.media->mediaId == ids[2]) marked = cell.media;
    ASSERT_NE(marked, nullptr);
    // The SQL above changes only the row, not the CMedia already loaded, so the bit is set here
    // too and memory and database agree before the check.
    marked->status |= 4;
    int commits = 0;
    // SQLite calls the hook at each commit on this connection. The lambda captures nothing, so
    // that it converts to the plain function pointer SQLite takes; the counter travels through the
    // void pointer.
    sqlite3_commit_hook(
        db.GetConnection(FALSE)->Handle(),
        [](void* count) {
            ++*static_cast<int*>(count);
            // Zero lets the commit proceed; any other value would turn it into a rollback.
            return 0;
        },
        &commits);
    EXPECT_TRUE(grid.CheckMissingFiles(false));
    // The hook holds the address of a local variable, so it is removed before that goes out of
    // scope.
    sqlite3_commit_hook(db.GetConnection(FALSE)->Handle(), nullptr, nullptr);
    EXPECT_EQ(commits, 1);
    // Rows come back by ascending id, whichever of the two was imported first. With ids[1] = 2 and
    // ids[2] = 3 the expected text is 2|4 and then 3|0: the mark set for the lost file, cleared
    // for the present one.
    EXPECT_EQ(Sql("select media_id, status & 4 from Tbl_Media where media_id in (" + std::to_string(ids[1]) +
                  "," + std::to_string(ids[2]) + ") order by media_id;"),
              std::to_string(std::min(ids[1], ids[2])) + "|" + (ids[1] < ids[2] ? "4" : "0") + "\n" +
                  std::to_string(std::max(ids[1], ids[2])) + "|" + (ids[1] < ids[2] ? "0" : "4") + "\n");
    // The check clears the bit in the loaded object as well as in the row.
    EXPECT_EQ(marked->status & 4, 0);
    // Nothing left to change: no transaction at all.
    commits = 0;
    EXPECT_FALSE(grid.CheckMissingFiles(false));
}

TEST_F(GridLibrary, ThumbnailsComeFromThumbdbOnThisThread) {
    Show(false);
    // No messages are pumped before this count, so the decoding must have happened inside Show.
    EXPECT_EQ(grid.GetThumbCache()->DecodedCount(), ids.size());
    const auto& entry = grid.GetThumbCache()->Entries().front();
    ASSERT_NE(entry.image, nullptr);
    // A 132-pixel cell leaves 2 pixels free on each side of the picture: 132 - 2 x 2 = 128.
    EXPECT_LE(entry.image->width, 128);
    EXPECT_LE(entry.image->height, 128);
}

// Not derived from GridLibrary, whose SetUp would already have imported the pictures by another
// route.
class GridTaggedLibrary : public ModelLibrary {};

TEST_F(GridTaggedLibrary, TheSelectionIsNamedAfterTheFocusedMediumsFirstTag) {
    ops.BeginImport();
    db.BeginTransaction(nullptr, FALSE);
    for (const FixturePicture& p : FixturePictures()) {
        auto object = PreparedPicture(FixturePath(p.path));
        ASSERT_TRUE(object) << p.path;
        ASSERT_TRUE(ops.ImportIntoFolderTag(object.get())) << p.path;
    }
    model.SetCurrentView(kTagCategory);
    ops.RefreshAfterImport();
    test_support::ScopedFixedPitchScreen screen{1200, 900};
    CWnd parent;
    parent.CreateEx(0, AfxRegisterWndClass(0), "grid", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr,
                    0);
    FakeGridHost host;
    CMediaGridView grid{host};
    ASSERT_TRUE(grid.Create(&parent, CRect(0, 0, 800, 600), 1));
    grid.SetTagModel(&model, false);
    grid.SetMediaList(model.GetMediaList(kTagCategory));
    grid.SetThumbSize(132);
    // Preset to something else, so that the empty result shows the call really writes to the
    // string.
    std::string name = "x";
    grid.GetSelectionTagName(&name);
    EXPECT_EQ(name, "");  // no focus
    // stoll stops at the line end after the digits, and throws if the query finds no row.
    const std::int64_t id =
        std::stoll(Sql("select a.media_id from Tbl_Attrib a where a.file_name='b1.jpg';"));
    GridPosition position;
    ASSERT_TRUE(grid.FindItemById(id, &position));
    ASSERT_TRUE(grid.SelectAndNotify(&position));
    grid.GetSelectionTagName(&name);
    EXPECT_EQ(name, "trip");
    // These windows are locals that no TearDown knows of, so the test destroys them itself, child
    // first.
    grid.DestroyWindow();
    parent.DestroyWindow();
}

// Records command ids in order instead of acting on them.
class ImportFrame : public FakeGridHost {
  public:
    std::vector<UINT> commands;
    void SendFrameCommand(UINT id) override { commands.push_back(id); }
};

// Imports nothing and sets no media list, so each test decides when the library is first shown.
class GridEmptyLibrary : public ModelLibrary {
  protected:
    void SetUp() override {
        ModelLibrary::SetUp();
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        model.SetCurrentView(kTagCategory);
        parent.CreateEx(0, AfxRegisterWndClass(0), "grid", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600),
                        nullptr, 0);
        ASSERT_TRUE(grid.Create(&parent, CRect(0, 0, 800, 600), 1));
        grid.SetTagModel(&model, false);
        grid.SetThumbSize(132);
    }
    void TearDown() override {
        grid.DestroyWindow();
        parent.DestroyWindow();
        SetSkinFolder("");
        ModelLibrary::TearDown();
    }

    test_support::ScopedFixedPitchScreen screen{1200, 900};
    CWnd parent;
    ImportFrame frame;
    CMediaGridView grid{frame};
};

TEST_F(GridEmptyLibrary, AnEmptyLibraryShowsTheImportButtonWhichAsksTheFrameToImport) {
    // Called for its effect on the model; the result is not needed, since the grid is told to
    // reload from the model next.
    model.GetMediaList(kTagCategory);
    grid.ReloadAndShow(nullptr);
    CWnd* button = grid.GetDlgItem(CMediaGridView::kImportButtonId);
    ASSERT_NE(button, nullptr);
    CRect rect;
    button->GetWindowRect(&rect);
    EXPECT_EQ(rect.Width(), 240);
    // Centred in the 800 x 600 window, whose origin is the screen's: the left edge is at 400 - 240
    // / 2 = 280.
    EXPECT_EQ(rect.left, 400 - 120);
    EXPECT_EQ(rect.top, 300 - rect.Height() / 2);
    headless::Click(rect.CenterPoint().x, rect.CenterPoint().y);
    // The click is only queued until messages are dispatched; without this the command list would
    // still be empty.
    test_support::DispatchQueued();
    EXPECT_EQ(frame.commands, std::vector<UINT>{16111});

    // Media in the library: the button goes.
    ImportAll();
    // Drops the lists built while the library was empty, so that the next call builds them with
    // the imported media.
    model.FreeAllMediaList();
    model.GetMediaList(kTagCategory);
    grid.ReloadAndShow(nullptr);
    EXPECT_EQ(grid.GetDlgItem(CMediaGridView::kImportButtonId), nullptr);
}

class GridLibraryThreads : public GridLibrary {};

TEST_F(GridLibraryThreads, TheWorkerDecodesOnItsOwnConnectionAndPostsArrivals) {
    Show(true);
    ASSERT_NE(grid.GetThumbCache()->Worker(), nullptr);
    PumpUntilDecoded(ids.size());
    EXPECT_EQ(grid.GetThumbCache()->DecodedCount(), ids.size());
    // The arrivals were drawn: the first cell is no longer background in its middle.
    headless::PaintPending();
    const auto shot = headless::CaptureWindow(grid.GetSafeHwnd());
    // The middle of cell (0, 0), which starts at (23, 36) and is 132 wide; 0xE6E6E6 is the grid's
    // background.
    EXPECT_NE(shot.At(23 + 66, 36 + 66), 0xE6E6E6u);
}

// A loader that waits until released, so the test sees the UI thread go on while the worker decodes.
class GateLoader : public IThumbLoader {
  public:
    explicit GateLoader(std::shared_ptr<std::atomic<bool>> open) : m_open(std::move(open)) {}
    std::unique_ptr<CImgBlock> Load(const CMedia& media, int size) override {
        // Nothing but the flag ends this loop, so a test that leaves it false leaves the worker
        // thread in here.
        while (!*m_open)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return gridtest::ColourLoader().Load(media, size);
    }

  private:
    // Shared with the test, so the flag stays alive for as long as a loader on the worker thread
    // reads it.
    std::shared_ptr<std::atomic<bool>> m_open;
};

class GridWorkerThreads : public gridtest::GridWindow {};

TEST_F(GridWorkerThreads, RenderingNeverWaitsForTheWorker) {
    auto open = std::make_shared<std::atomic<bool>>(false);
    // The worker takes a factory rather than a loader. The null first argument leaves no loader
    // for the UI thread, so a thumbnail can come only through the gate.
    grid.SetThumbSource(nullptr,
                        std::make_unique<CThumbWorker>([open] { return std::make_unique<GateLoader>(open); },
                                                       grid.GetSafeHwnd()));
    // While the worker is stuck in a decode, the grid still renders, scrolls and paints.
    grid.ResetAndScrollTo(0);
    EXPECT_TRUE(grid.ScrollByRow(true));
    Settle();
    EXPECT_EQ(grid.GetThumbCache()->DecodedCount(), 0u);
    EXPECT_GT(grid.GetThumbCache()->Worker()->Pending(), 0u);
    *open = true;
    test_support::PumpUntil(
        [&] { return grid.GetThumbCache()->DecodedCount() >= grid.GetThumbCache()->Cells().size(); }, 60);
    EXPECT_EQ(grid.GetThumbCache()->DecodedCount(), grid.GetThumbCache()->Cells().size());
    headless::PaintPending();
    const auto shot = headless::CaptureWindow(grid.GetSafeHwnd());
    const int position = grid.ScrollBar().Position();
    const auto& cells = grid.GetThumbCache()->Cells();
    // Image rectangles are in content coordinates. After one row of scrolling the position is 140,
    // so row 0 is passed over and row 1, with images from 178, is the first fully below the top
    // edge.
    const auto& first =
        *std::find_if(cells.begin(), cells.end(), [&](const auto& c) { return c.imageRect.top >= position; });
    // 20 pixels inside the picture, clear of its edge: 178 - 140 + 20 = 58 in the window.
    const int y = first.imageRect.top - position + 20;
    ASSERT_TRUE(y >= 0 && y < kHeight);
    EXPECT_EQ(shot.At(first.imageRect.left + 20, y), gridtest::ColourOf(first.media->mediaId));
}

TEST_F(GridWorkerThreads, ArrivalsForAGridThatIsGoneAreFreed) {
    auto open = std::make_shared<std::atomic<bool>>(true);
    grid.SetThumbSource(nullptr,
                        std::make_unique<CThumbWorker>([open] { return std::make_unique<GateLoader>(open); },
                                                       grid.GetSafeHwnd()));
    // Requests thumbnails but pumps no messages afterwards, so arrivals may still be queued when
    // the window goes. TearDown destroys the grid again, which must therefore tolerate having no
    // window.
    grid.ResetAndScrollTo(0);
    // Destroying the window stops the worker and drops the queued arrivals (the sanitizer sees no leak).
    grid.DestroyWindow();
    EXPECT_EQ(grid.GetThumbCache()->Worker(), nullptr);
}

}  // namespace
