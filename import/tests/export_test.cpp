// The export: names and sizes (tables), the run over real files (a reduced photo keeps its EXIF and matches
// ImageMagick's reduction, a small one and a video are copied byte for byte, names never overwrite), stops
// asked with Esc, failures listed for the user (a missing file, a full disk that leaves no cut file), and the
// dialog on the English template with its settings in Option.ini.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "import/export/ExportCommand.h"
#include "import/export/ExportDialog.h"
#include "import/export/ExportNames.h"
#include "import/export/ExportRun.h"
#include "import/export/FolderExporter.h"
#include "import/tests/language_module_util.h"
#include "media/files/MediaFileType.h"
#include "media/image/ImgBlock.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/base/Profile.h"
#include "platform/devices/tests/devices_test_fixtures.h"
#include "platform/ui/Headless.h"
#include "tests/support/Commands.h"
#include "tests/support/Files.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using test_support::Quote;

namespace {

// Both functions drop characters that can't stand in a folder name and keep the rest in order:
// "Trip: 2010/05" loses the colon and the slash but keeps its space, giving "Trip 201005".
TEST(ExportNames, FolderNameAndDestinationTable) {
    EXPECT_EQ(ExportFolderName("Trip: 2010/05"), "Trip 201005");
    EXPECT_EQ(ExportFolderName(""), "Vistrelle Export");
    // Dots are dropped as well, and a name of nothing but blanks counts as empty, so the default
    // name steps in.
    EXPECT_EQ(ExportFolderName(" ..?* "), "Vistrelle Export");
    EXPECT_EQ(ExportFolderName("a\"b<c>d|e\\f"), "abcdef");
    EXPECT_EQ(ExportFolderName(std::string(120, 'x')), std::string(90, 'x'));

    // The name arrives already cleaned here, but "a.b" below shows that the destination drops dots
    // from it once more. An empty name leaves the base folder itself, and a base of "/" gets no
    // second slash.
    EXPECT_EQ(ComposeExportDestination("/home/u/Pictures", "Trip 201005"), "/home/u/Pictures/Trip 201005");
    EXPECT_EQ(ComposeExportDestination("/home/u/Pictures", ""), "/home/u/Pictures");
    EXPECT_EQ(ComposeExportDestination("/", "x"), "/x");
    EXPECT_EQ(ComposeExportDestination("/b", "a.b"), "/b/ab");
    // The base is 200 characters long, so with the slash and 30 characters of name the path
    // reaches 231. The next case offers 31 characters and loses the last one.
    const std::string longBase = "/" + std::string(199, 'b');
    EXPECT_EQ(ComposeExportDestination(longBase, std::string(30, 'n')),
              longBase + "/" + std::string(30, 'n'));
    EXPECT_EQ(ComposeExportDestination(longBase, std::string(31, 'n')),
              longBase + "/" + std::string(30, 'n'));
    // Cut by characters, never inside one.
    std::string accents;
    // Each of the 40 accented letters takes two bytes in UTF-8. The expected 60 bytes are 30
    // letters, so the room left after the base is counted in characters and not in bytes.
    for (int i = 0; i < 40; ++i)
        accents += "\xC3\xA9";
    EXPECT_EQ(ComposeExportDestination(longBase, accents), longBase + "/" + accents.substr(0, 60));
}

// The label's height is three quarters of the width, as in 1024 * 3 / 4 = 768. It names a box
// shape only; the real height of a reduced photo comes from its own ratio.
TEST(ExportNames, SizesTable) {
    EXPECT_EQ(ExportWidthLabel(800), "800 x 600 Pixels");
    EXPECT_EQ(ExportWidthLabel(1024), "1024 x 768 Pixels");
    EXPECT_EQ(ExportWidthLabel(200), "200 x 150 Pixels");
    // 200 and 1600 are themselves valid widths. One step outside either end gives 640, not the
    // nearest limit.
    EXPECT_EQ(NormalizeExportWidth(199), 640);
    EXPECT_EQ(NormalizeExportWidth(1601), 640);
    EXPECT_EQ(NormalizeExportWidth(200), 200);
    EXPECT_EQ(NormalizeExportWidth(1600), 1600);
    struct Case {
        int width, height, box;
        int outWidth, outHeight;
    };
    // The longer side becomes the box size and the other follows the ratio: 2000 * 800 / 3000 =
    // 533.3 gives 533, and 600 * 800 / 801 = 599.3 gives 599. The portrait case shows that the box
    // is a square, since its height may reach 800.
    for (const Case& c : {Case{3000, 2000, 800, 800, 533}, Case{2000, 3000, 800, 533, 800},
                          Case{4000, 3000, 1024, 1024, 768}, Case{801, 600, 800, 800, 599}}) {
        const PictureSize size = ReducedPictureSize(c.width, c.height, c.box);
        EXPECT_EQ(size.width, c.outWidth) << c.width << "x" << c.height;
        EXPECT_EQ(size.height, c.outHeight) << c.width << "x" << c.height;
    }
    // The arguments are: original size chosen, width, height, box, type known. One side over the
    // box is enough to reduce, as with 600 x 801 in the next case.
    EXPECT_TRUE(ShouldReducePicture(false, 3000, 2000, 800, true));
    EXPECT_TRUE(ShouldReducePicture(false, 600, 801, 800, true));
    EXPECT_FALSE(ShouldReducePicture(false, 800, 600, 800, true));     // fits: copied unchanged
    EXPECT_FALSE(ShouldReducePicture(true, 3000, 2000, 800, true));    // original size chosen
    EXPECT_FALSE(ShouldReducePicture(false, 0, 0, 800, true));         // size unknown
    EXPECT_FALSE(ShouldReducePicture(false, 3000, 2000, 800, false));  // type unknown
}

// MakeUniqueExportPath only picks a free name and creates nothing. That is why the test writes
// each file itself before asking again: the next answer depends on what is on the disk by then.
TEST(ExportNames, UniqueNamesNeverOverwrite) {
    test_support::TempDir dir("unique");
    const std::string a = dir / "a.jpg";
    EXPECT_EQ(MakeUniqueExportPath(a), a);
    test_support::WriteFileText(a, "1");
    EXPECT_EQ(MakeUniqueExportPath(a), dir / "a 001.jpg");
    test_support::WriteFileText(dir / "a 001.jpg", "2");
    EXPECT_EQ(MakeUniqueExportPath(a), dir / "a 002.jpg");
    // With no extension to stay in front of, the number goes at the very end.
    test_support::WriteFileText(dir / "README", "3");
    EXPECT_EQ(MakeUniqueExportPath(dir / "README"), dir / "README 001");
    // The folder is dropped and only the last extension is exchanged, so a still named
    // "clip.avi.jpg" keeps the video's own extension inside its name.
    EXPECT_EQ(JpegNameFor("/x/photo.png"), "photo.jpg");
    EXPECT_EQ(JpegNameFor("/x/clip.avi.jpg"), "clip.avi.jpg");
}

// Two files under names near or over the file system's limit stay two files, their bytes whole: a name
// longer than the file system takes is stored as "tmp" and its extension, and a taken name at the limit is
// numbered within it, cut at a character boundary.
TEST(ExportNames, NamesNearTheLimitAreStoredAndStayDistinct) {
    // Numbering adds four bytes, " 001", so with ".JPG" only 247 bytes remain for the stem. Byte
    // 247 is the first half of the "é", so the cut steps back to 246 and the numbered name ends up
    // 254 bytes long.
    const std::string atLimit =
        std::string(246, 'n') + "é" + "nnn.JPG";  // 255 bytes, "é" where the cut falls
    // In the first case both names are 262 bytes, over the limit of 255. They differ only near
    // their end, yet both become "tmp.JPG", so the second has to be told apart by its number.
    const struct {
        std::string firstName, secondName, firstStored, secondStored;
    } cases[] = {
        {std::string(254, 'n') + "é_1.JPG", std::string(254, 'n') + "é_2.JPG", "tmp.JPG", "tmp 001.JPG"},
        {atLimit, atLimit, atLimit, std::string(246, 'n') + " 001.JPG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondStored);
        // A fresh folder for each case keeps names taken by one case from changing the numbers of
        // the next.
        test_support::TempDir dir("limit-names");
        test_support::WriteFileText(dir / "one", "first");
        test_support::WriteFileText(dir / "two", "second");
        CFolderExporter exporter;
        ASSERT_TRUE(exporter.SetFolder(dir / "out"));
        std::string first, second;
        // The third argument receives the full path really used. A caller has to go by it, because
        // the stored name can differ from the one asked for.
        ASSERT_TRUE(exporter.CopyFileToFolder(dir / "one", c.firstName, &first));
        ASSERT_TRUE(exporter.CopyFileToFolder(dir / "two", c.secondName, &second));
        EXPECT_EQ(first, dir / ("out/" + c.firstStored));
        EXPECT_EQ(second, dir / ("out/" + c.secondStored));
        // The first file is read only after the second copy, so an overwrite by that copy would
        // show here.
        EXPECT_EQ(test_support::ReadFileText(first), "first");
        EXPECT_EQ(test_support::ReadFileText(second), "second");
    }
}

// The progress window of a test: stops are asked at the given steps and answered as told.
class ScriptedProgress final : public IExportProgress {
  public:
    std::size_t stopAt = 0;   // Advance's done count at which Esc was pressed (0 never)
    bool answerStop = false;  // the answer to "stop exporting?"
    // Collected over the whole life of the object. Neither this list nor the asked counter is
    // cleared between runs, so a test that runs twice sees the sum.
    std::vector<std::size_t> steps;
    int asked = 0;
    // Returning false is how the window reports Esc. It does not end the run by itself: the run
    // then calls ConfirmStop, and that answer decides.
    bool Advance(std::size_t done, std::size_t total) override {
        steps.push_back(done);
        EXPECT_LE(done, total);
        return done != stopAt;
    }
    bool ConfirmStop() override {
        ++asked;
        return answerStop;
    }
};

// Shared ground for the runs: builders for the items, a sorted listing of the result and a
// scripted progress window. The items carry the size they are told, not one read from the file, so
// a test can steer a photo toward reduction or plain copying.
class ExportRunTest : public ::testing::Test {
  protected:
    // A size of 0 x 0 means unknown, and such a photo is copied without being decoded. Tests that
    // only look at copying therefore use plain text as the file's content.
    ExportItem Photo(const std::string& path, int width, int height) {
        ExportItem item;
        item.path = path;
        item.fileType = kMediaTypeJpeg;
        item.width = width;
        item.height = height;
        return item;
    }
    ExportItem Video(const std::string& path) {
        ExportItem item;
        item.path = path;
        item.mediaType = 1;
        item.fileType = 30;
        return item;
    }
    // directory_iterator gives no fixed order, so the names are sorted. Comparing the whole list
    // also catches files that should not be there.
    std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    test_support::TempDir dir{"export"};
    // The real loader, which decodes the photo for the comparison with ImageMagick. The other
    // tests pass GreyPictures instead.
    std::unique_ptr<IExportPictures> pictures = MakeLibraryExportPictures(MediaObjectMaker::WithoutVideo());
    ScriptedProgress progress;
};

TEST_F(ExportRunTest, ReducedPhotoKeepsItsExifAndMatchesImageMagickSmallOnesAndVideosAreCopied) {
    if (!test_support::HaveProgram("exiftool")) VISTRELLE_FAIL_MISSING("exiftool is needed");
    if (!test_support::HaveProgram("ffmpeg")) VISTRELLE_FAIL_MISSING("ffmpeg is needed");
    const std::string big = dir / "big.jpg", small = dir / "small.jpg", clip = dir / "clip.avi";
    ASSERT_TRUE(test_support::Magick(
        "convert",
        "-size 3000x2000 gradient:orange-navy -fill white -draw 'circle 1500,1000 1500,1500' -quality 92 " +
            Quote(big)));
    // The tags go in after the picture is drawn, since exiftool edits an existing file. With
    // -overwrite_original it leaves no backup copy beside it.
    ASSERT_TRUE(
        test_support::RunQuiet("exiftool -q -overwrite_original -DateTimeOriginal='2019:07:14 10:20:30' "
                               "-Make=Vistrelle " +
                               Quote(big)));
    ASSERT_TRUE(test_support::Magick("convert", "-size 800x600 gradient:green-white " + Quote(small)));
    ASSERT_TRUE(test_support::RunQuiet("ffmpeg -loglevel error -f lavfi -i testsrc=size=64x48:rate=5 -t 1 " +
                                       Quote(clip)));
    const std::string out = dir / "out";
    ExportOptions options;
    // With these options the big photo goes through the loader and is reduced to fit 800, the
    // small one already fits, and the video is taken as a file instead of as a still.
    options.originalSize = false;
    options.width = 800;
    options.videoStills = false;

    // The big photo is listed twice on purpose. The second copy meets the first one's name in the
    // folder and becomes "big 001.jpg".
    const ExportOutcome outcome =
        RunExport({Photo(big, 3000, 2000), Photo(small, 800, 600), Video(clip), Photo(big, 3000, 2000)}, out,
                  options, *pictures, progress);
    EXPECT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.failed.empty()) << FailedExportText(outcome.failed);
    // Advance is called once for each item with the count finished so far, so it starts at 1 and
    // ends at the total.
    EXPECT_EQ(progress.steps, (std::vector<std::size_t>{1, 2, 3, 4}));
    EXPECT_EQ(Names(out), (std::vector<std::string>{"big 001.jpg", "big.jpg", "clip.avi", "small.jpg"}));

    EXPECT_EQ(test_support::MagickOutput("identify", "-format '%wx%h' " + Quote(out + "/big.jpg")),
              "800x533");
    // The -s3 option prints bare values, one to a line and in the order asked, which allows an
    // exact comparison.
    EXPECT_EQ(test_support::CommandOutput("exiftool -s3 -DateTimeOriginal -Make " + Quote(out + "/big.jpg")),
              "2019:07:14 10:20:30\nVistrelle\n");
    const std::string reference = dir / "reference.png";
    // The "!" forces exactly 800 x 533, so both pictures have the same number of pixels. PNG adds
    // no compression loss of its own to the reference.
    ASSERT_TRUE(test_support::Magick("convert", Quote(big) + " -resize '800x533!' " + Quote(reference)));
    // JPEG loss and a different resampling filter shift colours slightly, so each pixel gets a
    // tolerance of 6%. Up to 4263 of the 426400 pixels may still differ by more.
    const long differing = test_support::CountDifferentPixels(out + "/big.jpg", reference, "6%");
    // A negative count would slip through the upper bound alone, so it is ruled out first.
    EXPECT_GE(differing, 0);
    EXPECT_LT(differing, 800 * 533 / 100) << "more than 1% of the pixels differ from ImageMagick's reduction";

    EXPECT_EQ(test_support::ReadFileBytes(out + "/small.jpg"), test_support::ReadFileBytes(small));
    EXPECT_EQ(test_support::ReadFileBytes(out + "/clip.avi"), test_support::ReadFileBytes(clip));
}

// Pictures of a test: every picture and still is a small grey block.
class GreyPictures final : public IExportPictures {
  public:
    // Set to false, this makes LoadVideoStill return null, the case of a video from which no
    // picture can be taken.
    bool stills = true;
    std::unique_ptr<CImgBlock> LoadPicture(const ExportItem&, int width, int height) override {
        return Grey(width, height);
    }
    std::unique_ptr<CImgBlock> LoadVideoStill(const ExportItem&, int width, int height) override {
        return stills ? Grey(width / 10, height / 10) : nullptr;
    }

