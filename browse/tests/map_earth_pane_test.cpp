// The earth pane over a library with places and a fake places page: the page start, the marker update as
// the map moves (the script calls and their texts), the marker browser on a marker click, relocation
// through the geotag panes' runner, places found by name, and the map-failure path. Headless.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "browse/host/EarthPane.h"
#include "browse/host/MarkerBrowser.h"
#include "browse/tests/browse_test_util.h"
#include "browse/tests/browser_host_fake.h"
#include "browse/tests/map_fake_page.h"
#include "browse/tests/web_test_util.h"
#include "browse/web/GeoMapView.h"
#include "browse/web/WebServer.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/Headless.h"
#include "shell/app/UIConfig.h"
#include "shell/skin/SkinContainer.h"
#include "tests/support/Pump.h"

namespace {

namespace headless = platform::ui::headless;
using maptest::FakeMapPage;

constexpr std::int64_t kBigPlace = 5'000'000'001LL;

// Chooses the first item of a skinned menu the pane opens.
class MenuChoosingPane : public CEarthPane {
  public:
    using CEarthPane::CEarthPane;
    int menuSteps = 0;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_ENTERIDLE) {
            headless::PressKey(menuSteps++ == 0 ? VK_DOWN : VK_RETURN);
            return 0;
        }
        return CEarthPane::WindowProc(message, wParam, lParam);
    }
};

std::string Radians(double south, double west, double north, double east) {
    const double r = 3.14159265358979323846 / 180.0;
    return "{\"lat_min\":" + std::to_string(south * r) + ",\"lng_min\":" + std::to_string(west * r) +
           ",\"lat_max\":" + std::to_string(north * r) + ",\"lng_max\":" + std::to_string(east * r) + "}";
}

class EarthPaneMap : public browsetest::ModelLibrary {
  protected:
    void SetUp() override {
        browsetest::ModelLibrary::SetUp();
        ids = ImportAll();
        ASSERT_EQ(ids.size(), 6u);
        // Three places in Europe: Paris (one medium), London (two), a place with a 64-bit id in Madrid (one);
        // and a place without media in Rome.
        // The import made places of the pictures' GPS positions; these take their place.
        SqlWrite(
            "delete from Tbl_Place; update Tbl_Media set place_id=0; insert into "
            "Tbl_Place(id,name,position,longitude,latitude,zoomlevel,status) values "
            "(1,'Paris',4,2.2945,48.8584,12,0),(2,'London',3,-0.1246,51.5007,12,0),"
            "(" +
            std::to_string(kBigPlace) +
            ",'Madrid',2,-3.7038,40.4168,12,0),"
            "(4,'Rome',1,12.4964,41.9028,12,0);"
            "update Tbl_Media set place_id=1 where media_id=" +
            std::to_string(ids[0]) +
            ";"
            "update Tbl_Media set place_id=2 where media_id in (" +
            std::to_string(ids[3]) + "," + std::to_string(ids[4]) +
            ");"
            "update Tbl_Media set place_id=" +
            std::to_string(kBigPlace) + " where media_id=" + std::to_string(ids[1]) + ";");
        model.SetCurrentView(2);
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        main.CreateEx(0, AfxRegisterWndClass(0), "main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1000, 700),
                      nullptr, 0);
        model.SetGeoBrowserHooks(maptest::HiddenGeoViews(main, page.ViewMaker()));
        config.m_latitude = 45.5;
        config.m_longitude = 1.25;
        config.m_zoomLevel = 5;
        page.Answer("ready", "1");
        for (const char* call : {"initialize", "clearMarkers", "adjustMarker", "selectPlace", "gotoPlace",
                                 "findAddress", "refreshThumb"})
            page.Answer(call, "1");
        page.Answer("getZoom", "9");
        SetBounds(35, -10, 55, 15);  // the whole of western Europe
        pane = std::make_unique<MenuChoosingPane>(frame, &model, nullptr, &config);
        ASSERT_TRUE(pane->CreateChild(WS_VISIBLE, CRect(0, 0, 800, 600), &main));
    }
    void TearDown() override {
        pane.reset();
        model.DropGeoBrowser(IGeoBrowser::kViewPage);
        main.DestroyWindow();
        SetSkinFolder("");
        platform::ClearMessageBoxScript();
        browsetest::ModelLibrary::TearDown();
    }

