// A user's day with the built program on the display (Xvfb under ctest), step by step as one test: the
// program starts in an empty home and shows the sample library; a folder of photos (EXIF dates in two
// months, some with GPS) and a video is imported through the import dialog and the grid shows their
// months; a new tag is attached through the attach popup and found with the search bar; two photos are
// geotagged on the map page (tiles and addresses from a fake service on loopback); a photo is brightened in
// the editor and saved as a copy; the video plays and seeks; logged in to a fake account server, the tag's
// photos go up to the storage emulator and into the cloud library, which is then shown with their
// thumbnails; one of them is deleted there with the Delete key; the program is closed with its close button.
// After each step the sqlite3 tool (and for the cloud the emulator's objects) reads the library back, and a
// screenshot of the step is kept in artefacts/journey/ of the build folder so that a person can look at the
// day.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/tests/Child.h"
#include "app/tests/CloudJourney.h"
#include "app/tests/EditPaneDriver.h"
#include "app/tests/ScreenColour.h"
#include "app/tests/ScreenProbe.h"
#include "app/tests/ScreenProgram.h"
#include "browse/tests/map_fake_services.h"
#include "tests/support/Commands.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using app_test::At;
using app_test::Box;
using app_test::Clock;
using app_test::OutputOf;
using app_test::Xdotool;
using test_support::Quote;
using namespace std::chrono_literals;

constexpr int kWidth = 1280, kHeight = 800;
// The imported photos' colours, each found on the screen by its solid area.
const std::string kMagenta = "rgb(255,0,255)", kCyan = "rgb(0,200,200)", kViolet = "rgb(128,0,255)",
                  kRed = "rgb(255,0,0)", kVideoYellow = "rgb(255,255,0)";
// Places on the frame (1280 x 800): the left view's tabs and buttons, the toolbar, the grid.
constexpr int kTagsTabX = 42, kDatesTabX = 190, kTabY = 87;
constexpr int kRecentImportX = 54, kAllX = 225, kViewButtonY = 148;
constexpr int kImportButtonX = 50, kImportFilesItemY = 102, kToolbarY = 48, kGeotagButtonX = 627;
constexpr int kSearchEditX = 986, kSearchEditY = 38, kSearchEditHeight = 20;
constexpr int kGridLeft = 270, kGridTop = 80;
constexpr int kCloseViewX = 1257, kCloseViewY = 86, kCloseFrameX = 1266, kCloseFrameY = 12;
// The play pane's controls under the video in the single view.
constexpr int kPauseX = 488, kSeekLeft = 542, kSeekRight = 883, kControlsY = 745;
// The toolbar's Upload, Local and Cloud buttons.
constexpr int kUploadX = 222, kLocalX = 326, kCloudX = 416;
// The light grey of a cloud cell whose thumbnail is still downloading.
const std::string kDownloadingFill = "#e9ecf1";

class JourneyScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
            !test_support::HaveMagick("import") || !test_support::HaveProgram("sqlite3") ||
            !test_support::HaveProgram("exiftool") || !test_support::HaveProgram("ffmpeg") ||
            !test_support::HaveProgram("xz") || !test_support::HaveProgram("openssl"))
            VISTRELLE_FAIL_MISSING(
                "needs a display, xdotool, ImageMagick, sqlite3, exiftool, ffmpeg, xz and openssl");
        ASSERT_EQ(m_cloud.Error(), "");
        fs::create_directories(m_shots);
        std::cout << "journey screenshots: " << m_shots.string() << std::endl;
    }

    // 1: an empty home; the program makes the library from the sample beside it and shows it.
    void StartsWithTheSampleLibrary() {
        ASSERT_FALSE(fs::exists(m_dir / "home"));
        // The settings hold the window's size, the import chooser's first folder, the map's services and
        // the account and storage servers.
        fs::create_directories(m_dir / "home/config/Vistrelle");
        std::ofstream(m_dir / "home/config/Vistrelle/Option.ini")
            << "[Import]\nFileSelPath=" << Pictures().string() << "\n[Map]\nTiles=" << m_map.TileTemplate()
            << "\nAttribution=Fake tiles\nGeocoder=" << m_map.Geocoder() << "\n";
        m_cloud.PointProgramAt(m_dir.Path());
        m_program = app_test::StartProgramOnScreen(m_dir.Path(), kWidth, kHeight, app_test::kCloudMainIni);
        m_window = app_test::WaitForMainFrame(*m_program);
        ASSERT_FALSE(m_window.empty()) << "no main frame on the display";
        m_frame = app_test::GeometryOf(m_window);
        ASSERT_EQ(m_frame.width, kWidth);
        for (const auto deadline = Clock::now() + 30s; Sql("select count(*) from tbl_media;") != "10";) {
            ASSERT_LT(Clock::now(), deadline) << "no sample library";
            std::this_thread::sleep_for(200ms);
        }
        EXPECT_EQ(Sql("select distinct path_name from tbl_path p, tbl_attrib a where a.path_id=p.path_id;"),
                  m_dir / "home/home/Pictures/Vistrelle samples");
        // The grid shows the sample pictures: anything but its empty grey in the first cell.
        const std::string shot = Shot("01-sample-library");
        EXPECT_TRUE(
            app_test::ShootUntil(shot, [&](const std::string& taken) { return GridCellShown(taken); }))
            << "see " << shot;
    }

    // 2: the import dialog imports the folder; the grid ends with the photos' two months.
    void ImportsAFolderThroughTheDialog() {
        MakeMedia();
        const std::string chooserShot = Shot("02-import-chooser");
        const std::string chooser = app_test::OpenImportFilesChooser(*m_program, chooserShot, m_frame);
        ASSERT_FALSE(chooser.empty()) << "the import menu's second item shows the import-files chooser";
        const auto box = app_test::GeometryOf(chooser);
        // The chooser lists the folder "trip" alone; selected, the Import button imports it.
        ASSERT_TRUE(app_test::ChooseFirstRowOfChooser(chooserShot, chooser))
            << "the folder is not drawn selected; see " << chooserShot;
        ASSERT_TRUE(Xdotool("mousemove " + At(box.x + 550, box.y + 352) + " click 1"));
        const std::string rows =
            "select a.file_name||':'||strftime('%Y-%m', m.picturetime/10000000-11644473600,"
            "'unixepoch') from tbl_media m, tbl_attrib a where m.media_id=a.media_id and "
            "m.media_id>10 order by a.file_name;";
        const std::string expected =
            "clip.mp4:2023-06\nhalves.jpg:2023-06\nharbour.jpg:2023-05\npier.jpg:2023-05\nviolet.jpg:2023-06";
        for (const auto deadline = Clock::now() + 60s; Sql(rows) != expected && Clock::now() < deadline;)
            std::this_thread::sleep_for(300ms);
        EXPECT_EQ(Sql(rows), expected);
        EXPECT_EQ(Sql("select media_type from tbl_media m, tbl_attrib a where m.media_id=a.media_id and "
                      "a.file_name='clip.mp4';"),
                  "1")
            << "the clip is a video";
        // The folder became a tag of its media; the photos with GPS have a place.
        EXPECT_EQ(
            Sql("select count(*) from tbl_event e, tbl_eventmedia m where e.id=m.id and e.name='trip';"),
            "5");
        EXPECT_EQ(Sql("select a.file_name from tbl_media m, tbl_attrib a where m.media_id=a.media_id and "
                      "m.place_id>0 and m.media_id>10 order by 1;"),
                  "harbour.jpg\npier.jpg");
        // All media by month, scrolled to the end: the two months of the trip, their photos on show.
        ASSERT_TRUE(app_test::WaitForWindowGone("Import files")) << "the chooser stays";
        // The program takes the clicks and the key in their order: the grid shows all media before the
        // click in it and the End key.
        // The frame takes no input while the import window is open (it closes a moment after the last file
        // is in the library), and that window's preview shows the photos too: the clicks go again until the
        // grid shows both months' photos.
        const std::string months = Shot("02-grid-months");
        bool shown = false;
        for (const auto deadline = Clock::now() + 60s; !shown && Clock::now() < deadline;) {
            ASSERT_TRUE(Xdotool("mousemove " + OnFrame(kAllX, kViewButtonY) + " click 1 mousemove " +
                                OnFrame(900, 120) + " click 1 key End"));
            app_test::Shoot(months);
            shown = FindSolid(months, kMagenta).Found() && FindSolid(months, kViolet).Found();
            if (!shown) std::this_thread::sleep_for(300ms);
        }
        EXPECT_TRUE(shown) << "see " << months;
        // The date list names both months.
        ASSERT_TRUE(ShowLeftTab(kDatesTabX, Shot("02-date-list")));
        ASSERT_TRUE(ShowLeftTab(kTagsTabX, Shot("02-tag-list")));
    }

    // 3: two photos selected, Ctrl+T and a new name typed into the popup attach them to a new tag.
    void AttachesATagThroughThePopup() {
        ASSERT_NO_FATAL_FAILURE(ShowRecentImports());
        const std::string shot = Shot("03-recent-imports");
        const Box harbour = WaitForSolid(shot, kMagenta), pier = FindSolid(shot, kCyan);
        ASSERT_TRUE(harbour.Found() && pier.Found()) << "see " << shot;
        ASSERT_TRUE(SelectTwo(harbour, pier));
        // The popup opens above the pointer with its list of tags ("trip") under its name edit. Ctrl is held
        // until it shows: the program reads the key's state when it handles the T.
        ASSERT_TRUE(Xdotool("keydown ctrl key t"));
        const std::string popup = Shot("03-attach-popup");
        const std::string back = app_test::WaitForPixel(popup, pier.CentreX() + 60, pier.CentreY() - 100,
                                                        app_test::kTitlePaneColour);
        ASSERT_TRUE(Xdotool("keyup ctrl"));
        ASSERT_EQ(back, app_test::kTitlePaneColour) << "no attach-tag popup; see " << popup;
        // Its name edit lies 195 pixels above the pointer; the keys follow the click that focuses it.
        const int editX = pier.CentreX() + 90, editY = pier.CentreY() - 195;
        ASSERT_TRUE(app_test::ActAndWaitForChange(
            Shot("03-attach-popup-typed"), editX - 80, editY - 10, 200, 20,
            [&] { return Xdotool("mousemove " + At(editX, editY) + " click 1 type --delay 80 Seaside"); }))
            << "the name is not drawn in the edit";
        ASSERT_TRUE(Xdotool("key Return"));
        const std::string tagged =
            "select a.file_name from tbl_event e, tbl_eventmedia m, tbl_attrib a where "
            "e.id=m.id and m.media_id=a.media_id and e.name='Seaside' order by 1;";
        for (const auto deadline = Clock::now() + 20s; Sql(tagged).empty() && Clock::now() < deadline;)
            std::this_thread::sleep_for(200ms);
        EXPECT_EQ(Sql(tagged), "harbour.jpg\npier.jpg");
        // The popup has gone.
        EXPECT_NE(app_test::WaitForPixelNot(Shot("03-tagged"), pier.CentreX() + 60, pier.CentreY() - 100,
                                            app_test::kTitlePaneColour),
                  app_test::kTitlePaneColour);
    }

    // 4: the search bar offers the tag for its first letters; taken, the grid shows its two photos alone.
    void FindsTheTagWithTheSearchBar() {
        ASSERT_TRUE(Xdotool("mousemove " + OnFrame(kSearchEditX + 60, kSearchEditY + 10) +
                            " click 1 type --delay 150 Seas"));
        const int rowX = m_frame.x + kSearchEditX + 4,
                  rowY = m_frame.y + kSearchEditY + kSearchEditHeight + 2;
        const std::string list = Shot("04-search-suggestions");
        ASSERT_EQ(app_test::WaitForPixel(list, rowX, rowY, "srgb(82,92,115)"), "srgb(82,92,115)")
            << "no suggestion list under the search edit";
        ASSERT_TRUE(Xdotool("mousemove " + At(rowX + 6, rowY + 6) + " click 1"));
        const std::string found = Shot("04-search-found");
        Box harbour;
        app_test::ShootUntil(found, [&](const std::string& taken) {
            harbour = FindSolid(taken, kMagenta);
            return harbour.Found() && !FindSolid(taken, kViolet).Found();
        });
        EXPECT_TRUE(harbour.Found()) << "see " << found;
        EXPECT_TRUE(FindSolid(found, kCyan).Found()) << "see " << found;
        EXPECT_FALSE(FindSolid(found, kViolet).Found()) << "only the tag's media; see " << found;
    }

    // 5: two photos without GPS geotagged: the map page's address search finds the fake square, "Save
    // place" names the place after it and attaches the photos.
    void GeotagsTwoPhotosOnTheMap() {
        ASSERT_NO_FATAL_FAILURE(ShowRecentImports());
        const std::string shot = Shot("05-recent-imports");
        const Box halves = WaitForSolid(shot, kRed), violet = FindSolid(shot, kViolet);
        ASSERT_TRUE(halves.Found() && violet.Found()) << "see " << shot;
        ASSERT_TRUE(SelectTwo(halves, violet));
        ASSERT_TRUE(Xdotool("mousemove " + OnFrame(kGeotagButtonX, kToolbarY) + " click 1"));
        // The geotag window (800 x 600) opens over the frame's middle; the fake tiles fill its map.
        const int left = m_frame.x + (kWidth - 800) / 2, top = m_frame.y + (kHeight - 600) / 2;
        // Counted, not boxed: the page's own white around the map must not pass for tiles.
        const std::string map = Shot("05-geotag-window");
        int tilePixels = 0;
        app_test::ShootUntil(map, [&](const std::string& taken) {
            tilePixels = app_test::PixelsOfColour(taken, left + 300, top + 80, 450, 450, "rgb(46,139,87)", 2);
            return tilePixels >= 100 * 100;
        });
        ASSERT_GE(tilePixels, 100 * 100) << "no tiles on the map; see " << map;
        EXPECT_GT(m_map.tilesServed.load(), 0);
        // The address typed and Enter: the found place is listed (selected) left of the map.
        const std::string found = Shot("05-geotag-found");
        ASSERT_TRUE(app_test::ActAndWaitForChange(found, left, top + 70, 290, 480,
                                                  [&] {
                                                      return Xdotool(
                                                                 "mousemove " + At(left + 190, top + 45) +
                                                                 " click 1 type --delay 80 'Fake Square'") &&
                                                             Xdotool("key Return");
                                                  }))
            << "no place found; see " << found;
        ASSERT_TRUE(Xdotool("mousemove " + At(left + 666, top + 577) + " click 1"));
        const std::string dialog = app_test::WaitForWindow(*m_program, "Point: .*");
        ASSERT_FALSE(dialog.empty()) << "Save place asks for the place's name";
        const std::string name = Shot("05-place-name");
        ASSERT_TRUE(app_test::WaitForWindowPainted(name, dialog)) << "see " << name;
        ASSERT_TRUE(Xdotool("key Return"));
        const std::string places =
            "select a.file_name||':'||p.name||':'||p.latitude||':'||p.longitude from "
            "tbl_media m, tbl_attrib a, tbl_place p where m.media_id=a.media_id and "
            "m.place_id=p.id and a.file_name in ('halves.jpg','violet.jpg') order by 1;";
        const std::string expected =
            "halves.jpg:Fake Square, Fake Town:48.853:2.349\nviolet.jpg:Fake Square, Fake Town:48.853:2.349";
        for (const auto deadline = Clock::now() + 20s; Sql(places) != expected && Clock::now() < deadline;)
            std::this_thread::sleep_for(200ms);
        EXPECT_EQ(Sql(places), expected);
        EXPECT_TRUE(app_test::WaitForWindowGone("Point: .*"));
        app_test::Shoot(Shot("05-geotagged"));
    }

    // 6: the halves photo opened in the editor, brightened, applied and saved as its "_fixed" copy.
    void EditsAPhotoAndSavesACopy() {
        ASSERT_NO_FATAL_FAILURE(ShowRecentImports());
        const std::string grid = Shot("06-recent-imports");
        const Box red = WaitForSolid(grid, kRed);
        ASSERT_TRUE(red.Found()) << "see " << grid;
        ASSERT_TRUE(app_test::OpenThumbnail(red));
        // The edit pane right of the single view's strip of thumbnails.
        const int areaLeft = m_frame.x + 440, areaTop = m_frame.y + kGridTop;
        Box view;
        const Box shownRed = app_test::WaitForShownRed(Shot("06-editor"), areaLeft, areaTop, kWidth - 460,
                                                       kHeight - 120, red, &view);
        ASSERT_TRUE(view.Found()) << "the edit pane does not show";
        ASSERT_GT(shownRed.width, red.width) << "the photo is shown large";
        const app_test::EditPanePlaces places(view);
        ASSERT_TRUE(Xdotool("mousemove " + places.BrightnessButton() + " click 1"));
        const std::string tool = Shot("06-brightness");
        ASSERT_EQ(app_test::WaitForPixel(tool, places.StripX(), places.StripY(), app_test::kTitlePaneColour),
                  app_test::kTitlePaneColour)
            << "the brightness tool's title pane shows";
        const int bandBefore = app_test::BandBrightness(Shot("06-editor"), shownRed);
        ASSERT_TRUE(places.DragBrightnessCurveUp());
        const std::string brightened = Shot("06-brightened");
        ASSERT_GT(app_test::WaitForBrighterBand(brightened, shownRed, bandBefore), bandBefore + 30)
            << "the preview is brighter; see " << brightened;
        // Apply, then Save: the program takes the clicks in their order.
        ASSERT_TRUE(Xdotool("mousemove " + places.ApplyButton() + " click 1"));
        ASSERT_TRUE(Xdotool("mousemove " + places.SaveButton() + " click 1"));
        const std::string dialog = app_test::WaitForWindow(*m_program, app_test::kSaveDialogTitle);
        ASSERT_FALSE(dialog.empty()) << "the save dialog does not show";
        const std::string dialogShot = Shot("06-save-dialog");
        ASSERT_TRUE(app_test::WaitForWindowPainted(dialogShot, dialog)) << "see " << dialogShot;
        const auto box = app_test::GeometryOf(dialog);
        ASSERT_TRUE(app_test::ChooseSaveDialogCopy(dialogShot, box));
        ASSERT_TRUE(Xdotool("mousemove " + app_test::SaveDialogSaveButton(box) + " click 1"));

        const fs::path photo = Pictures() / "trip/halves.jpg", copy = Pictures() / "trip/halves_fixed.jpg";
        const std::string row = "select count(*) from tbl_attrib where file_name='halves_fixed.jpg';";
        for (const auto deadline = Clock::now() + 30s; Sql(row) != "1" && Clock::now() < deadline;)
            std::this_thread::sleep_for(300ms);
        EXPECT_EQ(Sql(row), "1") << "the copy is in the library";
        ASSERT_TRUE(fs::exists(copy));
        ASSERT_TRUE(fs::exists(photo)) << "the photo itself stays";
        const auto mean = [](const fs::path& file) {
            return std::stod(
                test_support::MagickOutput("convert", Quote(file) + " -format '%[fx:mean]' info:"));
        };
        EXPECT_GT(mean(copy), mean(photo) + 0.02) << "the copy is brighter";
        EXPECT_TRUE(app_test::WaitForWindowGone(app_test::kSaveDialogTitle)) << "the dialog is closed";
        app_test::Shoot(Shot("06-saved"));
        ASSERT_NO_FATAL_FAILURE(CloseSingleView(Shot("06-closed")));
    }

    // 7: the video opened from the grid plays in the play pane; paused, then a click on the seek slider
    // shows another frame.
    void PlaysTheVideoAndSeeks() {
        ASSERT_NO_FATAL_FAILURE(ShowRecentImports());
        const std::string grid = Shot("07-recent-imports");
        const Box clip = WaitForSolid(grid, kVideoYellow);
        ASSERT_TRUE(clip.Found()) << "see " << grid;
        ASSERT_TRUE(app_test::OpenThumbnail(clip));
        // The video fills the pane: its yellow, much larger than the thumbnail.
        const std::string playing = Shot("07-playing");
        Box shown;
        for (const auto deadline = Clock::now() + 30s; Clock::now() < deadline;) {
            app_test::Shoot(playing);
            shown = app_test::FindColour(playing, kVideoYellow, m_frame.x + 440, m_frame.y + kGridTop,
                                         kWidth - 460, kHeight - 160, "4%");
            if (shown.width > clip.width * 2) break;
            std::this_thread::sleep_for(300ms);
        }
        ASSERT_GT(shown.width, clip.width * 2) << "the video shows in the play pane; see " << playing;
        // Playing: the game of life moves on from the frame first shown.
        ASSERT_TRUE(app_test::ShootUntil(Shot("07-moving"), [&](const std::string& taken) {
            return app_test::DifferingPixels(playing, taken, shown.x, shown.y, shown.width, shown.height) >
                   shown.width * shown.height / 50;
        })) << "the video does not play";
        ASSERT_TRUE(Xdotool("mousemove " + OnFrame(kPauseX, kControlsY) + " click 1"));
        const std::string paused = Shot("07-paused");
        ASSERT_TRUE(WaitUntilStill(paused, shown)) << "the video does not pause";
        // A seek leaves the video playing: a frame of the clip's last quarter shows, then it is paused again,
        // well before the clip's end.
        ASSERT_TRUE(Xdotool("mousemove " + OnFrame(kSeekLeft + (kSeekRight - kSeekLeft) * 3 / 4, kControlsY) +
                            " click 1"));
        const std::string seeked = Shot("07-seeked");
        ASSERT_TRUE(app_test::ShootUntil(seeked, [&](const std::string& taken) {
            return app_test::DifferingPixels(paused, taken, shown.x, shown.y, shown.width, shown.height) > 0;
        })) << "no other frame after the seek";
        ASSERT_TRUE(Xdotool("mousemove " + OnFrame(kPauseX, kControlsY) + " click 1"));
        ASSERT_TRUE(WaitUntilStill(seeked, shown)) << "the video does not pause after the seek";
        const std::string crop = " -crop " + std::to_string(shown.width) + "x" +
                                 std::to_string(shown.height) + "+" + std::to_string(shown.x) + "+" +
                                 std::to_string(shown.y) + " +repage ";
        const long differing =
            std::atol(OutputOf(test_support::MagickProgram("compare") + " -metric AE \\( " + Quote(paused) +
                               crop + "\\) \\( " + Quote(seeked) + crop + "\\) null: 2>&1")
                          .c_str());
        EXPECT_GT(differing, shown.width * shown.height / 50) << "the frame after the seek is another";
        ASSERT_NO_FATAL_FAILURE(CloseSingleView(Shot("07-closed")));
    }

    // 8: logged in to the account server, the tag's two photos uploaded from the local library go to the
    // storage emulator with the cloud library, whose rows name them; then the cloud library is shown with
    // their thumbnails.
    void UploadsTheTagToTheCloud() {
        // The toolbar's Local button looks pressed while the local library shows.
        const std::string before = Shot("08-before-login");
        app_test::Shoot(before);
        const std::string pressed =
            app_test::PixelOf(before, m_frame.x + kLocalX - 30, m_frame.y + kToolbarY);
        ASSERT_EQ(app_test::LogInOnScreen(*m_program, m_window, "me@example.com", "secret", Shot("08-login")),
                  "");
        ASSERT_EQ(m_cloud.Account().RequestsTo("login_do.php").size(), 1u);
        const fs::path webdb = app_test::CloudLibraryFile(m_dir.Path());
        ASSERT_TRUE(fs::exists(webdb));
        EXPECT_EQ(SqlOf(webdb, "select count(*) from tbl_media;"), "0");
        // The (empty) cloud library shows: the Cloud button pressed, the grid's first cell empty.
        const std::string empty = Shot("08-cloud-empty");
        EXPECT_TRUE(app_test::ShootUntil(empty,
                                         [&](const std::string& taken) {
                                             return app_test::PixelOf(taken, m_frame.x + kCloudX - 30,
                                                                      m_frame.y + kToolbarY) == pressed &&
                                                    !GridCellShown(taken);
                                         }))
            << "see " << empty;
        ASSERT_TRUE(Xdotool("mousemove " + OnFrame(kLocalX, kToolbarY) + " click 1"));
        const std::string local = Shot("08-local");
        ASSERT_EQ(app_test::WaitForPixel(local, m_frame.x + kLocalX - 30, m_frame.y + kToolbarY, pressed),
                  pressed)
            << "the local library does not show again; see " << local;
        ASSERT_NO_FATAL_FAILURE(ShowRecentImports());
        const Box harbour = WaitForSolid(local, kMagenta), pier = FindSolid(local, kCyan);
        ASSERT_TRUE(harbour.Found() && pier.Found()) << "see " << local;
        ASSERT_TRUE(SelectTwo(harbour, pier));
        ASSERT_TRUE(Xdotool("mousemove " + OnFrame(kUploadX, kToolbarY) + " click 1"));
        for (const auto deadline = Clock::now() + 60s; Clock::now() < deadline;) {
            if (HasObject(LibraryKey()) && MediaObjects().size() >= 2 &&
                SqlOf(webdb, "select count(*) from tbl_media;") == "2")
                break;
            std::this_thread::sleep_for(300ms);
        }
        app_test::Shoot(Shot("08-uploaded"));
        EXPECT_TRUE(HasObject(LibraryKey())) << "the cloud library's object";
        EXPECT_GE(MediaObjects().size(), 2u);
        EXPECT_EQ(SqlOf(webdb, "select count(*) from tbl_media;"), "2");
        // The cloud rows keep the photos' dates taken (May 2023) and their import times.
        EXPECT_EQ(SqlOf(webdb,
                        "select strftime('%Y-%m', picturetime/10000000-11644473600, 'unixepoch') from "
                        "tbl_media where importtime > 116444736000000000;"),
                  "2023-05\n2023-05");
        // The toolbar's Cloud button shows the cloud library: the button takes the pressed look the Local
        // button had.
        ASSERT_TRUE(Xdotool("mousemove " + OnFrame(kCloudX, kToolbarY) + " click 1 mousemove " +
                            OnFrame(kCloudX, kToolbarY + 300)));
        const std::string cloud = Shot("08-cloud");
        EXPECT_EQ(app_test::WaitForPixel(cloud, m_frame.x + kCloudX - 30, m_frame.y + kToolbarY, pressed),
                  pressed)
            << "see " << cloud;
        // The cloud grid shows the two photos' thumbnails: a cell of each photo's colour, and no cell
        // left with the downloading picture.
        EXPECT_TRUE(WaitForCloudCells(cloud, {kMagenta, kCyan}, {})) << "see " << cloud;
    }

    // 9: the harbour photo selected in the cloud grid, the Delete key and Yes to the question: the delete
    // window removes its objects from storage, its row leaves the cloud library, the library goes up again
    // without it, and the grid shows the pier photo alone.
    void DeletesOneInTheCloud() {
        const fs::path webdb = app_test::CloudLibraryFile(m_dir.Path());
        // The rows keep a medium's key without its "u/"; every object of the medium has it in its name.
        const std::string harbour = SqlOf(webdb, "select key from tbl_media where title like 'harbour%';");
        const std::string pier = SqlOf(webdb, "select key from tbl_media where title like 'pier%';");
        ASSERT_FALSE(harbour.empty() || pier.empty())
            << "the cloud library's rows: " << SqlOf(webdb, "select title||' '||key from tbl_media;");
        const size_t harbourObjects = ObjectsNaming(harbour).size(), pierObjects = ObjectsNaming(pier).size();
        ASSERT_GE(harbourObjects, 2u) << "the photo and its thumbnail";
        ASSERT_GE(pierObjects, 2u);

        const std::string grid = Shot("09-cloud-grid");
        const Box cell = WaitForSolid(grid, kMagenta);
        ASSERT_TRUE(cell.Found()) << "see " << grid;
        ASSERT_TRUE(app_test::ActAndWaitForChange(
            grid, cell.x - 10, cell.y - 10, cell.width + 20, cell.height + 20,
            [&] { return Xdotool("mousemove " + At(cell.CentreX(), cell.CentreY()) + " click 1"); }))
            << "the cell is not drawn selected; see " << grid;
        ASSERT_TRUE(Xdotool("key Delete"));
        // The question box over the middle of the frame; Enter answers Yes.
        const std::string question = Shot("09-delete-question");
        int changed = 0;
        for (const auto deadline = Clock::now() + 20s; changed < 5000 && Clock::now() < deadline;) {
            std::this_thread::sleep_for(300ms);
            app_test::Shoot(question);
            changed = app_test::DifferingPixels(grid, question, m_frame.x + kWidth / 2 - 150,
                                                m_frame.y + kHeight / 2 - 40, 300, 80);
        }
        ASSERT_GE(changed, 5000) << "no question before the delete; see " << question;
        ASSERT_TRUE(Xdotool("key Return"));
        // The delete window (then the library update window) replaces the question for a moment: kept when
        // a screenshot catches it; the objects gone below are its work.
        const std::string deleting = Shot("09-deleting");
        for (const auto deadline = Clock::now() + 5s; Clock::now() < deadline;) {
            app_test::Shoot(deleting);
            if (app_test::DifferingPixels(question, deleting, m_frame.x + kWidth / 2 - 150,
                                          m_frame.y + kHeight / 2 - 40, 300, 80) > 5000)
                break;
        }

        const auto done = [&] {
            return ObjectsNaming(harbour).empty() && SqlOf(webdb, "select count(*) from tbl_media;") == "1" &&
                   LibraryObjectRows() == "1";
        };
        for (const auto deadline = Clock::now() + 60s; !done() && Clock::now() < deadline;)
            std::this_thread::sleep_for(300ms);
        EXPECT_EQ(ObjectsNaming(harbour), std::vector<std::string>{}) << "the photo's objects are gone";
        EXPECT_EQ(ObjectsNaming(pier).size(), pierObjects) << "the other photo's objects stay";
        EXPECT_EQ(SqlOf(webdb, "select key from tbl_media;"), pier);
        EXPECT_EQ(LibraryObjectRows(), "1") << "the cloud library in storage holds one medium";
        const std::string after = Shot("09-deleted");
        EXPECT_TRUE(WaitForCloudCells(after, {kCyan}, {kMagenta})) << "see " << after;
    }

    // 10: the frame's close button ends the program with status 0; the library files read back whole.
    void QuitsCleanly() {
        app_test::Shoot(Shot("10-before-quit"));
        ASSERT_TRUE(Xdotool("mousemove " + OnFrame(kCloseFrameX, kCloseFrameY) + " click 1"));
        EXPECT_EQ(m_program->Wait(30s), 0);
        for (const char* name : {"mmdb", "thumbdb"}) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(fs::exists(Library() / (std::string(name) + "-journal")));
            EXPECT_EQ(
                OutputOf("sqlite3 " + Quote((Library() / name).string()) + " 'pragma integrity_check;'"),
                "ok");
        }
        EXPECT_EQ(Sql("select count(*) from tbl_media;"), "15");
    }

    // 11: closed over the cloud library, the program starts there again: the login window asks first, and
    // once signed in the cloud grid shows what is left in the cloud.
    void StartsAgainInTheCloudLibrary() {
        fs::path mainIni;
        for (const auto& entry : fs::recursive_directory_iterator(m_dir / "home"))
            if (entry.path().filename() == "Main.ini") mainIni = entry.path();
        ASSERT_FALSE(mainIni.empty());
        EXPECT_EQ(OutputOf("sed -n 's/^Location=//p' " + Quote(mainIni.string())), "1");
        // Started on the settings the program wrote when it closed.
        m_program = std::make_unique<app_test::Child>(std::vector<std::string>{app_test::BuiltProgram()},
                                                      app_test::ProgramEnvironment(m_dir.Path()));
        m_window = app_test::WaitForMainFrame(*m_program);
        ASSERT_FALSE(m_window.empty()) << "no main frame on the display";
        m_frame = app_test::GeometryOf(m_window);
        const std::string login = app_test::WaitForWindow(*m_program, app_test::kLoginWindowTitle);
        ASSERT_FALSE(login.empty()) << "no login window at the start";
        ASSERT_TRUE(app_test::FillLoginWindow(login, "me@example.com", "secret", true, Shot("11-login")));
        ASSERT_TRUE(app_test::WaitForWindowGone(app_test::kLoginWindowTitle));
        const std::string cloud = Shot("11-cloud-again");
        EXPECT_TRUE(WaitForCloudCells(cloud, {kCyan}, {kMagenta})) << "see " << cloud;
        ASSERT_TRUE(Xdotool("mousemove " + OnFrame(kCloseFrameX, kCloseFrameY) + " click 1"));
        EXPECT_EQ(m_program->Wait(30s), 0);
    }

    fs::path Pictures() const { return fs::path(m_dir.Path()) / "home/home/Pictures"; }
    fs::path Library() const { return fs::path(m_dir.Path()) / "home/home/Vistrelle.dirs/.lib"; }
    std::string Sql(const std::string& sql) const {
        return OutputOf("sqlite3 " + Quote((Library() / "mmdb").string()) + " " + Quote(sql) +
                        " 2>/dev/null");
    }
    static std::string SqlOf(const fs::path& file, const std::string& sql) {
        return OutputOf("sqlite3 " + Quote(file.string()) + " " + Quote(sql) + " 2>/dev/null");
    }
    static std::string LibraryKey() { return std::string("m/") + app_test::kJourneyKeyPrefix; }
    bool HasObject(const std::string& key) const {
        const std::vector<std::string> keys = m_cloud.Objects();
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    }
    // The objects of media (and their thumbnails): every key but the cloud library's.
    std::vector<std::string> MediaObjects() const {
        std::vector<std::string> media;
        for (const std::string& key : m_cloud.Objects())
            if (key.rfind("m/", 0) != 0) media.push_back(key);
        return media;
    }
    // The emulator's objects whose keys hold the text (a medium's stored key).
    std::vector<std::string> ObjectsNaming(const std::string& text) const {
        std::vector<std::string> named;
        for (const std::string& key : m_cloud.Objects())
            if (key.find(text) != std::string::npos) named.push_back(key);
        return named;
    }
    // How many media the cloud library object in the emulator holds (its packed database unpacked).
    std::string LibraryObjectRows() const {
        const fs::path unpacked = fs::path(m_dir.Path()) / "packed-webdb";
        const test_support::CommandResult unpacking = test_support::RunCommand(
            "xz --format=lzma -dc " + Quote(m_cloud.ObjectFile(LibraryKey()).string()) + " > " +
            Quote(unpacked.string()));
        if (!unpacking.Ok()) return "undecodable: " + unpacking.errors;
        return SqlOf(unpacked, "select count(*) from tbl_media;");
    }
    std::string Shot(const std::string& name) const { return (m_shots / (name + ".png")).string(); }
    std::string OnFrame(int x, int y) const { return At(m_frame.x + x, m_frame.y + y); }

  private:
    // The folder "trip": four photos in two months (two with GPS) and a clip: a game of life framed in
    // yellow.
    void MakeMedia() {
        const fs::path trip = Pictures() / "trip";
        fs::create_directories(trip);
        const auto photo = [&](const std::string& name, const std::string& picture, const std::string& tags) {
            const std::string file = Quote((trip / name).string());
            ASSERT_TRUE(test_support::Magick("convert", picture + " -quality 95 " + file)) << name;
            ASSERT_TRUE(test_support::RunQuiet("exiftool -q -overwrite_original " + tags + " " + file))
                << name;
        };
        const std::string paris =
            " -GPSLatitude=48.85 -GPSLatitudeRef=N -GPSLongitude=2.35 -GPSLongitudeRef=E";
        photo("harbour.jpg", "-size 320x240 xc:'" + kMagenta + "'",
              "-DateTimeOriginal='2023:05:14 10:00:00'" + paris);
        photo("pier.jpg", "-size 320x240 xc:'" + kCyan + "'",
              "-DateTimeOriginal='2023:05:14 11:00:00'" + paris);
        photo(
            "halves.jpg",
            "-size 384x288 xc:red -size 384x288 xc:blue +append -fill gray50 -draw 'rectangle 0,224 767,287'",
            "-DateTimeOriginal='2023:06:20 10:00:00'");
        photo("violet.jpg", "-size 320x240 xc:'" + kViolet + "'", "-DateTimeOriginal='2023:06:20 11:00:00'");
        const std::string clip = Quote((trip / "clip.mp4").string());
        ASSERT_TRUE(test_support::RunQuiet(
            "ffmpeg -v error -nostdin -filter_complex 'color=c=yellow:s=320x240:r=25[bg];"
            "life=s=160x120:r=25:ratio=0.3:mold=0:life_color=#000080:death_color=#ffffff[l];[bg][l]overlay="
            "80:60' "
            "-t 10 -c:v libx264 -g 25 -pix_fmt yuv420p " +
            clip));
        ASSERT_TRUE(test_support::RunQuiet("touch -d '2023-06-21 12:00:00' " + clip));
    }

    // The frame is drawn (its title bar's colour) and the grid's first cell shows a picture: neither the
    // grid's plain background nor the black of the empty screen.
    bool GridCellShown(const std::string& shot) const {
        if (app_test::PixelOf(shot, m_frame.x + 300, m_frame.y + 10) != "srgb(38,43,56)") return false;
        const std::string pixel = app_test::PixelOf(shot, m_frame.x + 340, m_frame.y + 140);
        return !pixel.empty() && pixel != "srgb(230,230,230)" && pixel != "srgb(0,0,0)";
    }

    // The box of a solid area of the colour in the grid's part of the frame: the colour's pixels, less
    // those with no like neighbours within 4 pixels, so that stray pixels of other pictures do not count.
    Box FindSolid(const std::string& shot, const std::string& colour) const {
        const int left = m_frame.x + kGridLeft, top = m_frame.y + kGridTop;
        const int width = kWidth - kGridLeft - 20, height = kHeight - kGridTop - 40;
        const std::string box =
            OutputOf(test_support::MagickProgram("convert") + " " + Quote(shot) + " -crop " +
                     std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(left) + "+" +
                     std::to_string(top) + " +repage -fuzz 5% -fill black +opaque " + Quote(colour) +
                     " -fill white -opaque " + Quote(colour) +
                     " -morphology Erode Square:4 -bordercolor black -border 1 "
                     "-format %@ info:");
        Box found;
        if (std::sscanf(box.c_str(), "%dx%d+%d+%d", &found.width, &found.height, &found.x, &found.y) != 4 ||
            found.width > 300)
            return {};
        found.x += left - 1;
        found.y += top - 1;
        return found;
    }
    Box WaitForSolid(const std::string& shot, const std::string& colour) const {
        Box found;
        for (const auto deadline = Clock::now() + 30s; Clock::now() < deadline;) {
            app_test::Shoot(shot);
            found = FindSolid(shot, colour);
            if (found.Found()) break;
            std::this_thread::sleep_for(300ms);
        }
        return found;
    }

    // Takes screenshots until the grid shows a cell of each colour in `shown`, none of those in `gone`, and
    // no downloading picture (at most 30 s).
    bool WaitForCloudCells(const std::string& shot, const std::vector<std::string>& shown,
                           const std::vector<std::string>& gone) const {
        const auto seen = [&] {
            if (app_test::PixelsOfColour(shot, m_frame.x + kGridLeft, m_frame.y + kGridTop,
                                         kWidth - kGridLeft, kHeight - kGridTop - 40,
                                         kDownloadingFill) >= 100)
                return false;
            for (const std::string& colour : shown)
                if (!FindSolid(shot, colour).Found()) return false;
            for (const std::string& colour : gone)
                if (FindSolid(shot, colour).Found()) return false;
            return true;
        };
        for (const auto deadline = Clock::now() + 30s; Clock::now() < deadline;) {
            app_test::Shoot(shot);
            if (seen()) return true;
            std::this_thread::sleep_for(500ms);
        }
        return false;
    }

    // The Tags tab's "Recent Import": the imported media with the sample's, all in the grid's first rows.
    // Done when the button shows pressed (in the orange of the chosen view); the grid is drawn with it.
    void ShowRecentImports() {
        ASSERT_TRUE(Xdotool("mousemove " + OnFrame(kTagsTabX, kTabY) + " click 1 mousemove " +
                            OnFrame(kRecentImportX, kViewButtonY) + " click 1"));
        const std::string shot = Shot("recent-import-pressed");
        ASSERT_TRUE(app_test::ShootUntil(shot,
                                         [&](const std::string& taken) {
                                             int r = 0, g = 0, b = 255;
                                             std::sscanf(
                                                 app_test::PixelOf(taken, m_frame.x + kRecentImportX - 34,
                                                                   m_frame.y + kViewButtonY)
                                                     .c_str(),
                                                 "srgb(%d,%d,%d)", &r, &g, &b);
                                             return r > 200 && b < 80;
                                         }))
            << "the Recent Import button is not pressed; see " << shot;
    }

    // Clicks a tab of the left view and waits until the view shows its page.
    bool ShowLeftTab(int tabX, const std::string& shot) const {
        return app_test::ActAndWaitForChange(
            shot, m_frame.x + 4, m_frame.y + kTabY + 20, kGridLeft - 10, 500,
            [&] { return Xdotool("mousemove " + OnFrame(tabX, kTabY) + " click 1"); });
    }

    // Takes screenshots until three in a row show the same picture in the box: a video stands still.
    static bool WaitUntilStill(const std::string& shot, const Box& box) {
        const std::string previous = shot + ".previous.png";
        app_test::Shoot(previous);
        int same = 0;
        return app_test::ShootUntil(shot, [&](const std::string& taken) {
            const bool still =
                app_test::DifferingPixels(previous, taken, box.x, box.y, box.width, box.height) == 0;
            same = still ? same + 1 : 0;
            fs::copy_file(taken, previous, fs::copy_options::overwrite_existing);
            return same >= 2;
        });
    }

    // The single view's close button: the grid shows again, its plain background below the recent imports'
    // rows where the view was.
    void CloseSingleView(const std::string& shot) {
        ASSERT_TRUE(Xdotool("mousemove " + OnFrame(kCloseViewX, kCloseViewY) + " click 1"));
        const std::string background = "srgb(230,230,230)";
        ASSERT_EQ(app_test::WaitForPixel(shot, m_frame.x + 1200, m_frame.y + 700, background), background)
            << "the grid does not show again; see " << shot;
    }

    // Whether the grid draws the cell of the solid box selected: the selection frame's light blue just above
    // its picture.
    static bool DrawnSelected(const std::string& shot, const Box& cell) {
        return app_test::FindColour(shot, "#54DFF7", cell.x, cell.y - 12, cell.width, 10, "3%").Found();
    }

    // Clicks the first, Ctrl+clicks the second: both selected, the pointer on the second. Ctrl is held until
    // the grid draws both selected: the program reads the key's state when it handles the click.
    bool SelectTwo(const Box& first, const Box& second) const {
        const bool clicked =
            Xdotool("mousemove " + At(first.CentreX(), first.CentreY()) + " click 1 keydown ctrl " +
                    "mousemove " + At(second.CentreX(), second.CentreY()) + " click 1");
        const bool selected =
            clicked && app_test::ShootUntil(Shot("selecting"), [&](const std::string& taken) {
                return DrawnSelected(taken, first) && DrawnSelected(taken, second);
            });
        return Xdotool("keyup ctrl") && selected;
    }

    test_support::TempDir m_dir{"journey-screen"};
    const fs::path m_shots = fs::path(VISTRELLE_SCREENSHOT_DIR) / "artefacts/journey";
    maptest::FakeMapServices m_map;
    app_test::CloudServers m_cloud;
    std::unique_ptr<app_test::Child> m_program;
    std::string m_window;
    app_test::WindowGeometry m_frame;
};

TEST_F(JourneyScreen, AUsersDay) {
    ASSERT_NO_FATAL_FAILURE(StartsWithTheSampleLibrary());
    ASSERT_NO_FATAL_FAILURE(ImportsAFolderThroughTheDialog());
    ASSERT_NO_FATAL_FAILURE(AttachesATagThroughThePopup());
    ASSERT_NO_FATAL_FAILURE(FindsTheTagWithTheSearchBar());
    ASSERT_NO_FATAL_FAILURE(GeotagsTwoPhotosOnTheMap());
    ASSERT_NO_FATAL_FAILURE(EditsAPhotoAndSavesACopy());
    ASSERT_NO_FATAL_FAILURE(PlaysTheVideoAndSeeks());
    ASSERT_NO_FATAL_FAILURE(UploadsTheTagToTheCloud());
    ASSERT_NO_FATAL_FAILURE(DeletesOneInTheCloud());
    ASSERT_NO_FATAL_FAILURE(QuitsCleanly());
    ASSERT_NO_FATAL_FAILURE(StartsAgainInTheCloudLibrary());
}

}  // namespace