  private:
    static std::unique_ptr<CImgBlock> Grey(int width, int height) {
        const int grey[3] = {128, 128, 128};
        // A still is a tenth of the size asked for, so a side below 10 would come out as 0. The
        // lower bound of 1 keeps the block valid.
        return CDIB::CreateFilled(grey, std::max(width, 1), std::max(height, 1), 32);
    }
};

// The clip is only text, which works because GreyPictures never opens the file. Adding ".jpg" to
// the whole name keeps the still of clip.avi apart from one of, say, clip.mov.
TEST_F(ExportRunTest, VideoStillsAreNamedAfterTheWholeFileNameAndAVideoWithoutAStillIsCopied) {
    const std::string clip = dir / "clip.avi";
    test_support::WriteFileText(clip, "not really a video");
    GreyPictures grey;
    ExportOptions options;
    options.videoStills = true;
    options.width = 640;
    EXPECT_TRUE(RunExport({Video(clip)}, dir / "stills", options, grey, progress).finished);
    EXPECT_EQ(Names(dir / "stills"), std::vector<std::string>{"clip.avi.jpg"});
    // Without a still the run falls back to copying the video under its own name, and still counts
    // as finished.
    grey.stills = false;
    EXPECT_TRUE(RunExport({Video(clip)}, dir / "copies", options, grey, progress).finished);
    EXPECT_EQ(Names(dir / "copies"), std::vector<std::string>{"clip.avi"});
}

TEST_F(ExportRunTest, EscAnsweredNoGoesOnAndYesStops) {
    std::vector<ExportItem> items;
    for (const char* name : {"1.jpg", "2.jpg", "3.jpg"}) {
        test_support::WriteFileText(dir / name, name);
        items.push_back(Photo(dir / name, 0, 0));
    }
    GreyPictures grey;
    // Esc is reported once, after the first file. Later counts do not match stopAt, so a "no" is
    // asked for just once and all three files arrive.
    progress.stopAt = 1;
    progress.answerStop = false;
    ExportOutcome outcome = RunExport(items, dir / "no", {}, grey, progress);
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(progress.asked, 1);
    EXPECT_EQ(Names(dir / "no"), (std::vector<std::string>{"1.jpg", "2.jpg", "3.jpg"}));

    // The same progress object serves again with stopAt still at 1, so only the answer differs
    // between the two runs.
    progress.answerStop = true;
    outcome = RunExport(items, dir / "yes", {}, grey, progress);
    // A stop by the user is told from a failure by the empty error text: finished is false in
    // both. The file copied before the stop stays in the folder.
    EXPECT_FALSE(outcome.finished);
    EXPECT_TRUE(outcome.error.empty());
    EXPECT_EQ(Names(dir / "yes"), std::vector<std::string>{"1.jpg"});
}

TEST_F(ExportRunTest, FailedFilesAreListedAndAFullDiskLeavesNoCutFile) {
    const std::string card = dir / "card";
    fs::create_directories(card);
    // The small file system is mounted over the folder, which therefore has to exist first. As a
    // local it also goes away before the fixture removes its temporary folder.
    device_test::ScopedTmpfs tmpfs(card);  // 64 KiB
    const std::string large = dir / "large.jpg", fits = dir / "fits.jpg";
    // 200 KiB cannot fit into 64 KiB, while 1000 bytes can. The small file comes last, so its
    // arrival shows that the failed copy before it did not keep the disk full.
    test_support::WriteFileText(large, std::string(200 * 1024, 'x'));
    test_support::WriteFileText(fits, std::string(1000, 'y'));
    GreyPictures grey;
    const ExportOutcome outcome =
        RunExport({Photo(dir / "gone.jpg", 0, 0), Photo(large, 0, 0), Photo(fits, 0, 0)}, card + "/Export",
                  {}, grey, progress);
    // A file that fails is noted and the run goes on, so finished stays true. Callers have to look
    // at the failed list as well.
    EXPECT_TRUE(outcome.finished);
    ASSERT_EQ(outcome.failed.size(), 2u);
    // The message is part of the string joined to the folder, so this compares the file's full
    // path followed by the reason.
    EXPECT_EQ(outcome.failed[0], dir / "gone.jpg: the file is missing");
    EXPECT_EQ(outcome.failed[1], large + ": it could not be written to " + card + "/Export");
    EXPECT_EQ(Names(card + "/Export"), std::vector<std::string>{"fits.jpg"});
    EXPECT_EQ(FailedExportText(outcome.failed),
              "2 files were not exported:\n" + outcome.failed[0] + "\n" + outcome.failed[1] + "\n");
}

TEST_F(ExportRunTest, AnInaccessibleDestinationOrAMissingRecordFailsWithItsText) {
    test_support::WriteFileText(dir / "file", "x");
    GreyPictures grey;
    // "file" is a plain file, so no folder can be made below it. The item list is empty, which
    // shows that the destination is checked even when there is nothing to copy.
    ExportOutcome outcome = RunExport({}, dir / "file/sub", {}, grey, progress);
    EXPECT_FALSE(outcome.finished);
    EXPECT_EQ(outcome.error, "'" + (dir / "file/sub") + "' folder is not accessible. Access is denied.");

    test_support::WriteFileText(dir / "1.jpg", "1");
    ExportItem missing;
    // An item marked as not found ends the whole run with an error, unlike a file missing from the
    // disk, which is only listed as failed.
    missing.found = false;
    outcome = RunExport({Photo(dir / "1.jpg", 0, 0), missing, Photo(dir / "1.jpg", 0, 0)}, dir / "out", {},
                        grey, progress);
    EXPECT_FALSE(outcome.finished);
    EXPECT_EQ(outcome.error, "Vistrelle encountered an internal error.");
    // The first copy stays. The third item was not reached, or "1 001.jpg" would be here too.
    EXPECT_EQ(Names(dir / "out"), std::vector<std::string>{"1.jpg"});
}

// Drives a real dialog window through messages, with its settings in an ini file of the test's
// own. Tests destroy the window before they read the settings or the chosen options, so those have
// to outlive it.
class ExportDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir / "Pictures");
        fs::create_directories(dir / "card");
        ASSERT_TRUE(language.Loaded());
        // The base folder is set beforehand, so the dialog starts from a known place inside the
        // temporary folder.
        WritePrivateProfileStringA("ExportSetting", "ExportPath", (dir / "Pictures").c_str(), ini.c_str());
    }
    HWND Item(int id) const { return ::GetDlgItem(dialog->m_hWnd, id); }
    std::string Text(int id) const {
        char text[400] = {};
        ::GetWindowTextA(Item(id), text, sizeof text);
        return text;
    }
    bool Checked(int id) const { return ::SendMessageA(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    // Only the notification is sent to the dialog; the button itself is not pressed. A check mark
    // seen afterwards was therefore set by the dialog's own handler.
    void Click(int id) {
        ::SendMessageA(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(Item(id)));
    }
    std::string ComboText(int id, int index) const {
        char text[200] = {};
        ::SendMessageA(Item(id), CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
        return text;
    }
    void Open(std::vector<platform::devices::RemovableVolume> drives,
              const std::string& tag = "Trip: 2010/05") {
        dialog = std::make_unique<CExportDialog>(nullptr, tag, ini, std::move(drives));
        ASSERT_TRUE(dialog->Create(CExportDialog::kTemplate, nullptr));
    }
    // A key that is absent reads as an empty string, so it cannot be mistaken for a stored "0".
    std::string Setting(const char* key) {
        char value[400] = {};
        GetPrivateProfileStringA("ExportSetting", key, "", value, sizeof value, ini.c_str());
        return value;
    }

    // The order of these members matters: ini is built from dir, and the dialog, declared last, is
    // destroyed first, while the language module and the screen still exist.
    test_support::TempDir dir{"export-dialog"};
    std::string ini = dir / "Option.ini";
    importtest::ScopedLanguageModule language;
    test_support::ScopedFixedPitchScreen screen;
    std::unique_ptr<CExportDialog> dialog;
};

TEST_F(ExportDialogTest, WithoutARemovableDriveTheFolderIsTheDestination) {
    Open({});
    EXPECT_FALSE(::IsWindowEnabled(Item(CExportDialog::kToDrive)));
    EXPECT_FALSE(::IsWindowEnabled(Item(CExportDialog::kDriveCombo)));
    EXPECT_EQ(ComboText(CExportDialog::kDriveCombo, 0), "None");
    EXPECT_TRUE(Checked(CExportDialog::kToFolder));
    EXPECT_TRUE(::IsWindowEnabled(Item(CExportDialog::kBrowse)));
    EXPECT_EQ(Text(CExportDialog::kName), "Trip 201005");
    EXPECT_EQ(Text(CExportDialog::kDestination), dir / "Pictures/Trip 201005");
    // Defaults: original size (the size list off, 800 chosen), a still of each video.
    EXPECT_TRUE(Checked(CExportDialog::kOriginalSize));
    EXPECT_FALSE(::IsWindowEnabled(Item(CExportDialog::kSizeCombo)));
    // The list holds eight widths. Across these tests entry 3 stands for 640, entry 4 for 800 and
    // entry 5 for 1024.
    EXPECT_EQ(::SendMessageA(Item(CExportDialog::kSizeCombo), CB_GETCOUNT, 0, 0), 8);
    EXPECT_EQ(::SendMessageA(Item(CExportDialog::kSizeCombo), CB_GETCURSEL, 0, 0), 4);
    EXPECT_EQ(ComboText(CExportDialog::kSizeCombo, 4), "800 x 600 Pixels");
    EXPECT_TRUE(Checked(CExportDialog::kVideoStills));

    // Reduced to 1024; a refused character never arrives; Browse picks another base folder.
    Click(CExportDialog::kReducedSize);
    EXPECT_TRUE(::IsWindowEnabled(Item(CExportDialog::kSizeCombo)));
    ::SendMessageA(Item(CExportDialog::kSizeCombo), CB_SETCURSEL, 5, 0);
    ::SendMessageA(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(CExportDialog::kSizeCombo, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(Item(CExportDialog::kSizeCombo)));
    // The characters are sent one at a time, as if typed. The dot is refused and the x is added at
    // the end of the name.
    for (const char c : std::string(".x"))
        ::SendMessageA(Item(CExportDialog::kName), WM_CHAR, static_cast<unsigned char>(c), 0);
    EXPECT_EQ(Text(CExportDialog::kName), "Trip 201005x");
    // Stands in for the folder chooser. It is given the current base folder, and the slash at the
    // end of its answer must not show up doubled in the destination or stored in the settings.
    dialog->chooseFolder = [&](const std::string& from) {
        EXPECT_EQ(from, dir / "Pictures");
        return dir / "card/";
    };
    Click(CExportDialog::kBrowse);
    EXPECT_EQ(Text(CExportDialog::kDestination), dir / "card/Trip 201005x");
    Click(CExportDialog::kVideoFiles);
    dialog->DestroyWindow();

    EXPECT_EQ(dialog->Destination(), dir / "card/Trip 201005x");
    const ExportOptions options = dialog->Options();
    EXPECT_FALSE(options.originalSize);
    // CB_SETCURSEL does not notify the parent window, so the test sent CBN_SELCHANGE itself after
    // choosing entry 5. That is the path by which 1024 gets here.
    EXPECT_EQ(options.width, 1024);
    EXPECT_FALSE(options.videoStills);
    EXPECT_EQ(Setting("ExportPath"), dir / "card");
    EXPECT_EQ(Setting("ImgWidth"), "1024");
    // Each "0" stands for the second of two choices made above: the folder instead of the drive, a
    // reduced size instead of the original, video files instead of stills.
    EXPECT_EQ(Setting("Location"), "0");
    EXPECT_EQ(Setting("ImageSize"), "0");
    EXPECT_EQ(Setting("MovieSet"), "0");
}

TEST_F(ExportDialogTest, WritableDrivesAreListedAndAReadOnlyOneIsNamedWhenItIsTheOnlyOne) {
    Open({{"/media/u/RO", false, false}});
    EXPECT_EQ(ComboText(CExportDialog::kDriveCombo, 0), "/media/u/RO Read-only");
    EXPECT_FALSE(::IsWindowEnabled(Item(CExportDialog::kToDrive)));
    dialog->DestroyWindow();

    // Without a drive to write to, the folder became the stored choice.
    EXPECT_EQ(Setting("Location"), "0");

    WritePrivateProfileStringA("ExportSetting", "ImgWidth", "100", ini.c_str());
    // Of the three volumes only the card has its first flag set, and it alone is listed. The
    // read-only ones are left out once there is a drive to write to.
    Open({{"/media/u/RO", false, false}, {"/media/u/DVD", false, true}, {dir / "card", true, false}}, "");
    EXPECT_EQ(::SendMessageA(Item(CExportDialog::kDriveCombo), CB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(ComboText(CExportDialog::kDriveCombo, 0), dir / "card (Removable Drive)");
    // A usable drive is present now, but the "0" stored for Location by the first dialog still
    // decides, so the folder stays chosen until the click below.
    EXPECT_TRUE(Checked(CExportDialog::kToFolder));
    Click(CExportDialog::kToDrive);
    EXPECT_TRUE(Checked(CExportDialog::kToDrive));
    EXPECT_FALSE(::IsWindowEnabled(Item(CExportDialog::kBrowse)));
    // An ImgWidth outside 200..1600 reads as 640.
    EXPECT_EQ(::SendMessageA(Item(CExportDialog::kSizeCombo), CB_GETCURSEL, 0, 0), 3);
    dialog->DestroyWindow();
    // With the drive chosen its path replaces the base folder, and the empty tag gives the default
    // folder name.
    EXPECT_EQ(dialog->Destination(), dir / "card/Vistrelle Export");
    EXPECT_EQ(Setting("Location"), "1");
    // The corrected width is written back, so the stored 100 does not survive the dialog.
    EXPECT_EQ(Setting("ImgWidth"), "640");
}

TEST_F(ExportDialogTest, TheCloudDialogHasOnlyTheDestinationAndItsOwnBaseFolder) {
    fs::create_directories(dir / "cloud");
    WritePrivateProfileStringA("ExportSetting", "WebExportPath", (dir / "cloud").c_str(), ini.c_str());
    // Stills are the default, so a "0" placed here beforehand would be lost if this dialog wrote
    // the video option without having its control.
    WritePrivateProfileStringA("ExportSetting", "MovieSet", "0", ini.c_str());
    dialog = std::make_unique<CWebExportDialog>(nullptr, "Trip: 2010/05", ini,
                                                std::vector<platform::devices::RemovableVolume>{});
    ASSERT_TRUE(dialog->Create(CWebExportDialog::kTemplate, nullptr));
    // The template lacks these controls, so code shared with the full dialog has to cope with a
    // null window handle for them.
    EXPECT_EQ(Item(CExportDialog::kSizeCombo), nullptr);
    EXPECT_EQ(Item(CExportDialog::kVideoStills), nullptr);
    EXPECT_TRUE(Checked(CExportDialog::kToFolder));
    EXPECT_EQ(Text(CExportDialog::kDestination), dir / "cloud/Trip 201005");
    dialog->chooseFolder = [&](const std::string& from) {
        EXPECT_EQ(from, dir / "cloud");
        return dir / "card";
    };
    Click(CExportDialog::kBrowse);
    EXPECT_EQ(Text(CExportDialog::kDestination), dir / "card/Trip 201005");
    // The picture is written only when the environment variable names a folder. A run without it
    // skips this block and checks the rest just the same.
    if (const char* shots = std::getenv("VISTRELLE_SCREENSHOT_DIR")) {
        dialog->ShowWindow(SW_SHOW);
        dialog->UpdateWindow();
        EXPECT_TRUE(platform::ui::headless::RenderWindowToPng(dialog->m_hWnd,
                                                              std::string(shots) + "/web_export.png"));
    }
    dialog->DestroyWindow();
    EXPECT_EQ(dialog->Destination(), dir / "card/Trip 201005");
    // The cloud export keeps its base folder apart from the local one and leaves the video option alone.
    EXPECT_EQ(Setting("WebExportPath"), dir / "card");
    EXPECT_EQ(Setting("ExportPath"), dir / "Pictures");
    EXPECT_EQ(Setting("MovieSet"), "0");
}

}  // namespace