    void SetBounds(double south, double west, double north, double east) {
        page.Answer("getViewBounds", Radians(south, west, north, east));
    }
    void Start() {
        pane->SendMessage(WM_MAP_READY, 0, 0);
        test_support::DispatchQueued();
    }
    void Moved() {
        page.calls.clear();
        pane->PostMessage(WM_MAP_BOUNDS_CHANGED, 0, 0);
        test_support::DispatchQueued();
    }
    std::vector<std::int64_t> MarkerIds() const {
        std::vector<std::int64_t> out;
        for (const auto& marker : pane->Markers())
            out.push_back(marker->id);
        std::sort(out.begin(), out.end());
        return out;
    }
    bool FrameGotCommand(UINT id) {
        MSG msg;
        while (::PeekMessageA(&msg, main.GetSafeHwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE))
            if (LOWORD(msg.wParam) == id) return true;
        return false;
    }

    std::vector<std::int64_t> ids;
    test_support::ScopedFixedPitchScreen screen{1280, 1024};
    FakeMapPage page;
    CWnd main;
    browsetest::FakeMediaBrowserHost frame{&main};
    CUIConfig config;
    std::unique_ptr<MenuChoosingPane> pane;
};

TEST_F(EarthPaneMap, ThePageStartsAtTheStoredPositionAndGetsTheMarkersInView) {
    EXPECT_FALSE(pane->IsPageReady());
    ASSERT_NE(pane->GeoView(), nullptr);
    Start();
    EXPECT_TRUE(pane->IsPageReady());
    EXPECT_EQ(page.CallsOf("initialize"), std::vector<std::string>{"45.5, 1.25, 5"});
    // The first fill: no clearing, every place with media in view, Rome (no media) never.
    EXPECT_TRUE(page.CallsOf("clearMarkers").empty());
    const auto adjusted = page.CallsOf("adjustMarker");
    ASSERT_EQ(adjusted.size(), 1u);
    EXPECT_NE(adjusted[0].find("1,48.858400,2.294500"), std::string::npos) << adjusted[0];
    EXPECT_NE(adjusted[0].find("2,51.500700,-0.124600"), std::string::npos) << adjusted[0];
    EXPECT_NE(adjusted[0].find("5000000001,40.416800,-3.703800"), std::string::npos) << adjusted[0];
    EXPECT_EQ(adjusted[0].find("12.496400"), std::string::npos) << adjusted[0];
    EXPECT_NE(adjusted[0].find("Paris"), std::string::npos);
    EXPECT_EQ(adjusted[0].substr(adjusted[0].size() - 6), ", null") << "no removed ids: " << adjusted[0];
    EXPECT_EQ(MarkerIds(), (std::vector<std::int64_t>{1, 2, kBigPlace}));
    EXPECT_EQ(pane->NextIndex(), 3u);
    // Rome's id left the id list.
    EXPECT_EQ(std::count(pane->PlaceIds().begin(), pane->PlaceIds().end(), 4), 0);
    // The first marker's position became the stored one.
    EXPECT_DOUBLE_EQ(config.m_latitude, pane->Markers().front()->latitude);
}

// In the program the pane is the web server's first user: the page's own "openmap" request, the first
// message the server posts, must reach it.
TEST_F(EarthPaneMap, ThePagesOpenRequestReachesThePaneThatMadeTheServer) {
    CWebServer* server = CWebServer::Instance();
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(server->PostToTarget(WM_MAP_READY, 0));
    test_support::DispatchQueued();
    EXPECT_TRUE(pane->IsPageReady());
    EXPECT_EQ(page.CallsOf("initialize").size(), 1u);
}

TEST_F(EarthPaneMap, MovingTheMapKeepsRemovesAndClears) {
    Start();
    SetBounds(45, -5, 55, 5);  // Paris and London stay, Madrid leaves
    Moved();
    EXPECT_TRUE(page.CallsOf("clearMarkers").empty());
    EXPECT_EQ(page.CallsOf("adjustMarker"), std::vector<std::string>{"null, null, \"5000000001\""});
    EXPECT_EQ(MarkerIds(), (std::vector<std::int64_t>{1, 2}));

    SetBounds(38, -8, 42, -2);  // only Madrid: nothing kept, the page is cleared first
    const std::string removed =
        std::to_string(pane->Markers()[0]->id) + "," + std::to_string(pane->Markers()[1]->id);
    Moved();
    EXPECT_EQ(page.FunctionsCalled(),
              (std::vector<std::string>{"getViewBounds", "clearMarkers", "adjustMarker"}));
    const auto adjusted = page.CallsOf("adjustMarker");
    ASSERT_EQ(adjusted.size(), 1u);
    EXPECT_EQ(adjusted[0], "\"5000000001,40.416800,-3.703800\", \"Madrid\", \"" + removed + "\"");

    SetBounds(-50, -80, -40, -70);  // no place at all
    Moved();
    EXPECT_EQ(page.FunctionsCalled(), (std::vector<std::string>{"getViewBounds", "clearMarkers"}));
    EXPECT_TRUE(pane->Markers().empty());

    page.Answer("getViewBounds", "{\"lat_min\":0.1}");  // an incomplete answer resets too
    Moved();
    EXPECT_EQ(page.FunctionsCalled(), (std::vector<std::string>{"getViewBounds", "clearMarkers"}));
}

