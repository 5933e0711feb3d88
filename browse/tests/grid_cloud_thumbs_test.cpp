// The grid in the cloud library against s3rver: its cells ask the web thumbnail cache, the ".thumb" objects
// download on the grid's own download queue and arrive at the grid, which draws them and keeps them in
// webthumbdb (read back with sqlite3); a medium without a thumbnail object turns to the missing-thumbnail
// placeholder without any error.
#include <filesystem>

#include "browse/grid/MediaGridView.h"
#include "browse/grid/ShownLibraryThumbLoader.h"
#include "browse/grid/ThumbWorker.h"
#include "browse/model/WebThumbCache.h"
#include "browse/tests/browse_test_util.h"
#include "browse/tests/grid_host_fake.h"
#include "cloud/layout/ObjectKeys.h"
#include "cloud/tests/CloudWorkerSupport.h"
#include "cloud/worker/CloudWorker.h"
#include "core/db/WebMediaTable.h"
#include "media/image/ImgBlock.h"
#include "platform/ui/Headless.h"
#include "shell/skin/SkinImage.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/Pump.h"

namespace {

using namespace browsetest;

// Pads the number with b to 40 characters, so that keys differ only at their end: 12 gives 38
// times b and then "12".
std::string KeyOf(int n) {
    std::string digits = std::to_string(n);
    return "a/" + std::string(40, 'c') + "/" + std::string(40 - digits.size(), 'b') + digits;
}

// The fixture joins a library on disk, the model and a visible grid to the storage server that its
// base class provides. A test adds rows with Add and objects with PutObject, shows the media list,
// and then pumps messages until the downloads have reached the grid's cells.
class GridCloudThumbs : public cloud::testing::CloudOnS3rver {
  protected:
    void SetUp() override {
        // The tests make their JPEG with ImageMagick, so its absence is reported before the server
        // is started.
        if (!test_support::HaveMagick()) VISTRELLE_FAIL_MISSING("ImageMagick is needed");
        CloudOnS3rver::SetUp();
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(db.Open(folder.c_str()));
        ASSERT_TRUE(db.OpenWebDatabase());
        SetCloudLibraryShown(true);
        model.SetNameMeasurer(&measurer);
        model.SetMediaCacheFolder(dir / "cache");
        // Images come from the built program's skin folder, so the placeholder looked for in the
        // screenshot has a picture to draw.
        model.Images().SetSkinLoader([](const char* name) -> std::unique_ptr<CImgBlock> {
            return LoadSkinImageFrom(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI", name);
        });
        ASSERT_TRUE(model.OpenWebThumbCache());
        parent.CreateEx(0, AfxRegisterWndClass(0), "grid", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600),
                        nullptr, 0);
        ASSERT_TRUE(grid.Create(&parent, CRect(0, 0, 800, 600), 1));
    }
    void TearDown() override {
        grid.SetThumbSource(nullptr, nullptr);  // its download queue ends before the storage client goes
        // The cells point at media owned by the model, so the grid's window goes before FreeLists.
        grid.DestroyWindow();
        parent.DestroyWindow();
        model.FreeLists();
        // This switch is global to the process; left on, it would put later tests into the cloud
        // library.
        SetCloudLibraryShown(false);
        db.CloseWebDatabase();
        db.Close();
        CloudOnS3rver::TearDown();
    }
    // Adds a row for the key without putting any object in storage. StoreObjectKey splits the key
    // into a text and status bits, and both go into the row. InsertMedia fills in the new id. A
    // failure is an EXPECT because ASSERT can't be used in a function that returns a value.
    std::int64_t Add(const std::string& key) {
        auto* web = dynamic_cast<CWebMediaTable*>(db.GetTable("Tbl_Media", TRUE));
        WebMediaInfo info;
        const auto stored = cloud::layout::StoreObjectKey(key);
        info.key = stored.text;
        info.status = static_cast<int>(stored.statusBits);
        info.title = key.substr(key.size() - 3);
        info.pictureTime = 132000000000000000LL;
        EXPECT_TRUE(web && web->InsertMedia(&info));
        return info.mediaId;
    }
    // The pointer leads into the cache's own list of cells and may be stale after the next layout,
    // so callers look the cell up again after pumping messages.
    const CGridThumbCache::Cell* CellOf(std::int64_t id) const {
        for (const auto& cell : grid.GetThumbCache()->Cells())
            if (cell.media->mediaId == id) return &cell;
        return nullptr;
    }

