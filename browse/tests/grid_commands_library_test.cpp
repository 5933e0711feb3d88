// The grid's commands on a library of its own, read back with the sqlite3 tool: attaching and detaching tags
// and places, removing from the library, sending files to the Trash (and naming those it could not take),
// rotating (pixels against ImageMagick's) and remaking a thumbnail.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "browse/grid/GridContextMenu.h"
#include "browse/tests/grid_commands_support.h"
#include "browse/tests/grid_view_support.h"
#include "media/items/MediaObjectMaker.h"
#include "tests/support/Files.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/TrashHome.h"

namespace {

using gridcmdtest::GridCommandsLibrary;
namespace fs = std::filesystem;

TEST_F(GridCommandsLibrary, AttachingToATagLinksTheSelectionOnceAndDetachAllAsksFirst) {
    Select({ids[0], ids[2]});
    EXPECT_EQ(grid.AttachSelectionToCategory(nullptr, 1, kTagCategory), 1);
    // Again with a third medium: the links stay unique.
    Select({ids[0], ids[2], ids[3]});
    EXPECT_EQ(grid.AttachSelectionToCategory(nullptr, 1, 0), 1);
    EXPECT_EQ(
        Sql("select group_concat(media_id) from (select media_id from Tbl_EventMedia where id=1 order by "
            "media_id);"),
        IdList({ids[0], ids[2], ids[3]}) + "\n");
    EXPECT_EQ(grid.AttachSelectionToCategory(nullptr, 0, kTagCategory), 0);  // no tag

    answer = false;
    grid.OnMediaCommand(gridcmd::kDetachAll);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Are you sure you want to detach All Tag?");
    EXPECT_EQ(Sql("select count(*) from Tbl_EventMedia where id=1;"), "3\n");
    answer = true;
    Select({ids[0], ids[3]});
    grid.OnMediaCommand(gridcmd::kDetachAll);
    EXPECT_EQ(Sql("select group_concat(media_id) from Tbl_EventMedia;"), std::to_string(ids[2]) + "\n");
}

// In the dates category "Detach All Tag" takes the media's tags off (the table knows tags and places only).
TEST_F(GridCommandsLibrary, DetachAllInTheDatesCategoryRemovesTheTags) {
    SqlWrite("insert into Tbl_EventMedia values (1," + std::to_string(ids[0]) + "),(2," +
             std::to_string(ids[0]) + "),(2," + std::to_string(ids[1]) + ");");
    model.SetCurrentView(kDateCategory);
    Select({ids[0]});
    grid.OnMediaCommand(gridcmd::kDetachAll);
    EXPECT_EQ(questions, std::vector<std::string>{"Are you sure you want to detach All Tag?"});
    EXPECT_EQ(Sql("select id||':'||media_id from Tbl_EventMedia;"), "2:" + std::to_string(ids[1]) + "\n");
    EXPECT_GT(frame.relatedRefreshes, 0);
}

TEST_F(GridCommandsLibrary, DetachingTheSelectedTagAndOneMediumsTag) {
    SqlWrite("insert into Tbl_EventMedia values (1," + std::to_string(ids[0]) + "),(1," +
             std::to_string(ids[1]) + "),(2," + std::to_string(ids[1]) + ");");
    frame.navTag = 1;
    ShowAllMedia();
    Select({ids[0], ids[1]});
    grid.OnMediaCommand(gridcmd::kDetachSelectedTag);
    EXPECT_EQ(Sql("select id||':'||media_id from Tbl_EventMedia;"), "2:" + std::to_string(ids[1]) + "\n");
    // The tag strip's remove button: one medium, one tag.
    EXPECT_EQ(grid.DetachTagFromMedia(kTagCategory, ids[1], 2), 1);
    EXPECT_EQ(Sql("select count(*) from Tbl_EventMedia;"), "0\n");
    EXPECT_EQ(grid.DetachTagFromMedia(kTagCategory, 0, 2), 0);
}

TEST_F(GridCommandsLibrary, AttachingToAPlaceSetsItAndTheCachedPlacesListFollows) {
    SqlWrite("insert into Tbl_Place(id,name,position,longitude,latitude) values (900,'Harbour',99,1.0,2.0);");
    ShowAllMedia();
    const CTagTable::NodeList* places = model.GetCategoryList(kPlaceCategory, true);
    ASSERT_NE(places, nullptr);
    Select({ids[0], ids[1]});  // ids[0] had a place from its GPS position, ids[1] had none
    EXPECT_EQ(grid.AttachSelectionToCategory(nullptr, 900, kPlaceCategory), 1);
    EXPECT_EQ(
        Sql("select group_concat(media_id) from (select media_id from Tbl_Media where place_id=900 order "
            "by media_id);"),
        IdList({std::min(ids[0], ids[1]), std::max(ids[0], ids[1])}) + "\n");
    // The cached list is what the list read afresh gives.
    browsetest::FreshLists fresh(db, &measurer);
    EXPECT_EQ(browsetest::TreeLines(places), browsetest::TreeLines(fresh.Places()));
    // Attaching again changes nothing and lists nobody twice.
    EXPECT_EQ(grid.AttachSelectionToCategory(nullptr, 900, kPlaceCategory), 1);
    EXPECT_EQ(browsetest::TreeLines(places), browsetest::TreeLines(fresh.Places()));

    // The geotag strip's remove button.
    EXPECT_EQ(grid.DetachTagFromMedia(kPlaceCategory, ids[1], 900), 1);
    EXPECT_EQ(Sql("select place_id from Tbl_Media where media_id=" + std::to_string(ids[1]) + ";"), "0\n");
}

TEST_F(GridCommandsLibrary, RemoveFromLibraryKeepsTheFiles) {
    const std::string kept = PathOf(ids[2]);
    Select({ids[2], ids[4]});
    grid.OnMediaCommand(gridcmd::kRemoveFromLibrary);
    EXPECT_TRUE(questions.empty());  // removing asks nothing
    EXPECT_EQ(Sql("select count(*) from Tbl_Media where media_id in (" + IdList({ids[2], ids[4]}) + ");"),
              "0\n");
    EXPECT_EQ(Sql("select count(*) from Tbl_Media;"), std::to_string(ids.size() - 2) + "\n");
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_EQ(browsetest::MediaLines(model.GetMediaList(kTagCategory)).find(std::to_string(ids[2]) + "\n"),
              std::string::npos);
}

class GridCommandsTrash : public GridCommandsLibrary {
  protected:
    test_support::ScopedEnv data_{"XDG_DATA_HOME", dir.File("data")};
    test_support::ScopedEnv home_{"VISTRELLE_HOME", std::nullopt};
    std::string trash_ = dir.File("data") + "/Trash";
};

TEST_F(GridCommandsTrash, RefusingDeletesNothing) {
    const std::string path = PathOf(ids[1]);
    Select({ids[1]});
    answer = false;
    grid.OnMediaCommand(gridcmd::kDeleteToTrash);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(Sql("select count(*) from Tbl_Media;"), std::to_string(ids.size()) + "\n");
    EXPECT_TRUE(fs::exists(path));
}

// The Delete key runs the context menu's "Remove from Library" and Ctrl+Delete its "Delete" (to the Trash):
// the shortcuts the menu shows beside them.
TEST_F(GridCommandsTrash, TheDeleteKeysRunTheMenusTwoDeleteCommands) {
    const std::string path = PathOf(ids[1]);
    const std::string row = "select count(*) from Tbl_Media where media_id=" + std::to_string(ids[1]) + ";";
    Select({ids[1]});
    answer = false;
    platform::ui::headless::PressKey(VK_CONTROL);
    grid.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    platform::ui::headless::ReleaseKey(VK_CONTROL);
    EXPECT_EQ(questions,
              std::vector<std::string>{"Are you sure you want to send the selected file to the Trash?"});
    EXPECT_EQ(Sql(row), "1\n");
    grid.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(questions.size(), 1u);  // removing asks nothing
    EXPECT_EQ(Sql(row), "0\n");
    EXPECT_TRUE(fs::exists(path));
}

// A folder nothing can be moved out of: read-only, and immutable where the tests run as the superuser (whom
// the mode does not stop). Undone at the end.
class LockedFolder {
  public:
    explicit LockedFolder(std::string folder) : m_folder(std::move(folder)) {
        chmod(m_folder.c_str(), 0555);
        if (geteuid() == 0)
            m_immutable = test_support::RunQuiet("chattr +i " + test_support::Quote(m_folder));
    }
    ~LockedFolder() {
        if (m_immutable) test_support::RunQuiet("chattr -i " + test_support::Quote(m_folder));
        chmod(m_folder.c_str(), 0755);
    }
    bool Locked() const { return geteuid() != 0 || m_immutable; }