TEST_F(EarthPaneMap, AFailedAdjustLeavesNoMarkers) {
    page.Forget("adjustMarker");
    Start();
    EXPECT_TRUE(pane->Markers().empty());
    EXPECT_EQ(pane->NextIndex(), 0u);
}

TEST_F(EarthPaneMap, SelectingAndGoingToPlaces) {
    EXPECT_FALSE(pane->SelectPlace(1));  // no markers: no call
    EXPECT_TRUE(page.CallsOf("selectPlace").empty());
    // Before the page is ready a position is only stored.
    EXPECT_EQ(pane->GotoPlace(10.5, 20.5, 7), 1);
    EXPECT_EQ(config.m_latitude, 10.5);
    EXPECT_EQ(config.m_zoomLevel, 7);
    EXPECT_EQ(pane->GotoPlace(360, 360, -1), 0);
    EXPECT_TRUE(page.CallsOf("gotoPlace").empty());
    Start();
    EXPECT_TRUE(pane->SelectPlace(kBigPlace));
    EXPECT_FALSE(pane->SelectPlace(77));
    EXPECT_EQ(page.CallsOf("selectPlace"), (std::vector<std::string>{"\"5000000001\"", "\"0\""}));
    EXPECT_EQ(pane->GotoPlace(48.5, 2.5, -1), 1);
    EXPECT_EQ(page.CallsOf("gotoPlace"), std::vector<std::string>{"48.5, 2.5"});
    // A stored place name moves the map; an unknown text goes to the page's address search.
    page.calls.clear();
    pane->LocateText("London");
    pane->LocateText("10 Downing Street");
    EXPECT_EQ(page.CallsOf("gotoPlace"), std::vector<std::string>{"51.5007, -0.1246"});
    EXPECT_EQ(page.CallsOf("findAddress"), std::vector<std::string>{"\"10 Downing Street\""});
}

TEST_F(EarthPaneMap, AMarkerClickOpensTheMarkerBrowserWithTheThumbnails) {
    Start();
    pane->SendMessage(WM_MAP_MARKER_CLICKED, 0, 0);
    EXPECT_EQ(pane->MarkerBrowser(), nullptr);
    headless::MoveMouse(400, 300);
    pane->SendMessage(WM_MAP_MARKER_CLICKED, 2, 0);
    CMarkerBrowserWnd* browser = pane->MarkerBrowser();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->IsWindowVisible());
    CRect rect;
    browser->GetWindowRect(&rect);
    EXPECT_EQ(rect.Width(), 3 * 130 + 58);
    EXPECT_EQ(rect.left, 400 - rect.Width() / 2);
    EXPECT_EQ(rect.bottom, 300);
    ASSERT_NE(browser->Strip(), nullptr);
    EXPECT_EQ(browser->Strip()->Items().size(), 2u);
    // Near the top left corner: at the left edge, below the cursor.
    headless::MoveMouse(10, 20);
    pane->SendMessage(WM_MAP_MARKER_CLICKED, static_cast<WPARAM>(kBigPlace), 0);
    browser->GetWindowRect(&rect);
    EXPECT_EQ(rect.Width(), 318);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(browser->Strip()->Items().size(), 1u);
    // Escape hides it.
    MSG escape{browser->GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    EXPECT_TRUE(browser->PreTranslateMessage(&escape));
    EXPECT_FALSE(browser->IsWindowVisible());
}

