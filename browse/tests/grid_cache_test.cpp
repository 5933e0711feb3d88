// The grid's thumbnail cache with a counting loader: entries keyed by the whole 64-bit id, the window of
// decoded thumbnails sliding with the scroll direction, cells, hit tests and pruning.
#include <gtest/gtest.h>

#include <map>

#include "browse/grid/GridThumbCache.h"
#include "media/image/ImgBlock.h"

namespace {

class FakeHost : public IGridCellHost {
  public:
    int CellSize() const override { return 104; }
    bool CellSelected(GridPosition) const override { return false; }
    bool PlaceOverlayOn() const override { return true; }
    CImgBlock* OverlayImage(int) const override { return nullptr; }
};

// Landscape thumbnails 100 x 60; counts the loads of each id.
class CountingLoader : public IThumbLoader {
  public:
    explicit CountingLoader(std::map<std::int64_t, int>* loads) : m_loads(loads) {}
    std::unique_ptr<CImgBlock> Load(const CMedia& media, int size) override {
        ++(*m_loads)[media.mediaId];
        lastSize = size;
        return std::make_unique<CDIB>(32, 100, 60, false);
    }
    int lastSize = 0;

  private:
    std::map<std::int64_t, int>* m_loads;
};

class GridCache : public ::testing::Test {
  protected:
    GridCache() {
        auto loader = std::make_unique<CountingLoader>(&loads);
        cache.SetLoader(std::move(loader));
    }

    // Lays out media with ids first..last in one column of 104-pixel cells, as a pass going down or up.
    void LayOut(std::vector<std::unique_ptr<CMedia>>& media, bool goingDown) {
        for (size_t i = 0; i < media.size(); ++i) {
            const int y = static_cast<int>(i) * 110;
            const RECT cell{0, y, 104, y + 104};
            cache.LayOutItem(&surface, media[i].get(), nullptr, 0, static_cast<int>(i), cell, 0, goingDown);
        }
    }

    static std::vector<std::unique_ptr<CMedia>> Media(std::int64_t first, int count) {
        std::vector<std::unique_ptr<CMedia>> media;
        for (int i = 0; i < count; ++i)
            media.push_back(std::make_unique<CMedia>(first + i, 0, 0));
        return media;
    }

