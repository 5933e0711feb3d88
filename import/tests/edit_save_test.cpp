// Saving an edited photo: over the photo, as the "_fixed" copy and as a new medium, checked with ImageMagick
// (pixels), exiftool (EXIF kept) and sqlite3 (rows and tags); failures of the library step and a process
// killed during the save leave the photo byte for byte as it was.
#include "import/editor/EditSave.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "browse/model/LibraryOps.h"
#include "browse/model/NameMeasurer.h"
#include "browse/model/TagModel.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "media/files/Factory.h"
#include "media/items/MediaObject.h"
#include "media/items/MediaObjectMaker.h"
#include "shell/app/LibraryMode.h"
#include "tests/support/Commands.h"
#include "tests/support/Files.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using test_support::Quote;

namespace {

// Counts 7 units per byte, so "abc" measures 21 and a null name 0. The tag model can then be used
// without a font or a display.
class FixedMeasurer : public INameMeasurer {
  public:
    int MeasureName(const char* name) override { return name ? 7 * int(std::string(name).size()) : 0; }
};

// Uses EXPECT because a function with a return value cannot use ASSERT: a failed command marks the
// test as failed but execution goes on. The output keeps its final newline, which is why the
// expected strings end in one.
std::string MustRun(const std::string& command) {
    const auto result = test_support::RunCommand(command);
    EXPECT_EQ(result.status, 0) << command << "\n" << result.errors;
    return result.output;
}

// A library in a temporary folder holding one photo (with an EXIF date) imported into its folder's tag.
class SaveLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        SetCloudLibraryShown(false);
        fs::create_directories(dir / "library");
        fs::create_directories(dir / "pictures");
        ASSERT_EQ(db.Open((dir / "library").c_str()), TRUE);
        // Both limits lie below the 120 x 90 and 60 x 60 photos that the tests import.
        db.m_minPictureWidth = 10;
        db.m_minPictureHeight = 10;
        model.SetNameMeasurer(&measurer);
        photoPath = dir / "pictures/photo.jpg";
        MakePhoto(photoPath, "120x90");
        photoId = Import(photoPath);
        ASSERT_GT(photoId, 0);
        photo = db.GetTable("Tbl_Media", FALSE) ? LoadRecord(photoId) : nullptr;
        // A fatal failure here makes gtest skip the test body, so the tests can use photo without
        // checking it.
        ASSERT_TRUE(photo);
    }
    void TearDown() override {
        // The model was built on this database, so its lists are freed while the database is still
        // open.
        model.FreeLists();
        db.Close();
    }

    static void MakePhoto(const std::string& path, const std::string& size) {
        // The red rectangle lies inside the area that CroppedPhoto cuts out, so the crop contains
        // sharp edges as well as the gradient.
        ASSERT_TRUE(test_support::Magick("convert",
                                         "-size " + size + " gradient:teal-yellow -fill red -draw " +
                                             Quote("rectangle 20,10 50,40") + " -quality 95 " + Quote(path)));
        // With -overwrite_original exiftool leaves no backup of its own in the folder.
        MustRun("exiftool -q -overwrite_original -DateTimeOriginal=" + Quote("2022:03:04 05:06:07") + " " +
                Quote(path));
    }
    // Thumbnails are made first, then the object goes into the tag of its folder and the lists are
    // refreshed. Returns the new medium's id, or 0 if the file cannot be loaded or the import is
    // refused.
    std::int64_t Import(const std::string& path) {
        auto object = MediaObjectMaker::WithoutVideo().CreateMediaObject(kMediaTypeUnknown, path.c_str());
        if (!object || !object->LoadThumbnail(CMediaObject::kThumbnailBox, CMediaObject::kThumbnailBox, TRUE,
                                              FALSE, 10, 10, CMediaObject::kMinVideoDuration))
            return 0;
        object->PrepareThumbnails();
        ops.BeginImport();
        db.BeginTransaction(nullptr, FALSE);
        const bool imported = ops.ImportIntoFolderTag(object.get());
        model.SetCurrentView(kTagCategory);
        ops.RefreshAfterImport();
        return imported ? object->mediaId : 0;
    }
    std::unique_ptr<CMediaRecord> LoadRecord(std::int64_t id) {
        // The cast gives null for a missing table as well as for one of another type, so both
        // cases end in a null record.
        auto* media = dynamic_cast<CMediaTable*>(db.GetTable("Tbl_Media", FALSE));
        return media ? media->NewMediaItem(id) : nullptr;
    }
    // Runs the sqlite3 program on the library file. Being a separate connection, it sees only what
    // has been committed, not changes still pending in db.
    std::string Sql(const std::string& query) const {
        return MustRun("sqlite3 " + Quote(dir / "library/mmdb") + " " + Quote(query));
    }
    void SqlWrite(const std::string& statement) const { Sql(statement); }
    // The stored large thumbnail of a medium: its length and a run of its bytes.
    std::string ThumbFingerprint(std::int64_t id) const {
        // The thumbnails are in a second database file, which is attached for this one query and
        // joined through the medium's thumb_id.
        const std::string fingerprint = Sql(
            "attach " + Quote(dir / "library/thumbdb") +
            " as t; select length(big_thumbnail)||' '||hex(substr(big_thumbnail,300,48)) from t.Tbl_Thumb "
            "where Thumb_id=(select thumb_id from Tbl_Media where media_id=" +
            std::to_string(id) + ");");
        // A medium without a thumbnail would give an empty string, and comparing two of those
        // would prove nothing.
        EXPECT_FALSE(fingerprint.empty());
        return fingerprint;
    }

    // The photo decoded and cropped to 70 x 50 at (12, 9): an edit ImageMagick can repeat exactly.
    std::unique_ptr<CImgBlock> CroppedPhoto() {
        auto full = LoadStillImageFitted(photoPath.c_str(), nullptr, -1, -1, kMediaTypeJpeg);
        if (!full) return nullptr;
        // The right and bottom edges are exclusive: 82 - 12 = 70 wide and 59 - 9 = 50 high, the
        // same area as the 70x50+12+9 given to ImageMagick.
        RECT area{12, 9, 82, 59};
        auto alias = CreateAlias(&area, full.get());
        // A clone is returned because both full and alias are destroyed when the function ends.
        return CloneBlock(alias.get());
    }
    EditSaveOutcome Save(CImgBlock* image, const std::string& target, bool newMedium, bool replace,
                         int quality = 92) {
        // The request holds plain pointers to the image and to the fixture's photo record, so both
        // must outlive the call. An empty target means saving over the photo itself.
        EditSaveRequest request;
        request.image = image;
        request.photo = photo.get();
        request.target = target;
        request.newMedium = newMedium;
        request.replace = replace;
        request.quality = quality;
        return SaveEditedPhoto(request, db, ops, MediaObjectMaker::WithoutVideo());
    }
    // The normalised RMSE between our file and ImageMagick's crop of the original at the same quality.
    double DistanceFromMagickCrop(const std::string& ours, const std::string& original) {
        // The reference uses the same quality and chroma sampling as our file, so that mainly the
        // pixels are compared. When the photo itself was overwritten, original must be a copy made
        // before the save.
        const std::string reference = dir / "reference.jpg";
        EXPECT_TRUE(test_support::Magick(
            "convert", Quote(original) + " -crop 70x50+12+9 +repage -quality 92 -sampling-factor 2x2 " +
                           Quote(reference)));
        // The compare tool prints its metric on the error stream and exits with a nonzero status
        // for images that merely differ, so the status is not checked here.
        const auto result = test_support::RunMagick(
            "compare", "-metric RMSE " + Quote(ours) + " " + Quote(reference) + " null:");
        // The output has the form "131.07 (0.002)", where the number in parentheses is scaled to
        // the range 0 to 1.
        const auto open = result.errors.find('(');
        if (open == std::string::npos) {
            ADD_FAILURE() << result.errors;
            // The greatest normalised distance, so the caller's limit of 0.002 fails too.
            return 1.0;
        }
        return std::stod(result.errors.substr(open + 1));
    }
    std::string Exif(const std::string& path) {
        return MustRun("exiftool -s3 -DateTimeOriginal " + Quote(path));
    }
    // Lists every backup in the picture folder, so one left under another name, such as
    // photo.1.ori, would be found. Sorted because the directory order is unspecified.
    std::vector<std::string> OriFiles() {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir / "pictures"))
            if (entry.path().extension() == ".ori") found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    // Members are destroyed in reverse order, so the folder outlives the database inside it. For
    // the same reason model comes after db, and ops after both.
    test_support::TempDir dir{"edit-save"};
    MediaDb db;
    FixedMeasurer measurer;
    CTagModel model{db};
    CLibraryOps ops{db, model};
    std::string photoPath;
    std::int64_t photoId = 0;
    std::unique_ptr<CMediaRecord> photo;
};

}  // namespace