TEST_F(EarthPaneMap, RelocationMovesThePlaceThroughTheGeotagPanesRunner) {
    Start();
    page.Answer("getSelectedID", "\"5000000001\"");
    CTagTree* relocated = nullptr;
    frame.relocate = [&](CTagTree* node) {
        relocated = node;
        node->longitude = 2.35;
        node->latitude = 48.85;
        return 1;
    };
    page.calls.clear();
    pane->SendMessage(WM_MAP_MARKER_MENU, 0, 0);
    test_support::DispatchQueued();
    EXPECT_EQ(pane->SelectedId(), kBigPlace);
    ASSERT_NE(relocated, nullptr);
    EXPECT_EQ(relocated->id, kBigPlace);
    EXPECT_EQ(Sql("select printf('%.2f %.2f', longitude, latitude) from Tbl_Place where id=" +
                  std::to_string(kBigPlace) + ";"),
              "2.35 48.85\n");
    EXPECT_EQ(page.CallsOf("gotoPlace"), std::vector<std::string>{"48.85, 2.35"});
    EXPECT_FALSE(page.CallsOf("clearMarkers").empty());

    // A cancelled run changes nothing.
    frame.relocate = [](CTagTree*) { return -1; };
    page.calls.clear();
    pane->menuSteps = 0;
    pane->SendMessage(WM_MAP_MARKER_MENU, 0, 0);
    test_support::DispatchQueued();
    EXPECT_TRUE(page.CallsOf("gotoPlace").empty());
}

TEST_F(EarthPaneMap, APageThatFailsLeavesTheMapLayout) {
    page.Answer("ready", "-1");
    platform::ScriptMessageBoxAnswers({IDOK});
    pane->SendMessage(WM_MAP_READY, 0, 0);
    EXPECT_FALSE(pane->IsPageReady());
    EXPECT_TRUE(FrameGotCommand(CEarthPane::kLeaveMapCommand));
    // A script error before the page was ready: the model forgets the page, the pane too.
    platform::ScriptMessageBoxAnswers({IDOK});
    pane->SendMessage(WM_MAP_FAILED, 1, 0);
    EXPECT_EQ(pane->GeoView(), nullptr);
    EXPECT_TRUE(FrameGotCommand(CEarthPane::kLeaveMapCommand));
}

// The markers share the places list's media: when the model frees or rebuilds that list (a reload, a library
// switch) or replaces a place's media (a tag's media given that place), the pane lets its markers and the
// marker browser's place go before anything reads them again (the map page's marker picture, a marker click),
// clears the page's markers and fills them from the new list.
TEST_F(EarthPaneMap, TheMarkersLetGoOfThePlacesTheModelFrees) {
    const struct {
        const char* name;
        std::function<void()> drop;
    } drops[] = {
        {"the places are read anew", [&] { model.InvalidateCategory(2, false); }},
        {"the places are rebuilt", [&] { model.ReloadCategory(2); }},
        {"the library's lists are freed", [&] { model.FreeLists(); }},
        {"a place's media are read anew", [&] { model.ReloadPlaceMedia(2); }},
    };
    Start();
    headless::MoveMouse(400, 300);
    for (const auto& drop : drops) {
        ASSERT_EQ(MarkerIds(), (std::vector<std::int64_t>{1, 2, kBigPlace})) << drop.name;
        pane->SendMessage(WM_MAP_MARKER_CLICKED, 2, 0);
        ASSERT_NE(pane->MarkerBrowser(), nullptr) << drop.name;
        ASSERT_NE(pane->MarkerBrowser()->Strip()->Place(), nullptr) << drop.name;
        page.calls.clear();
        drop.drop();
        EXPECT_EQ(pane->GetMarkerThumbnail(pane->FindMarker(1)), nullptr) << drop.name;
        EXPECT_EQ(pane->MarkerBrowser()->Strip()->Place(), nullptr) << drop.name;
        EXPECT_TRUE(pane->MarkerBrowser()->Strip()->Items().empty()) << drop.name;
        EXPECT_FALSE(pane->MarkerBrowser()->IsWindowVisible()) << drop.name;
        pane->SendMessage(WM_MAP_MARKER_CLICKED, 1, 0);
        EXPECT_FALSE(pane->MarkerBrowser()->IsWindowVisible()) << drop.name;
        test_support::DispatchQueued();
        EXPECT_EQ(page.FunctionsCalled(),
                  (std::vector<std::string>{"clearMarkers", "getViewBounds", "adjustMarker"}))
            << drop.name;
        EXPECT_NE(pane->GetMarkerThumbnail(pane->FindMarker(1)), nullptr) << drop.name;
    }
}