    FakeHost host;
    CGridThumbCache cache{&host};
    std::map<std::int64_t, int> loads;
    CDIB surface{32, 200, 60000, false};
};

TEST_F(GridCache, IdsThatShareTheirLowHalfAreDifferentEntries) {
    std::vector<std::unique_ptr<CMedia>> media;
    media.push_back(std::make_unique<CMedia>(7, 0, 0));
    media.push_back(std::make_unique<CMedia>(7 + (std::int64_t{1} << 32), 0, 0));
    LayOut(media, true);
    ASSERT_EQ(cache.Entries().size(), 2u);
    EXPECT_EQ(cache.Entries()[1].id, 7 + (std::int64_t{1} << 32));
    EXPECT_EQ(loads[7], 1);
    EXPECT_EQ(loads[7 + (std::int64_t{1} << 32)], 1);
    EXPECT_NE(cache.Cells()[0].entry, cache.Cells()[1].entry);
}

TEST_F(GridCache, ThumbnailsAreDecodedFourPixelsSmallerThanTheCell) {
    auto media = Media(1, 1);
    LayOut(media, true);
    EXPECT_EQ(dynamic_cast<CountingLoader*>(cache.Loader())->lastSize, 100);
}

TEST_F(GridCache, ScrollingDownEvictsTheEarliestAndScrollingBackReloadsThem) {
    auto first = Media(1, 300);
    auto second = Media(301, 200);
    LayOut(first, true);
    cache.ClearLaidOutItems();
    LayOut(second, true);
    // At most 401 entries: the 99 earliest went, the latest stayed.
    EXPECT_EQ(cache.Entries().size(), 401u);
    EXPECT_EQ(cache.Entries().front().id, 100);
    EXPECT_EQ(cache.Entries().back().id, 500);
    // Scrolling back up to the start reloads the evicted ones and now drops from the bottom end.
    cache.ClearLaidOutItems();
    auto back = Media(1, 10);
    LayOut(back, false);
    EXPECT_EQ(loads[1], 2);
    EXPECT_EQ(loads[100], 1);
    EXPECT_EQ(cache.Entries().size(), 401u);
    EXPECT_EQ(cache.Entries().back().id, 490);
    EXPECT_EQ(cache.Entries().front().id, 10);  // a pass going up puts each new entry in front
}

TEST_F(GridCache, CellsOfEvictedEntriesForgetThem) {
    auto media = Media(1, 402);
    LayOut(media, true);
    // The first cell's entry was evicted by the 402nd: its cell no longer points at freed memory.
    EXPECT_EQ(cache.Cells().front().entry, nullptr);
    EXPECT_EQ(cache.Cells().back().entry->id, 402);
}

TEST_F(GridCache, HitTestsUseTheFittedPictureNotTheCell) {
    auto media = Media(1, 1);
    LayOut(media, true);
    // 100 x 60 in a 104 square: centred at (2, 22)-(102, 82).
    GridPosition position;
    int part = -1;
    EXPECT_NE(cache.HitTestPart(50, 50, &position, &part), nullptr);
    EXPECT_EQ(position, (GridPosition{0, 0}));
    EXPECT_EQ(part, 0);
    EXPECT_EQ(cache.HitTest(50, 10), nullptr);
    EXPECT_EQ(cache.HitTest(50, 90), nullptr);
    EXPECT_EQ(cache.HitTestPart(1, 50, &position, &part), nullptr);
    EXPECT_EQ(position, (GridPosition{}));
}

TEST_F(GridCache, PlaceIconHitNeedsThePlaceMark) {
    auto media = Media(1, 1);
    media[0]->status = CMedia::kHasPlace;
    LayOut(media, true);
    GridPosition position;
    int part = 0;
    // The icon box (20 x 20 without a picture) ends 3 pixels inside the picture's right and bottom edges.
    cache.HitTestPart(90, 70, &position, &part);
    EXPECT_EQ(part, 2);
    cache.HitTestPart(20, 70, &position, &part);
    EXPECT_EQ(part, 0);
}

TEST_F(GridCache, CellsAreRecordedInContentCoordinates) {
    auto media = Media(1, 1);
    const RECT cell{10, 20, 114, 124};
    cache.LayOutItem(&surface, media[0].get(), nullptr, 3, 4, cell, 1000, true);
    const auto& laid = cache.Cells().front();
    EXPECT_EQ(laid.cellRect.top, 1020);
    EXPECT_EQ(laid.imageRect.top, 1042);
    EXPECT_EQ(laid.groupIndex, 3);
    EXPECT_EQ(cache.HitTest(60, 1050), &laid);
}

TEST_F(GridCache, PruneKeepsOnlyCellsThatCanStillShow) {
    auto media = Media(1, 10);
    LayOut(media, true);
    // Cells at 0, 110, ..., 990; the window now shows [300, 600).
    cache.PruneLaidOutItems(300, 200, 300, true);
    ASSERT_FALSE(cache.Cells().empty());
    EXPECT_EQ(cache.Cells().front().cellRect.top, 220);
    EXPECT_EQ(cache.Cells().back().cellRect.top, 550);
    cache.PruneLaidOutItems(300, 300, 300, true);
    EXPECT_TRUE(cache.Cells().empty());
}

TEST_F(GridCache, RubberBandHitsAreTakenFromTheSnapshot) {
    auto media = Media(1, 4);
    LayOut(media, true);
    cache.SnapshotItemRects();
    const auto hits = cache.ItemsInRect(RECT{0, 100, 50, 250});
    EXPECT_EQ(hits, (std::vector<GridPosition>{{0, 1}, {0, 2}}));
}

TEST_F(GridCache, AThumbnailForACellNotLaidOutIsDroppedSoTheNextRenderReloads) {
    auto media = Media(1, 2);
    LayOut(media, true);
    cache.ClearLaidOutItems();
    EXPECT_EQ(cache.UpdateThumbnail(&surface, media[0].get(), nullptr, 0, 0), nullptr);
    EXPECT_EQ(cache.Entries().size(), 1u);
    LayOut(media, true);
    EXPECT_EQ(loads[1], 2);
    EXPECT_EQ(loads[2], 1);
}

}  // namespace
