// The grid's place picker: stepping to the media with a place across groups, and the mini map over a fake
// geotag page showing the grid's medium at its place, stepping, and the show-place button. Headless.
#include <gtest/gtest.h>

#include "browse/grid/MediaGridView.h"
#include "browse/grid/MiniMapView.h"
#include "browse/host/MediaBrowserWnd.h"
#include "browse/tests/browse_test_util.h"
#include "browse/tests/browser_host_fake.h"
#include "browse/tests/grid_host_fake.h"
#include "browse/tests/map_fake_page.h"
#include "browse/web/GeoMapView.h"
#include "platform/base/MessageBox.h"
#include "shell/app/UIConfig.h"
#include "shell/skin/SkinContainer.h"
#include "tests/support/Pump.h"

namespace {

// Groups of media; 'p' is a medium with a place, '.' one without, an empty text an empty group.
CTagTable::NodeList Groups(const std::vector<std::string>& layout) {
    CTagTable::NodeList groups;
    for (const std::string& items : layout) {
        auto group = std::make_unique<CTagTree>(TRUE);
        for (const char c : items)
            group->children->push_back(new CMedia(1, 0, c == 'p' ? CMedia::kHasPlace : 0));
        groups.push_back(std::move(group));
    }
    return groups;
}

struct StepCase {
    GridPosition from;
    bool next;
    std::optional<GridPosition> to;
};

TEST(MiniMapStep, StepsOverMediaWithoutPlaceAndEmptyGroups) {
    const CTagTable::NodeList groups = Groups({"p.p", "", "..", ".p.", "p"});
    const StepCase cases[] = {
        {{0, 0}, true, GridPosition{0, 2}},  {{0, 2}, true, GridPosition{3, 1}},
        {{3, 1}, true, GridPosition{4, 0}},  {{4, 0}, true, std::nullopt},
        {{4, 0}, false, GridPosition{3, 1}}, {{3, 1}, false, GridPosition{0, 2}},
        {{0, 0}, false, std::nullopt},       {{7, 0}, true, std::nullopt},
    };
    for (const StepCase& c : cases) {
        EXPECT_EQ(StepToPlacedMedia(groups, c.from, c.next), c.to)
            << c.from.group << "," << c.from.item << (c.next ? " next" : " previous");
    }
}

class MiniMapGrid : public browsetest::ModelLibrary {
  protected:
    void SetUp() override {
        browsetest::ModelLibrary::SetUp();
        ids = ImportAll();
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        main.CreateEx(0, AfxRegisterWndClass(0), "main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 700),
                      nullptr, 0);
        model.SetGeoBrowserHooks(maptest::HiddenGeoViews(main, page.ViewMaker()));
        host = std::make_unique<CMediaBrowserWnd>(browserHost, gridHost, &model);
        ASSERT_TRUE(host->Create(&main, CRect(0, 0, 900, 700), 1));
        model.SetCurrentView(1);
        model.SetShownList(true, model.GetMediaList(1));
        ASSERT_TRUE(host->ShowGridView(TRUE));
        test_support::DispatchQueued();
        page.Answer("ready", "1");
        page.Answer("makeViewMarker", "1");
        config.m_latitude = 10;
        config.m_longitude = 20;
        config.m_zoomLevel = 6;
    }
    void TearDown() override {
        popup.reset();
        host.reset();
        model.DropGeoBrowser(IGeoBrowser::kTaggingPage);
        main.DestroyWindow();
        SetSkinFolder("");
        platform::ClearMessageBoxScript();
        browsetest::ModelLibrary::TearDown();
    }

    // The position of the first medium with a place, by the month groups of all media.
    GridPosition FirstPlaced() {
        const auto found = StepToPlacedMedia(*host->Grid()->GetShownList(), GridPosition{0, -1}, true);
        EXPECT_TRUE(found.has_value());
        return found.value_or(GridPosition{});
    }
    void Open(GridPosition position) {
        popup = std::make_unique<CMiniMapView>(host->Grid(), position, &config);
        ASSERT_TRUE(popup->CreateEx(0, AfxRegisterWndClass(0), "mini map", WS_POPUP | WS_VISIBLE,
                                    CRect(100, 100, 100 + CMiniMapView::kWidth, 100 + CMiniMapView::kHeight),
                                    &main, 0));
        popup->SendMessage(WM_MAP_READY, 0, 0);
    }