  private:
    std::string m_folder;
    bool m_immutable = false;
};

TEST_F(GridCommandsTrash, FilesGoToTheTrashAndThoseItCannotTakeAreNamed) {
    // One medium's file lies in a folder the Trash cannot take it from.
    const std::string lockedFolder = dir.File("locked");
    fs::create_directories(lockedFolder);
    const std::string stuck = lockedFolder + "/stuck one.jpg";
    fs::copy_file(PathOf(ids[5]), stuck);
    db.BeginTransaction(nullptr, FALSE);
    auto object = db.ImportMediaFile(stuck.c_str(), MediaObjectMaker::WithoutVideo());
    db.EndTransaction(nullptr, FALSE, FALSE);
    ASSERT_TRUE(object);
    const std::int64_t stuckId = object->mediaId;
    ShowAllMedia();
    const std::string movable = PathOf(ids[0]);
    LockedFolder lock(lockedFolder);
    ASSERT_TRUE(lock.Locked()) << "chattr could not make the folder immutable";

    Select({ids[0], stuckId});
    grid.OnMediaCommand(gridcmd::kDeleteToTrash);

    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Are you sure you want to send the selected file to the Trash?");
    // The rows go first, both of them.
    EXPECT_EQ(Sql("select count(*) from Tbl_Media where media_id in (" + IdList({ids[0], stuckId}) + ");"),
              "0\n");
    // The movable file is in the Trash with its record; gio lists it there.
    EXPECT_FALSE(fs::exists(movable));
    const std::string trashed = trash_ + "/files/" + fs::path(movable).filename().string();
    EXPECT_TRUE(fs::exists(trashed));
    const std::string record =
        test_support::ReadFileText(trash_ + "/info/" + fs::path(movable).filename().string() + ".trashinfo");
    EXPECT_NE(record.find("Path=" + movable), std::string::npos) << record;
    // The stuck file stayed and the user is told which one.
    EXPECT_TRUE(fs::exists(stuck));
    EXPECT_EQ(grid.FilesLeftOutsideTrash(), std::vector<std::string>{stuck});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(stuck), std::string::npos) << messages[0];
    EXPECT_EQ(messages[0].find(movable), std::string::npos) << messages[0];
}

