// The grid over a library of its own copies of the fixture pictures (the commands delete and rotate files),
// with recording command hooks and a host that counts what the commands ask of it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "browse/grid/MediaGridView.h"
#include "browse/tests/browse_test_util.h"
#include "browse/tests/grid_host_fake.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/ui/Headless.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/Pump.h"

namespace gridcmdtest {

// Sets up a working grid for tests of its commands: the import fills the library, the model builds
// lists from it, and the grid shows them in a headless window. The grid puts its questions to the
// frame, which answers from plain fields and notes requests, while the hooks note questions,
// messages, menus and wallpapers in the fixture. A test selects cells with synthetic clicks, runs
// a command, then reads those records, the database or the copied files. ShowAllMedia rebuilds the
// lists after the library has changed.
class CommandFrame : public browsetest::FakeGridHost {
  public:
    CTagModel* model = nullptr;
    std::int64_t navTag = 0;  // the navigation list's selected tag, found in the model's tags
    CWnd* single = nullptr;   // the single-media view, until it is closed
    int closes = 0;
    int relatedRefreshes = 0;
    std::vector<std::int64_t> exported, uploaded, properties;
    int geotagWindows = 0;
    std::vector<std::int64_t> mediaStatus;  // the media whose facts the status line was told to show

    std::int64_t NavSelectedTag() override { return navTag; }
    const CTagTree* NavSelectedNode() override { return model ? SelectedNavTag(*model, navTag) : nullptr; }
    // Once closes is above 0 the view counts as gone, though single keeps its pointer. Set closes
    // back to 0 to have it open again.
    CWnd* SingleBrowserWindow() override { return closes ? nullptr : single; }
    void CloseSingleView() override { ++closes; }
    // Shares its counter with ShowRelatedTags, so a test sees that the related tags were refreshed
    // but not by which call.
    void RefreshRelatedTags() override { ++relatedRefreshes; }
    void ShowRelatedTags(std::int64_t) override { ++relatedRefreshes; }
    // Replaces the ids of an earlier call, as the upload does, while properties collects one id
    // per call.
    void ExportSelectedMedia(const std::vector<std::int64_t>& ids) override { exported = ids; }
    void UploadSelectedMedia(const std::vector<std::int64_t>& ids) override { uploaded = ids; }
    void ShowMediaProperties(std::int64_t id) override { properties.push_back(id); }
    void ShowGeotagWindow() override { ++geotagWindows; }
    void UpdateStatusText(const CMedia* media, int flags) override {
        // Only bit 2 counts: flags 3 records the medium, flags 1 does not.
        if (media && (flags & 2)) mediaStatus.push_back(media->mediaId);
    }
};

class GridCommandsLibrary : public browsetest::ModelLibrary {
  protected:
    void SetUp() override {
        ModelLibrary::SetUp();
        // The unique pair with "on conflict ignore" drops a repeated link of a medium to a tag
        // without an error. The tags get the fixed ids 1 and 2.
        SqlWrite(
            "create table if not exists Tbl_EventMedia(id integer, media_id integer, unique (id,media_id) on "
            "conflict ignore);"
            "create table if not exists Tbl_Event(id integer primary key,name text,position integer default "
            "0,status integer default 0);"
            "insert into Tbl_Event(id,name,position) values (1,'Bear',1),(2,'Beach',2);");
        pictures = dir.File("pictures");
        db.BeginTransaction(nullptr, FALSE);
        for (const browsetest::FixturePicture& p : browsetest::FixturePictures()) {
            // Only the file name is kept, so all copies lie flat in one folder, which PathOf
            // relies on.
            const std::string copy = pictures + "/" + std::filesystem::path(p.path).filename().string();
            std::filesystem::create_directories(pictures);
            std::filesystem::copy_file(browsetest::FixturePath(p.path), copy,
                                       std::filesystem::copy_options::overwrite_existing);
            auto object = db.ImportMediaFile(copy.c_str(), MediaObjectMaker::WithoutVideo());
            // A failed import is reported without leaving SetUp, so the transaction is still
            // ended. The ids then hold one entry fewer and later indexes shift.
            EXPECT_TRUE(object) << copy;
            if (object) ids.push_back(object->mediaId);
        }
        // Ends before the library is opened again below, because another connection does not see
        // uncommitted rows.
        db.EndTransaction(nullptr, FALSE, FALSE);
        // Rotation and the wallpaper read and write through the program's own library object.
        shared = MediaDb::Acquire();
        ASSERT_EQ(shared->Open(library.c_str()), TRUE);
        model.SetCurrentView(kTagCategory);
        frame.model = &model;
        parent.CreateEx(0, AfxRegisterWndClass(0), "grid", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600),
                        nullptr, 0);
        // Parent and grid both start at 0,0, so positions in the grid's window are also screen
        // positions, which SelectPosition needs for its clicks.
        ASSERT_TRUE(grid.Create(&parent, CRect(0, 0, 800, 600), 1));
        GridCommandHooks hooks;
        // Each question gets the current value of answer, so a test sets it to false before the
        // command to decline.
        hooks.ask = [this](const std::string& text, const std::string&) {
            questions.push_back(text);
            return answer;
        };
        hooks.tell = [this](const std::string& text) { messages.push_back(text); };
        hooks.showMenu = [this](CPoint, SkinMenuItems items) {
            // The row is added before the items, so an empty menu is recorded too. Separators
            // become 0: a command 5, a separator and a command 6 give {5, 0, 6}.
            menus.push_back({});
            for (const auto& item : items)
                menus.back().push_back(item->m_separator ? 0 : item->m_commandId);
        };
        hooks.attachTagPopup = [this](CPoint) { ++popups; };
        hooks.setWallpaper = [this](int style, const char* path) {
            wallpapers.push_back(std::to_string(style) + " " + path);
            return TRUE;
        };
        grid.SetCommandHooks(std::move(hooks));
        ShowAllMedia();
    }
    void TearDown() override {
        // The grid goes before its parent window and before the base class takes down the library
        // behind the model.
        grid.DestroyWindow();
        parent.DestroyWindow();
        // Still null if SetUp threw before Acquire, for instance when a picture could not be
        // copied, so Release is called only after an Acquire.
        if (shared) {
            shared->Close();
            MediaDb::Release();
        }
        ModelLibrary::TearDown();
    }
    // The grid shows the all-media list as the library holds it now.
    void ShowAllMedia() {
        model.FreeLists();
        model.SetCurrentView(kTagCategory);
        grid.SetTagModel(&model, false);
        grid.SetMediaList(model.GetMediaList(kTagCategory));
        grid.SetThumbSize(132);
        grid.ResetAndScrollTo(0);
        test_support::DispatchQueued();
        platform::ui::headless::PaintPending();
    }
    // Selects the media with these ids (the first focused) as Ctrl+clicks would.
    void Select(const std::vector<std::int64_t>& which) {
        // An unknown id ends this helper but not the calling test, and the ids before it stay
        // selected. An empty list just clears the selection.
        grid.ClearSelection();
        for (size_t i = 0; i < which.size(); ++i) {
            GridPosition position;
            ASSERT_TRUE(grid.FindItemById(which[i], &position)) << which[i];
            SelectPosition(position, i == 0);
        }
    }
    // A click on the cell, with Ctrl after the first.
    void SelectPosition(GridPosition position, bool first) {
        BOOL scrolled = FALSE;
        // The cell must be in view before the click, and the scroll position is read only after
        // the queued messages have run.
        grid.ScrollToItem(&scrolled, &position, false);
        test_support::DispatchQueued();
        platform::ui::headless::PaintPending();
        const RECT cell = grid.Layout().CellRect(position);
        // Cells are laid out in list coordinates, so the scroll position comes off y: a cell top
        // of 492 scrolled by 300 gives 492 + 66 - 300 = 258. The 66 is half the thumb size of 132.
        const int x = cell.left + 66, y = cell.top + 66 - grid.ScrollBar().Position();
        if (!first) platform::ui::headless::PressKey(VK_CONTROL);
        platform::ui::headless::Click(x, y);
        // The click is handled while Ctrl is still down.
        test_support::DispatchQueued();
        if (!first) platform::ui::headless::ReleaseKey(VK_CONTROL);
        test_support::DispatchQueued();
    }
    std::string IdList(const std::vector<std::int64_t>& which) const {
        std::string text;
        for (const std::int64_t id : which)
            text += (text.empty() ? "" : ",") + std::to_string(id);
        return text;
    }
    std::string PathOf(std::int64_t id) const {
        // Query results end in a newline, which would spoil the path. With no result, the folder
        // and a slash come back.
        std::string name = Sql("select file_name from Tbl_Attrib where media_id=" + std::to_string(id) + ";");
        if (!name.empty() && name.back() == '\n') name.pop_back();
        return pictures + "/" + name;
    }

    // Declared first, so it is destroyed after the windows. Likewise frame precedes grid, whose
    // constructor takes it.
    test_support::ScopedFixedPitchScreen screen{1200, 900};
    CommandFrame frame;
    std::string pictures;
    MediaDb* shared = nullptr;
    std::vector<std::int64_t> ids;
    CWnd parent;
    CMediaGridView grid{frame};
    bool answer = true;
    std::vector<std::string> questions, messages, wallpapers;
    std::vector<std::vector<UINT>> menus;
    int popups = 0;
};

}  // namespace gridcmdtest