    std::vector<std::int64_t> ids;
    test_support::ScopedFixedPitchScreen screen{1280, 1024};
    maptest::FakeMapPage page;
    CWnd main;
    browsetest::FakeMediaBrowserHost browserHost{&main};
    browsetest::FakeGridHost gridHost;
    CUIConfig config;
    std::unique_ptr<CMediaBrowserWnd> host;
    std::unique_ptr<CMiniMapView> popup;
};

TEST_F(MiniMapGrid, TheMediumShowsAtItsPlaceWithItsThumbnailSize) {
    const GridPosition first = FirstPlaced();
    Open(first);
    EXPECT_TRUE(popup->MapShown());
    EXPECT_GT(popup->PlaceId(), 0);
    const auto calls = page.CallsOf("makeViewMarker");
    ASSERT_EQ(calls.size(), 1u);
    // The place of the picture's GPS position, its zoom level, the picture's size in a 220-pixel box.
    const std::string place = Sql(
        "select printf('%s, %s, %d, \"%s\"', latitude, longitude, zoomlevel, name) from Tbl_Place where id=" +
        std::to_string(popup->PlaceId()) + ";");
    EXPECT_NE(calls[0].find(place.substr(0, place.size() - 1)), std::string::npos)
        << calls[0] << " / " << place;
    const auto* media =
        dynamic_cast<const CMedia*>((*(*host->Grid()->GetShownList())[first.group]->children)[first.item]);
    ASSERT_NE(media, nullptr);
    const std::string size = Sql("select width || ', ' || height from Tbl_Attrib where media_id=" +
                                 std::to_string(media->mediaId) + ";");
    EXPECT_EQ(calls[0].rfind(size.substr(0, size.size() - 1), 0), 0u) << calls[0] << " / " << size;

    // Next walks to the next medium with a place; at the last one nothing more happens.
    page.calls.clear();
    popup->SendMessage(WM_COMMAND, CMiniMapView::kNext, 0);
    const GridPosition second = popup->Position();
    EXPECT_NE(second, first);
    EXPECT_EQ(page.CallsOf("makeViewMarker").size(), 1u);
    for (int i = 0; i < 5; ++i)
        popup->SendMessage(WM_COMMAND, CMiniMapView::kNext, 0);
    const GridPosition last = popup->Position();
    popup->SendMessage(WM_COMMAND, CMiniMapView::kNext, 0);
    EXPECT_EQ(popup->Position(), last);
    // Back to the first; previous there changes nothing.
    for (int i = 0; i < 8; ++i)
        popup->SendMessage(WM_COMMAND, CMiniMapView::kPrev, 0);
    EXPECT_EQ(popup->Position(), first);
}

TEST_F(MiniMapGrid, AMediumWithoutPlaceCannotBeLocated) {
    // The first medium without a place.
    const CTagTable::NodeList& groups = *host->Grid()->GetShownList();
    GridPosition without{-1, -1};
    for (int g = 0; g < static_cast<int>(groups.size()) && without.group < 0; ++g)
        for (int i = 0; i < static_cast<int>(groups[g]->children->size()); ++i)
            if (!(static_cast<CMedia*>((*groups[g]->children)[i])->status & CMedia::kHasPlace)) {
                without = {g, i};
                break;
            }
    ASSERT_GE(without.group, 0);
    platform::ScriptMessageBoxAnswers({IDOK});
    Open(without);
    EXPECT_FALSE(popup->MapShown());
    EXPECT_TRUE(page.CallsOf("makeViewMarker").empty());
    // The show-place button does nothing before the map is shown.
    popup->SendMessage(WM_COMMAND, CMiniMapView::kShowPlace, 0);
    EXPECT_NE(popup->GeoView(), nullptr);
}

}  // namespace