TEST_F(GridCommandsLibrary, RotatingTurnsThePixelsAsConvertDoesAndSwapsTheStoredSizes) {
    // A picture that shows which way it turned: a white block in one corner of a gradient.
    const std::string jpeg = pictures + "/turn.jpg";
    ASSERT_TRUE(test_support::Magick("convert",
                                     "-size 120x90 gradient:red-blue -fill white -draw "
                                     "'rectangle 5,5 40,30' -quality 95 " +
                                         test_support::Quote(jpeg)));
    const std::string reference = dir.File("reference.png"), otherWay = dir.File("other-way.png");
    ASSERT_TRUE(test_support::Magick(
        "convert", test_support::Quote(jpeg) + " -rotate 90 " + test_support::Quote(reference)));
    ASSERT_TRUE(test_support::Magick(
        "convert", test_support::Quote(jpeg) + " -rotate -90 " + test_support::Quote(otherWay)));
    db.BeginTransaction(nullptr, FALSE);
    auto object = db.ImportMediaFile(jpeg.c_str(), MediaObjectMaker::WithoutVideo());
    db.EndTransaction(nullptr, FALSE, FALSE);
    ASSERT_TRUE(object);
    const std::string id = std::to_string(object->mediaId);
    ShowAllMedia();
    const std::string sizesBefore =
        Sql("select width||'x'||height from Tbl_Attrib where media_id=" + id + ";");
    Select({object->mediaId});
    GridPosition position;
    ASSERT_TRUE(grid.FindItemById(object->mediaId, &position));
    const RECT cell = grid.Layout().CellRect(position);
    EXPECT_TRUE(
        grid.ShowMediaContextMenu(CPoint(cell.left + 66, cell.top + 66 - grid.ScrollBar().Position())));
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_NE(std::find(menus[0].begin(), menus[0].end(), gridcmd::kRotateClockwise), menus[0].end());
    frame.mediaStatus.clear();
    grid.OnMediaCommand(gridcmd::kRotateClockwise);
    EXPECT_TRUE(messages.empty());
    // The status line tells the turned file's size and dimensions.
    EXPECT_EQ(frame.mediaStatus, std::vector<std::int64_t>{object->mediaId});
    // The file was written again as a JPEG: ImageMagick's clockwise turn within the coding's error (a few
    // pixels at the block's edges), far from the turn the other way.
    EXPECT_EQ(test_support::MagickOutput("identify", "-format %wx%h " + test_support::Quote(jpeg)), "90x120");
    const long clockwise = test_support::CountDifferentPixels(jpeg, reference, "10%");
    const long counterClockwise = test_support::CountDifferentPixels(jpeg, otherWay, "10%");
    EXPECT_LT(clockwise, 90 * 120 / 50) << counterClockwise;
    EXPECT_GT(counterClockwise, 90 * 120 / 4) << clockwise;
    EXPECT_EQ(sizesBefore, "120x90\n");
    EXPECT_EQ(Sql("select width||'x'||height from Tbl_Attrib where media_id=" + id + ";"), "90x120\n");
}