    // Members are destroyed in reverse order: the grid goes before its host, and the model before
    // the database it refers to.
    test_support::ScopedFixedPitchScreen screen{1200, 900};
    test_support::TempDir dir{"grid-cloud"};
    std::string folder = dir / "library";
    MediaDb db;
    FixedMeasurer measurer;
    CTagModel model{db};
    CWnd parent;
    browsetest::FakeGridHost host;
    CMediaGridView grid{host};
};

TEST_F(GridCloudThumbs, ThumbnailsArriveThroughTheWebThumbnailCache) {
    const std::string jpeg =
        test_support::RunCommand(test_support::MagickProgram("convert") + " -size 200x150 xc:#3060C0 jpg:-")
            .output;
    ASSERT_FALSE(jpeg.empty());
    const std::int64_t first = Add(KeyOf(1));
    const std::int64_t second = Add(KeyOf(2));
    // This one gets a row but no thumbnail object.
    const std::int64_t missing = Add(KeyOf(3));
    for (int n : {1, 2})
        ASSERT_EQ(PutObject(cloud::layout::ThumbObjectName(KeyOf(n)), jpeg), cloud::s3::S3Status::OK);

    model.SetCurrentView(kTagCategory);
    grid.SetTagModel(&model, false);
    grid.SetMediaList(model.GetMediaList(kTagCategory));
    grid.SetThumbSize(132);
    ASSERT_EQ(grid.GetThumbCache()->Cells().size(), 3u);
    // Until they arrive the cells show the downloading placeholder.
    for (std::int64_t id : {first, second, missing}) {
        // The third medium is pending like the others, since its missing object shows only once
        // the storage has been asked.
        const auto* cell = CellOf(id);
        ASSERT_TRUE(cell && cell->entry);
        EXPECT_FALSE(cell->entry->image) << id;
        EXPECT_TRUE(model.WebThumbs()->IsPending(id)) << id;
    }

    // Waits for the third medium's mark as well as for the two pictures; otherwise the checks of
    // its placeholder and its pending state could run too early. The entries are tested for null
    // because a cell can lose its entry when the cache evicts it.
    auto arrived = [&] {
        const auto* one = CellOf(first);
        const auto* two = CellOf(second);
        const auto* gone = CellOf(missing);
        return one && one->entry && one->entry->image && two && two->entry && two->entry->image && gone &&
               (gone->media->status & CWebThumbCache::kNoThumbnailBit);
    };
    ASSERT_TRUE(test_support::PumpUntil(arrived, std::chrono::seconds(60)));
    // Handles what is still queued and then paints, so that the capture below shows the final
    // state of the cells.
    test_support::DispatchQueued();
    platform::ui::headless::PaintPending();
    EXPECT_TRUE(platform::ui::headless::RenderWindowToPng(grid.GetSafeHwnd(), dir / "cloud-grid.png"));
    const CImgBlock& image = *CellOf(first)->entry->image;
    // Thumbnails are decoded four pixels smaller than the cell: 132 - 4 = 128 wide, and 128 * 150
    // / 200 = 96 high.
    EXPECT_EQ(image.width, 128);
    EXPECT_EQ(image.height, 96);
    EXPECT_FALSE(CellOf(missing)->entry->image);
    // The third cell shows the missing-thumbnail placeholder: not the grid's background at its centre.
    const auto shot = platform::ui::headless::CaptureWindow(grid.GetSafeHwnd());
    const RECT& placeholder = CellOf(missing)->imageRect;
    // An empty rectangle would have no centre worth sampling.
    ASSERT_LT(placeholder.left, placeholder.right);
    const int x = (placeholder.left + placeholder.right) / 2;
    // Cell rectangles are in content coordinates, so the scroll position is taken off to get a row
    // of the captured window.
    const int y = (placeholder.top + placeholder.bottom) / 2 - grid.ScrollBar().Position();
    EXPECT_NE(shot.At(x, y), CGridThumbCache::kBackground);
    // A missing object counts as an answer too, so the third medium is no longer pending either.
    for (std::int64_t id : {first, second, missing})
        EXPECT_FALSE(model.WebThumbs()->IsPending(id)) << id;
    // Just two rows: the medium without an object leaves none. The expected order holds because
    // the first medium was inserted before the second.
    EXPECT_EQ(test_support::CommandOutput("sqlite3 " + Quote(folder + "/webthumbdb") +
                                          " 'select media_id from Tbl_WebThumb order by media_id;'"),
              std::to_string(first) + "\n" + std::to_string(second) + "\n");

    // Leaving the cloud library forgets what was still asked for.
    auto* loader = dynamic_cast<CShownLibraryThumbLoader*>(grid.GetThumbCache()->Loader());
    ASSERT_TRUE(loader && loader->DownloadWorker());
    grid.GetThumbCache()->CancelDownloads();
    EXPECT_EQ(loader->DownloadWorker()->QueuedDownloads(), 0u);
}

// The program's grid runs its thumbnail worker over the local library; shown the cloud library, it still
// takes the cloud thumbnails through the web thumbnail cache.
TEST_F(GridCloudThumbs, AGridWithItsLocalWorkerTakesCloudThumbnailsFromTheCache) {
    const std::string jpeg =
        test_support::RunCommand(test_support::MagickProgram("convert") + " -size 200x150 xc:#3060C0 jpg:-")
            .output;
    ASSERT_FALSE(jpeg.empty());
    const std::int64_t id = Add(KeyOf(1));
    ASSERT_EQ(PutObject(cloud::layout::ThumbObjectName(KeyOf(1)), jpeg), cloud::s3::S3Status::OK);
    model.SetCurrentView(kTagCategory);
    // Passing true is what sets this test apart from the one above; the check that follows makes
    // sure the local worker exists.
    grid.SetTagModel(&model, true);
    ASSERT_NE(grid.GetThumbCache()->Worker(), nullptr);
    grid.SetMediaList(model.GetMediaList(kTagCategory));
    grid.SetThumbSize(132);
    ASSERT_EQ(grid.GetThumbCache()->Cells().size(), 1u);
    // The picture can come only from storage, as the medium was added as a bare row with no local
    // file behind it.
    EXPECT_TRUE(test_support::PumpUntil(
        [&] {
            const auto* cell = CellOf(id);
            return cell && cell->entry && cell->entry->image;
        },
        std::chrono::seconds(60)));
    EXPECT_FALSE(model.WebThumbs()->IsPending(id));
}

}  // namespace
