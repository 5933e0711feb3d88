// A medium's picture at a size (stored thumbnail or decoded file), previews, and the missing-file mark kept
// in step with the disk and the library row.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/db/MediaEntries.h"
#include "media/items/MediaObjectMaker.h"
#include "shell/app/MediaImages.h"
#include "shell/tests/utilities_test_util.h"

namespace {

class UtilitiesMediaImagesTest : public utilities_test::LibrarySandbox {};

struct Size {
    int width, height;
    bool operator==(const Size&) const = default;
};

// A null block becomes {0, 0}, so a table row can expect "no picture" with the same comparison as
// a real size.
Size SizeOf(const std::unique_ptr<CImgBlock>& block) {
    return block ? Size{block->width, block->height} : Size{0, 0};
}

// The rows run in order on one imported 4:3 picture, and each sets its own file state and library
// mode before loading. A decoded picture keeps its shape inside the box: for 640 x 640 the factor
// is min(640/800, 640/600) = 0.8, hence 640 x 480.
TEST_F(UtilitiesMediaImagesTest, SmallSizesComeFromTheStoredThumbnailLargeOnesFromTheFile) {
    const std::string path = MakePicture("beach.jpg", 800, 600);
    const std::int64_t id = Import(path);
    ASSERT_GT(id, 0);
    struct Case {
        int width, height;
        bool cloud;
        bool fileGone;
        Size expected;
    };
    const Case cases[] = {
        {100, 100, false, false, {100, 75}},   // the stored 320 x 240, shrunk
        {320, 320, false, false, {320, 240}},  // the stored thumbnail as it is
        {640, 640, false, false, {640, 480}},  // decoded from the file
        {-1, -1, false, false, {800, 600}},    // the whole picture
        {100, 100, false, true, {100, 75}},    // the stored thumbnail needs no file
        {640, 640, false, true, {320, 240}},   // a failed decode falls back on the stored thumbnail
        {100, 100, true, false, {100, 75}},    // the cloud library decodes the file
        {100, 100, true, true, {0, 0}},        // and has nothing else
    };
    // The spare copy brings the picture back: rows five and six run without the file, and row
    // seven needs it again.
    const std::string kept = m_temp / "kept.jpg";
    std::filesystem::copy_file(path, kept);
    for (const auto& test : cases) {
        SCOPED_TRACE(std::to_string(test.width) + (test.cloud ? " cloud" : " local") +
                     (test.fileGone ? " without file" : ""));
        // Removing a file that is already gone returns false and does not throw, so two such rows
        // may follow each other.
        if (test.fileGone) {
            std::filesystem::remove(path);
        } else if (!std::filesystem::exists(path)) {
            std::filesystem::copy_file(kept, path);
        }
        SetCloudLibraryShown(test.cloud);
        EXPECT_EQ(SizeOf(LoadMediaImage(MediaObjectMaker::WithoutVideo(), nullptr, path.c_str(), id,
                                        test.width, test.height, -1)),
                  test.expected);
    }
}

TEST_F(UtilitiesMediaImagesTest, ACancelledDecodeGivesNothing) {
    const std::string path = MakePicture("big.jpg", 900, 700);
    // The flag is set before the call, so even a readable file must give null. The picture is not
    // imported, so there is no stored thumbnail to fall back on.
    CancelFlag cancelled{1};
    EXPECT_FALSE(LoadMediaImage(MediaObjectMaker::WithoutVideo(), &cancelled, path.c_str(), 0, -1, -1, -1));
}

// The longer side is scaled to 128 and the other follows: 400 x 200 gives 128 x 64, and 100 x 300
// gives 100 * 128 / 300 = 42.67, which is rounded to 43, not cut to 42.
TEST_F(UtilitiesMediaImagesTest, PreviewsOfKnownTypesFitTheBox) {
    const std::string jpeg = MakePicture("p.jpg", 400, 200);
    const std::string png = MakePicture("p.png", 100, 300);
    EXPECT_EQ(SizeOf(LoadPreviewImage(MediaObjectMaker::WithoutVideo(), jpeg.c_str(), 128, 128, false)),
              (Size{128, 64}));
    EXPECT_EQ(SizeOf(LoadPreviewImage(MediaObjectMaker::WithoutVideo(), png.c_str(), 128, 128, true)),
              (Size{43, 128}));
    EXPECT_FALSE(LoadPreviewImage(MediaObjectMaker::WithoutVideo(), (m_temp / "pictures/clip.mp4").c_str(),
                                  128, 128, true));
    EXPECT_FALSE(LoadPreviewImage(MediaObjectMaker::WithoutVideo(), (m_temp / "pictures/file.x").c_str(), 128,
                                  128, false));
    EXPECT_FALSE(LoadPreviewImage(MediaObjectMaker::WithoutVideo(), (m_temp / "pictures/file").c_str(), 128,
                                  128, false));
    EXPECT_FALSE(LoadPreviewImage(MediaObjectMaker::WithoutVideo(), nullptr, 128, 128, false));
}

TEST_F(UtilitiesMediaImagesTest, MissingMarkFollowsTheFileInTheEntryAndTheRow) {
    const std::string path = MakePicture("moving.jpg", 200, 100);
    const std::int64_t id = Import(path);
    ASSERT_GT(id, 0);
    const std::string statusQuery = "select status from Tbl_Media where media_id=" + std::to_string(id) + ";";
    const std::string statusBefore = Sql(statusQuery);
    CMedia entry(id, 0, 0);

    EXPECT_EQ(CheckMediaFileExists(path.c_str(), &entry), 1);
    EXPECT_EQ(entry.status & 4, 0);

    const std::string moved = m_temp / "moved.jpg";
    std::filesystem::rename(path, moved);
    EXPECT_EQ(CheckMediaFileExists(path.c_str(), &entry), 0);
    EXPECT_EQ(entry.status & 4, 4);
    // The mark is added to the bits already in the row, so a status of 1 would become 5. std::stoi
    // stops at the newline that sqlite3 prints, hence the one appended here.
    EXPECT_EQ(Sql(statusQuery), std::to_string(std::stoi(statusBefore) | 4) + "\n");

    std::filesystem::rename(moved, path);
    EXPECT_EQ(CheckMediaFileExists(path.c_str(), &entry), 1);
    EXPECT_EQ(entry.status & 4, 0);
    // The whole text is compared, so clearing the mark must leave the other bits as they were.
    EXPECT_EQ(Sql(statusQuery), statusBefore);
}

}  // namespace

namespace {

// Without LibrarySandbox this test opens no library; the mark must still reach the entry in memory
// when no row can be updated.
TEST(UtilitiesNoLibraryTest, HelpersAnswerWithoutAnOpenLibrary) {
    test_support::TempDir temp("nolibrary");
    SetCloudLibraryShown(false);
    EXPECT_FALSE(LoadMediaImage(MediaObjectMaker::WithoutVideo(), nullptr, (temp / "none.jpg").c_str(), 5,
                                100, 100, -1));
    CMedia entry(5, 0, 0);
    EXPECT_EQ(CheckMediaFileExists((temp / "none.jpg").c_str(), &entry), 0);
    EXPECT_EQ(entry.status & 4, 4);
}

}  // namespace