TEST_F(GridCommandsLibrary, RotatingAFileThatCannotBeTurnedSaysSo) {
    const std::string path = PathOf(ids[3]);
    fs::remove(path);
    test_support::WriteFileText(path, "not a picture");
    Select({ids[3]});
    grid.OnMediaCommand(gridcmd::kRotateCounterClockwise);
    EXPECT_EQ(messages, std::vector<std::string>{"The image could not be rotated."});
    EXPECT_EQ(test_support::ReadFileText(path), "not a picture");
}

TEST_F(GridCommandsLibrary, UpdateThumbnailRemakesTheStoredThumbnailFromTheFile) {
    const std::string id = std::to_string(ids[2]);
    const std::string query =
        "select hex(t.big_thumbnail) from thumbdb.Tbl_Thumb t join Tbl_Media m on "
        "m.thumb_id=t.Thumb_id where m.media_id=" +
        id + ";";
    const auto thumb = [&] {
        return test_support::CommandOutput("sqlite3 " + test_support::Quote(library + "/mmdb") + " " +
                                           test_support::Quote("attach " +
                                                               test_support::Quote(library + "/thumbdb") +
                                                               " as thumbdb; " + query));
    };
    const std::string before = thumb();
    ASSERT_GT(before.size(), 100u);
    const std::string path = PathOf(ids[2]);
    ASSERT_TRUE(test_support::Magick("convert", "-size 140x100 xc:green " + test_support::Quote(path)));
    Select({ids[2]});
    grid.OnMediaCommand(gridcmd::kUpdateThumbnail);
    const std::string after = thumb();
    EXPECT_GT(after.size(), 100u);
    EXPECT_NE(after, before);
    EXPECT_EQ(Sql("select width||'x'||height from Tbl_Attrib where media_id=" + id + ";"), "140x100\n");
}

