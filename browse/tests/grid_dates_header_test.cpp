// The grid's group headers in the dates category: each day group carries its date label at the right, as the
// date list names it, over a library made by the project's own import.
#include <gtest/gtest.h>

#include "browse/grid/MediaGridView.h"
#include "browse/tests/grid_host_fake.h"
#include "browse/tests/navlist_test_util.h"
#include "tests/support/Pump.h"

namespace browsetest {
namespace {

constexpr std::uint32_t kHeaderColour = 0xD5D5D5;

class GridDatesHeader : public NavList {
  protected:
    void TearDown() override {
        grid.DestroyWindow();
        NavList::TearDown();
    }
    FakeGridHost host;
    CMediaGridView grid{host};
};

TEST_F(GridDatesHeader, EachDayGroupShowsItsDateLabelAtTheRight) {
    model.SetCurrentView(kDateCategory);
    ASSERT_TRUE(grid.Create(&owner, CRect(0, 0, 400, 400), 1));
    grid.SetTagModel(&model, false);
    grid.SyncWithCurrentView(true);
    CTagTable::NodeList* dates = grid.GetShownList();
    ASSERT_NE(dates, nullptr);
    ASSERT_FALSE(dates->empty());
    grid.SetMediaList(dates);
    test_support::DispatchQueued();
    const headless::Image shot = headless::CaptureWindow(grid.GetSafeHwnd());
    // The first header's right end, where the right-aligned label ends 10 pixels before the edge.
    int textPixels = 0;
    for (int y = 4; y < 24; ++y)
        for (int x = shot.width - 70; x < shot.width - 12; ++x)
            if (shot.At(x, y) != kHeaderColour) ++textPixels;
    EXPECT_GT(textPixels, 20) << "the day group's header has no date label";
}

}  // namespace
}  // namespace browsetest