// The marker browser shows the place of a marker copy the pane frees when the map moves away from it or the
// markers are freed: the browser keeps what it shows (the place and its media, which the places list owns)
// and stays usable. (Under AddressSanitizer a kept pointer into the freed copy stops the test.)
TEST_F(EarthPaneMap, TheMarkerBrowserKeepsItsPlaceWhenTheMarkerGoes) {
    const struct {
        const char* name;
        std::function<void()> free;
    } frees[] = {
        {"the map moves away from the place",
         [&] {
             SetBounds(38, -8, 42, -2);  // only Madrid
             Moved();
         }},
        {"the markers are freed", [&] { pane->RefreshMarkers(0); }},
        {"the page refuses the new markers",
         [&] {
             page.Forget("adjustMarker");
             SetBounds(45, -5, 55, 5);  // Paris and London: new markers the page does not take
             Moved();
             page.Answer("adjustMarker", "1");
         }},
    };
    Start();
    headless::MoveMouse(400, 300);
    for (const auto& free : frees) {
        SetBounds(35, -10, 55, 15);
        Moved();
        ASSERT_NE(pane->FindMarker(2), nullptr) << free.name;
        pane->SendMessage(WM_MAP_MARKER_CLICKED, 2, 0);
        CMarkerStripWnd* strip = pane->MarkerBrowser()->Strip();
        ASSERT_EQ(strip->Items().size(), 2u) << free.name;
        free.free();
        EXPECT_EQ(pane->FindMarker(2), nullptr) << free.name;
        ASSERT_NE(strip->Place(), nullptr) << free.name;
        EXPECT_EQ(strip->Place()->id, 2) << free.name;
        strip->Scroll(true);
        strip->DrawItems();
        ASSERT_EQ(strip->Items().size(), 2u) << free.name;
        std::vector<std::int64_t> shown;
        for (const auto& item : strip->Items())
            shown.push_back(item.media->mediaId);
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, (std::vector<std::int64_t>{ids[3], ids[4]})) << free.name;
    }
}

TEST_F(EarthPaneMap, TheZoomIsKeptWhenThePaneCloses) {
    Start();
    pane.reset();
    EXPECT_EQ(config.m_zoomLevel, 9);
}

TEST_F(EarthPaneMap, ANegativeZoomAtCloseLeavesTheStoredOne) {
    page.Answer("getZoom", "-1");
    Start();
    pane.reset();
    EXPECT_EQ(config.m_zoomLevel, 5);
}

// The map page's marker pictures through the local web server, whose I/O threads meet this one: after each
// change of the markers or of the lists they come from, the reply kept for a marker goes and the next request
// reads anew (a marker that left answers 404).
class EarthPaneMapThreads : public EarthPaneMap {};

TEST_F(EarthPaneMapThreads, TheMarkerPicturesAreReadAnewAfterEachChange) {
    CWebServer* server = CWebServer::Instance();
    ASSERT_NE(server, nullptr);
    server->SetPreferredPort(0);
    server->Start();
    ASSERT_NE(server->Port(), 0);
    const std::string paris = "'http://" + server->HostName() + "/" + server->Secret() + "/thumb1'";
    const auto status = [&] { return webtest::CurlWhilePumping("-o /dev/null -w '%{http_code}' " + paris); };
    struct Change {
        const char* name;
        std::function<void()> make;
        const char* statusAfter;
    };
    const Change changes[] = {
        {"the map moves away from the place",
         [&] {
             SetBounds(38, -8, 42, -2);
             Moved();
         },
         "404"},
        {"the markers are freed", [&] { pane->RefreshMarkers(0); }, "404"},
        {"a marker's thumbnail arrives",
         [&] {
             const auto* first = dynamic_cast<const CMedia*>(pane->FindMarker(1)->children->front());
             const BYTE jpeg[] = {0xff, 0xd8, 0xff, 0xd9};
             pane->OnThumbnailArrived(first, jpeg, sizeof jpeg);
         },
         "200"},
        {"the pane closes", [&] { pane.reset(); }, "404"},
        // Without the pane: the markers share the lists' media.
        {"the places are read anew", [&] { model.InvalidateCategory(2, false); }, "404"},
        {"the library's lists are freed", [&] { model.FreeLists(); }, "404"},
    };
    Start();
    for (const Change& change : changes) {
        if (pane) {
            SetBounds(35, -10, 55, 15);
            Moved();
        }
        const std::string before = status();
        ASSERT_EQ(before, pane ? "200" : "404") << change.name;
        ASSERT_EQ(status(), before) << change.name;
        ASSERT_EQ(server->KeptThumbnailReplies(), 1u) << change.name;
        change.make();
        EXPECT_EQ(server->KeptThumbnailReplies(), 0u) << change.name;
        EXPECT_EQ(status(), change.statusAfter) << change.name;
    }
}

TEST(MarkerBrowserSize, ASlotPerMediumAndOneMoreAtMostSix) {
    const std::pair<int, int> cases[] = {{1, 318}, {2, 448}, {5, 838}, {10, 838}, {11, 838}, {0, 188}};
    for (const auto& [media, width] : cases)
        EXPECT_EQ(CMarkerBrowserWnd::WidthForMedia(media), width) << media;
}

}  // namespace