TEST_F(GridCommandsLibrary, LaterIssuesCommandsReachTheFrameAndWallpaperTheSetter) {
    Select({ids[1], ids[3]});
    grid.OnMediaCommand(gridcmd::kExport);
    grid.OnMediaCommand(gridcmd::kUpload);
    grid.OnMediaCommand(gridcmd::kProperties);
    grid.OnMediaCommand(gridcmd::kAttachGeotag);
    grid.OnMediaCommand(gridcmd::kAttachTag);
    grid.OnMediaCommand(6020);  // nothing
    EXPECT_EQ(frame.exported, (std::vector<std::int64_t>{ids[1], ids[3]}));
    EXPECT_EQ(frame.uploaded, (std::vector<std::int64_t>{ids[1], ids[3]}));
    // The properties and the wallpaper are the focused medium's: the last one clicked.
    EXPECT_EQ(frame.properties, std::vector<std::int64_t>{ids[3]});
    EXPECT_EQ(frame.geotagWindows, 1);
    EXPECT_EQ(popups, 1);
    grid.OnMediaCommand(gridcmd::kSetWallpaper);
    ASSERT_EQ(wallpapers.size(), 1u);
    EXPECT_NE(wallpapers[0].find(fs::path(PathOf(ids[3])).filename().string()), std::string::npos)
        << wallpapers[0];
}

}  // namespace

namespace {

class GridCommandsSingleView : public GridCommandsLibrary {
  protected:
    void SetUp() override {
        GridCommandsLibrary::SetUp();
        viewer.CreateEx(0, AfxRegisterWndClass(0), "single", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
        frame.single = &viewer;
    }
    void TearDown() override {
        viewer.DestroyWindow();
        GridCommandsLibrary::TearDown();
    }
    // Removes the medium from the library with the view open; the medium the grid focuses then (0 none).
    std::int64_t DeleteAndFollow(std::int64_t id) {
        GridPosition position;
        EXPECT_TRUE(grid.FindItemById(id, &position));
        EXPECT_TRUE(grid.SelectAndNotify(&position));
        test_support::DispatchQueued();
        viewer.opened = 0;
        grid.OnMediaCommand(gridcmd::kRemoveFromLibrary);
        test_support::DispatchQueued();
        const CMedia* focused = grid.GetFocusedItem(nullptr);
        return focused ? focused->mediaId : 0;
    }

    gridtest::RecordingWnd viewer;
};

// The months of the fixture, newest first, each newest first: 2024-06 {b1}, 2024-05 {a2, a1},
// 2023-12 {c2, c1}, 2023-01 {d1}.
TEST_F(GridCommandsSingleView, DeletingMovesTheViewToTheNearestMediumLeftAndClosesItWhenNoneIs) {
    const std::int64_t a1 = ids[0], a2 = ids[1], b1 = ids[2], c1 = ids[3], c2 = ids[4], d1 = ids[5];
    GridPosition position;
    ASSERT_TRUE(grid.FindItemById(b1, &position));
    ASSERT_EQ(position, (GridPosition{0, 0}));
    ASSERT_TRUE(grid.FindItemById(a1, &position));
    ASSERT_EQ(position, (GridPosition{1, 1}));
    // The same group at the same index, else its last.
    EXPECT_EQ(DeleteAndFollow(c1), c2);
    EXPECT_EQ(viewer.opened, 1);
    // The group emptied: the earlier group's last medium.
    EXPECT_EQ(DeleteAndFollow(c2), a1);
    EXPECT_EQ(DeleteAndFollow(a1), a2);
    // The first group emptied with none before it: the next group's first.
    EXPECT_EQ(DeleteAndFollow(b1), a2);
    // Empty groups on both sides are passed over.
    EXPECT_EQ(DeleteAndFollow(a2), d1);
    EXPECT_EQ(frame.closes, 0);
    // Nothing left: the view closes.
    EXPECT_EQ(DeleteAndFollow(d1), 0);
    EXPECT_EQ(frame.closes, 1);
    EXPECT_EQ(Sql("select count(*) from Tbl_Media;"), "0\n");
}

}  // namespace