TEST(EditSaveNames, DialogNamesAndChoices) {
    struct CopyCase {
        const char* photo;
        const char* copy;
    };
    // A stem that already has the suffix is kept, so a copy of a copy does not become
    // "a_fixed_fixed". The extension always turns into ".jpg", only the last one is replaced, and
    // the dot in the folder name "/p.d" is not taken for one.
    const CopyCase copies[] = {{"/p/a.jpg", "/p/a_fixed.jpg"},           {"/p/a_fixed.jpg", "/p/a_fixed.jpg"},
                               {"/p/a_fixed_2.JPG", "/p/a_fixed_2.jpg"}, {"/p/b.png", "/p/b_fixed.jpg"},
                               {"/p.d/c", "/p.d/c_fixed.jpg"},           {"/p/x.y.jpeg", "/p/x.y_fixed.jpg"}};
    for (const CopyCase& c : copies)
        EXPECT_EQ(FixedCopyPath(c.photo), c.copy) << c.photo;
    EXPECT_EQ(NewFileProposal("/p/x.y.jpeg"), "x.y_new");

    EXPECT_TRUE(IsJpegPhoto("/p/a.png", kMediaTypeJpeg));  // the code decides when there is one
    EXPECT_FALSE(IsJpegPhoto("/p/a.jpg", kMediaTypePng));
    // With type -1 the extension decides, without regard to case; ".jpe" is not accepted.
    EXPECT_TRUE(IsJpegPhoto("/p/a.JPEG", -1));
    EXPECT_FALSE(IsJpegPhoto("/p/a.jpe", -1));

    // The flag can only turn a remembered "over the photo" into "new file"; a remembered "new
    // file" stays as it is.
    EXPECT_EQ(InitialSaveChoice(kSaveOverPhoto, false), kSaveNewFile);
    EXPECT_EQ(InitialSaveChoice(kSaveOverPhoto, true), kSaveOverPhoto);
    EXPECT_EQ(InitialSaveChoice(kSaveNewFile, true), kSaveNewFile);
    // The values fit adding 500 and dividing by 1024: 523 + 500 = 1023 gives 0, 524 + 500 = 1024
    // gives 1, and 306,700 + 500 = 307,200 gives exactly 300.
    EXPECT_EQ(KilobyteText(523), "0 KB");
    EXPECT_EQ(KilobyteText(524), "1 KB");
    EXPECT_EQ(KilobyteText(1024 * 300 - 500), "300 KB");
}

TEST_F(SaveLibrary, OverThePhotoWritesTheEditKeepsExifAndUpdatesTheRow) {
    const std::string original = dir / "original.jpg";
    // The save overwrites the photo, so the comparison needs this copy. It lies outside the
    // pictures folder, apart from the files being checked.
    fs::copy_file(photoPath, original);
    // A backup name already in use is neither overwritten nor removed.
    test_support::WriteFileBytes(dir / "pictures/photo.ori", std::vector<uint8_t>{'k', 'e', 'e', 'p'});
    const std::string thumbBefore = ThumbFingerprint(photoId);
    auto cropped = CroppedPhoto();
    ASSERT_TRUE(cropped);

    const EditSaveOutcome outcome = Save(cropped.get(), "", true /* ignored over the photo */, false);
    ASSERT_TRUE(outcome.saved);
    // The request asked for a new medium, but without a target the existing one is updated.
    EXPECT_FALSE(outcome.newMedium);
    EXPECT_EQ(outcome.mediaId, photoId);
    EXPECT_LT(DistanceFromMagickCrop(photoPath, original), 0.002);
    EXPECT_EQ(Exif(photoPath), "2022:03:04 05:06:07\n");
    EXPECT_EQ(Sql("select width||'x'||height from Tbl_Attrib where media_id=" + std::to_string(photoId)),
              "70x50\n");
    EXPECT_NE(ThumbFingerprint(photoId), thumbBefore);
    EXPECT_EQ(Sql("select count(*) from Tbl_Media"), "1\n");
    // With photo.ori taken, the save must not leave a backup of its own under another name either.
    EXPECT_EQ(OriFiles(), std::vector<std::string>{"photo.ori"});
    EXPECT_EQ(test_support::ReadFileBytes(dir / "pictures/photo.ori"),
              (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
}

// The photo's original stays beside it, and the saved file keeps the photo's XMP and says it is upright
// (the editor works on the picture as shown).
TEST_F(SaveLibrary, OverThePhotoKeepsTheOriginalAndTheMetadata) {
    // Orientation 6 tells viewers to turn the picture by a quarter. The edit holds pixels that are
    // already upright, so keeping the 6 would turn the saved picture once more.
    MustRun("exiftool -q -overwrite_original -n -Orientation=6 -XMP-dc:Title=Harbour " + Quote(photoPath));
    // Read after exiftool has changed the file, since these are the bytes the backup must hold.
    const auto original = test_support::ReadFileBytes(photoPath);
    auto cropped = CroppedPhoto();
    ASSERT_TRUE(cropped);
    ASSERT_TRUE(Save(cropped.get(), "", false, false).saved);
    EXPECT_EQ(OriFiles(), std::vector<std::string>{"photo.ori"});
    EXPECT_EQ(test_support::ReadFileBytes(dir / "pictures/photo.ori"), original);
    // One value per line in the order asked for: 1 for upright, then the title and the date
    // carried over from the photo.
    EXPECT_EQ(MustRun("exiftool -s3 -n -Orientation -XMP-dc:Title -DateTimeOriginal " + Quote(photoPath)),
              "1\nHarbour\n2022:03:04 05:06:07\n");
    // A second save keeps the first original.
    ASSERT_TRUE(Save(cropped.get(), "", false, false).saved);
    // By now photo.jpg holds the first edit. A backup renewed by this save would replace the true
    // original with that edit.
    EXPECT_EQ(OriFiles(), std::vector<std::string>{"photo.ori"});
    EXPECT_EQ(test_support::ReadFileBytes(dir / "pictures/photo.ori"), original);
}

// A target with newMedium false moves the existing row to the copy: the id stays, while file name
// and size change. The photo's file stays on disk with the same bytes.
TEST_F(SaveLibrary, TheFixedCopyTakesTheRowAndLeavesThePhoto) {
    const auto before = test_support::ReadFileBytes(photoPath);
    auto cropped = CroppedPhoto();
    ASSERT_TRUE(cropped);
    const std::string copy = FixedCopyPath(photoPath);
    const EditSaveOutcome outcome = Save(cropped.get(), copy, false, false);
    ASSERT_TRUE(outcome.saved);
    EXPECT_EQ(outcome.mediaId, photoId);
    EXPECT_EQ(test_support::ReadFileBytes(photoPath), before);
    EXPECT_LT(DistanceFromMagickCrop(copy, photoPath), 0.002);
    EXPECT_EQ(Exif(copy), "2022:03:04 05:06:07\n");
    EXPECT_EQ(Sql("select file_name||' '||width||'x'||height from Tbl_Attrib where media_id=" +
                  std::to_string(photoId)),
              "photo_fixed.jpg 70x50\n");
    // The photo was not overwritten, so there is nothing to back up.
    EXPECT_TRUE(OriFiles().empty());
}

TEST_F(SaveLibrary, ANewMediumGetsThePhotosTagsImportTimeAndTheNextPosition) {
    // An unusual value, so that the 42 expected below can only come from the photo's own position
    // plus one.
    SqlWrite("update Tbl_Media set position=41 where media_id=" + std::to_string(photoId));
    auto cropped = CroppedPhoto();
    ASSERT_TRUE(cropped);
    const std::string target = dir / "pictures/photo_new.jpg";
    const EditSaveOutcome outcome = Save(cropped.get(), target, true, false);
    ASSERT_TRUE(outcome.saved);
    ASSERT_TRUE(outcome.newMedium);
    ASSERT_NE(outcome.mediaId, photoId);
    const std::string id = std::to_string(outcome.mediaId);
    const std::string old = std::to_string(photoId);
    // The tag ids are sorted in the inner query, so both media give the same string when they have
    // the same tags, whatever the order of insertion.
    EXPECT_EQ(Sql("select group_concat(id) from (select id from Tbl_EventMedia where media_id=" + id +
                  " order by id)"),
              Sql("select group_concat(id) from (select id from Tbl_EventMedia where media_id=" + old +
                  " order by id)"));
    // Keeps the comparison above from passing with two empty lists.
    EXPECT_NE(Sql("select count(*) from Tbl_EventMedia where media_id=" + id), "0\n");
    EXPECT_EQ(Sql("select importtime from Tbl_Attrib where media_id=" + id),
              Sql("select importtime from Tbl_Attrib where media_id=" + old));
    EXPECT_EQ(Sql("select position from Tbl_Media where media_id=" + id), "42\n");
    EXPECT_EQ(Sql("select file_name||' '||width||'x'||height from Tbl_Attrib where media_id=" + id),
              "photo_new.jpg 70x50\n");
    EXPECT_EQ(Exif(target), "2022:03:04 05:06:07\n");
    EXPECT_LT(DistanceFromMagickCrop(target, photoPath), 0.002);
}

// The target belongs to another medium, imported here with its own row. Without its removal two
// media would share one file name after the save.
TEST_F(SaveLibrary, ReplacingAnotherMediumRemovesItFromTheLibraryFirst) {
    const std::string target = dir / "pictures/other.jpg";
    MakePhoto(target, "60x60");
    const std::int64_t otherId = Import(target);
    ASSERT_GT(otherId, 0);
    auto cropped = CroppedPhoto();
    ASSERT_TRUE(cropped);
    const EditSaveOutcome outcome = Save(cropped.get(), target, true, true);
    ASSERT_TRUE(outcome.saved);
    // One medium of that name is left: the new one (which may take the freed id) with the edit's size.
    EXPECT_EQ(Sql("select a.media_id||' '||width||'x'||height from Tbl_Attrib a join Tbl_Media m on "
                  "m.media_id=a.media_id where file_name='other.jpg'"),
              std::to_string(outcome.mediaId) + " 70x50\n");
    // The photo and the new medium; the row of the replaced one is gone.
    EXPECT_EQ(Sql("select count(*) from Tbl_Media"), "2\n");
    // The replaced file's old content is not kept as a backup once the save has succeeded.
    EXPECT_TRUE(OriFiles().empty());
}

// When the library refuses the change, the file goes back to what it was, even with "photo.ori" taken.
TEST_F(SaveLibrary, ALibraryFailureRestoresEveryTargetByteForByte) {
    // Each case makes SQLite refuse one kind of write, so the save fails in its library step,
    // where the target may already have been written and has to be put back.
    struct Case {
        const char* name;
        const char* trigger;  // what the library refuses
        bool newMedium;
        bool existingTarget;
    };
    const Case cases[] = {
        {"over the photo", "before update on Tbl_Attrib", false, true},
        {"new file", "before insert on Tbl_Media", true, false},
        {"replaced file", "before insert on Tbl_Media", true, true},
    };
    test_support::WriteFileBytes(dir / "pictures/photo.ori", std::vector<uint8_t>{'o', 'l', 'd'});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = c.newMedium ? std::string(dir / "pictures/target.jpg") : photoPath;
        // This file exists only on disk and is not imported, so the count of media stays at one.
        if (c.existingTarget && c.newMedium) MakePhoto(target, "30x30");
        const bool existed = fs::exists(target);
        const auto before = existed ? test_support::ReadFileBytes(target) : std::vector<uint8_t>{};
        const auto photoBefore = test_support::ReadFileBytes(photoPath);
        // The trigger is stored in the library file, so it also acts on the connection the save
        // uses. It has to be dropped before the next case, which creates one of the same name.
        SqlWrite(std::string("create trigger refuse ") + c.trigger +
                 " begin select raise(abort, 'refused'); end;");
        auto cropped = CroppedPhoto();
        ASSERT_TRUE(cropped);
        EXPECT_FALSE(Save(cropped.get(), c.newMedium ? target : "", c.newMedium, true).saved);
        SqlWrite("drop trigger refuse;");
        // Covers both directions: an existing target is still there, and a new file that was
        // refused is not left behind.
        EXPECT_EQ(fs::exists(target), existed);
        if (existed) {
            EXPECT_EQ(test_support::ReadFileBytes(target), before);
        }
        EXPECT_EQ(test_support::ReadFileBytes(photoPath), photoBefore);
        // The backup made for the failed save is gone, and the photo.ori from before the test is
        // the only one left.
        EXPECT_EQ(OriFiles(), std::vector<std::string>{"photo.ori"});
        EXPECT_EQ(test_support::ReadFileBytes(dir / "pictures/photo.ori"),
                  (std::vector<uint8_t>{'o', 'l', 'd'}));
        EXPECT_EQ(Sql("select count(*) from Tbl_Media"), "1\n");
        if (c.existingTarget && c.newMedium) fs::remove(target);
    }
}

// The body of the child process below: saves a large edit over the photo of the library in
// $VISTRELLE_SAVE_FOLDER, where the parent kills it.
TEST(EditSaveChild, DISABLED_SaveLargeEditOverThePhoto) {
    // Both variables are set by the parent between fork and exec. The DISABLED_ prefix keeps this
    // test out of ordinary runs, where they would be missing.
    const char* folder = std::getenv("VISTRELLE_SAVE_FOLDER");
    ASSERT_TRUE(folder);
    SetCloudLibraryShown(false);
    MediaDb db;
    ASSERT_EQ(db.Open((std::string(folder) + "/library").c_str()), TRUE);
    CTagModel model{db};
    CLibraryOps ops{db, model};
    auto* media = dynamic_cast<CMediaTable*>(db.GetTable("Tbl_Media", FALSE));
    ASSERT_TRUE(media);
    auto photo = media->NewMediaItem(std::atoll(std::getenv("VISTRELLE_SAVE_ID")));
    ASSERT_TRUE(photo);
    // 6000 x 4000 pixels at 4 bytes each are 96,000,000 bytes, which keeps the encoder busy long
    // enough for the parent's kill to arrive during a save.
    CDIB large(32, 6000, 4000, false);
    for (int y = 0; y < large.height; ++y)
        for (int x = 0; x < large.width; ++x)
            large.pixels[size_t(y) * large.stride + x * 4 + 1] = uint8_t(x ^ y);
    EditSaveRequest request;
    request.image = &large;
    request.photo = photo.get();
    request.quality = 95;
    // The loop has no exit: if the process ended by itself, the parent would not see the SIGKILL
    // status it expects.
    for (;;)
        SaveEditedPhoto(request, db, ops, MediaObjectMaker::WithoutVideo());  // until killed
}

TEST_F(SaveLibrary, AProcessKilledDuringTheSaveLeavesThePhotoIntact) {
    // Occupies the first backup name, so the child's save has to use photo.1.ori, the name the
    // parent waits for.
    test_support::WriteFileBytes(dir / "pictures/photo.ori", std::vector<uint8_t>{'o', 'l', 'd'});
    const auto before = test_support::ReadFileBytes(photoPath);
    // An open SQLite connection must not be carried across a fork. The child opens the library
    // itself.
    db.Close();
    // The delay counts from the moment the backup appears, so the three values let the kill land
    // at different stages of the save.
    for (int delayMs : {0, 40, 150}) {
        SCOPED_TRACE(delayMs);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setenv("VISTRELLE_SAVE_FOLDER", dir.Path().c_str(), 1);
            setenv("VISTRELLE_SAVE_ID", std::to_string(photoId).c_str(), 1);
            // Runs the same test program again with a filter for the one disabled test, so the
            // child starts afresh instead of going on with a copy of the parent's state.
            execl("/proc/self/exe", "edit-save-child", "--gtest_also_run_disabled_tests",
                  "--gtest_filter=EditSaveChild.DISABLED_SaveLargeEditOverThePhoto",
                  static_cast<char*>(nullptr));
            // Reached only if execl failed. _exit ends the child without running the parent's exit
            // handlers, and the parent then sees a normal exit instead of a signal.
            _exit(127);
        }
        // The save has begun once its backup link exists; then the kill lands during the encoding or write.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!fs::exists(dir / "pictures/photo.1.ori") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(fs::exists(dir / "pictures/photo.1.ori")) << "the child never began a save";
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        kill(child, SIGKILL);
        int status = 0;
        // After this the child is gone and nothing writes to the folder any more, so the files can
        // be compared.
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        EXPECT_EQ(test_support::ReadFileBytes(photoPath), before);
        EXPECT_EQ(test_support::ReadFileBytes(dir / "pictures/photo.ori"),
                  (std::vector<uint8_t>{'o', 'l', 'd'}));
        // What the killed save left: at most its backup of the photo (the original bytes) and its temporary.
        for (const auto& entry : fs::directory_iterator(dir / "pictures")) {
            const std::string name = entry.path().filename().string();
            if (name == "photo.jpg" || name == "photo.ori") continue;
            if (name == "photo.1.ori") {
                // The backup of a killed save must be complete, because it holds the photo's
                // original bytes.
                EXPECT_EQ(test_support::ReadFileBytes(entry.path().string()), before);
            } else {
                // Searching with rfind from position 0 tests only the start of the name, so any
                // ending of the temporary file is accepted.
                EXPECT_EQ(name.rfind("photo.jpg.tmp", 0), 0u) << name;
            }
            // Needed for the next round: a leftover photo.1.ori would end the wait before the new
            // child had begun its save.
            fs::remove(entry.path());
        }
    }
}
