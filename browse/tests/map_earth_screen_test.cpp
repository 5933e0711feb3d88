// The earth pane on screen: the real HTML view loads the places page from the local web server, with the
// built map library and tiles from a fake service on loopback, over a library with three places; the pane
// puts their markers on the map, and a click on a marker (xdotool) opens the marker browser with the
// place's thumbnails. Screenshots stay in the build folder (earth_map.png, earth_marker_browser.png).
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "browse/host/EarthPane.h"
#include "browse/host/MarkerBrowser.h"
#include "browse/tests/browse_test_util.h"
#include "browse/tests/browser_host_fake.h"
#include "browse/tests/map_fake_page.h"
#include "browse/tests/map_fake_services.h"
#include "browse/web/GeoMapView.h"
#include "browse/web/ScriptBridge.h"
#include "browse/web/WebServer.h"
#include "platform/base/Resources.h"
#include "platform/ui/Backend.h"
#include "shell/app/UIConfig.h"
#include "shell/skin/SkinContainer.h"
#include "tests/support/Pump.h"
#include "tests/support/Require.h"

namespace {

using test_support::PumpUntil;

class EarthPaneScreen : public browsetest::ModelLibrary {
  protected:
    void SetUp() override {
        if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
            !test_support::HaveProgram("import"))
            VISTRELLE_FAIL_MISSING("needs a display (xvfb-run), xdotool and ImageMagick");
        browsetest::ModelLibrary::SetUp();
        ASSERT_TRUE(platform::ui::StartDisplayBackend());
        ids = ImportAll();
        ASSERT_EQ(ids.size(), 6u);
        SqlWrite(
            "delete from Tbl_Place; update Tbl_Media set place_id=0; insert into Tbl_Place"
            "(id,name,position,longitude,latitude,zoomlevel,status) values "
            "(1,'Paris',3,2.2945,48.8584,12,0),(2,'London',2,-0.1246,51.5007,12,0),"
            "(3,'Madrid',1,-3.7038,40.4168,12,0);"
            "update Tbl_Media set place_id=1 where media_id=" +
            std::to_string(ids[0]) + ";" + "update Tbl_Media set place_id=2 where media_id in (" +
            std::to_string(ids[3]) + "," + std::to_string(ids[4]) + ");" +
            "update Tbl_Media set place_id=3 where media_id=" + std::to_string(ids[1]) + ";");
        model.SetCurrentView(2);
        model.SetGeoBrowserHooks(MapPageGeoBrowserHooks(parking));
        module = LoadLibraryA(VISTRELLE_SOURCE_DIR "/resources/lang/en");
        ASSERT_NE(module, nullptr);
        AfxSetResourceHandle(module);
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        server = CWebServer::Acquire();
        server->SetMapLibraryFolder(VISTRELLE_MAPLIB_DIR);
        server->SetMapProviders({services.TileTemplate(), "Fake tiles", services.Geocoder()});
        server->SetPreferredPort(0);
        config.m_latitude = 46.5;
        config.m_longitude = 0.5;
        config.m_zoomLevel = 4;
        main.CreateEx(0, AfxRegisterWndClass(0), "Earth pane", WS_POPUP | WS_VISIBLE, CRect(40, 30, 940, 730),
                      nullptr, 0);
        ASSERT_TRUE(test_support::PumpUntilPresented(main.m_hWnd)) << "the window was never mapped and drawn";
    }
    void TearDown() override {
        pane.reset();
        model.DropGeoBrowser(IGeoBrowser::kViewPage);
        main.DestroyWindow();
        test_support::DispatchAndPresent();
        if (server) CWebServer::Release();
        SetSkinFolder("");
        AfxSetResourceHandle(nullptr);
        if (module) FreeLibrary(module);
        browsetest::ModelLibrary::TearDown();
    }

    // Runs xdotool while this thread keeps handling what it produces.
    void Xdotool(const std::string& arguments) {
        ASSERT_TRUE(test_support::RunWhilePumping("timeout 20 xdotool " + arguments)) << arguments;
    }
    std::string Screenshot(const std::string& name) {
        test_support::DispatchAndPresent();
        const std::string shot = std::filesystem::current_path().string() + "/" + name;
        test_support::CommandOutput("import -window root " + test_support::Quote(shot));
        return shot;
    }
    std::optional<std::string> Page(const std::string& script) {
        return pane->GeoView()->Host()->View().Evaluate(script, std::chrono::seconds(5));
    }

    std::vector<std::int64_t> ids;
    maptest::FakeMapServices services;
    HMODULE module = nullptr;
    CWebServer* server = nullptr;
    CWnd main;
    maptest::WindowMapViewHost parking{main};
    browsetest::FakeMediaBrowserHost host{&main};
    CUIConfig config;
    std::unique_ptr<CEarthPane> pane;
};

TEST_F(EarthPaneScreen, ThePlacesShowAsMarkersAndAClickOpensTheMarkerBrowser) {
    pane = std::make_unique<CEarthPane>(host, &model, nullptr, &config);
    ASSERT_TRUE(pane->CreateChild(WS_VISIBLE, CRect(0, 0, 900, 700), &main));
    ASSERT_NE(pane->GeoView(), nullptr);
    ASSERT_TRUE(pane->GeoView()->Host()->View().IsLive());
    ASSERT_TRUE(PumpUntil([&] { return pane->IsPageReady() && pane->Markers().size() == 3; }, 60))
        << "ready " << pane->IsPageReady() << ", markers " << pane->Markers().size();
    ASSERT_TRUE(PumpUntil(
        [&] { return Page("Object.keys(markers).length") == std::optional<std::string>("3"); }, 60));
    // The markers' pictures are the places' first thumbnails, served by the local web server.
    EXPECT_TRUE(PumpUntil(
        [&] {
            return Page(
                       "Array.prototype.every.call(document.querySelectorAll('img.place-marker'), "
                       "function (i) { return i.complete && i.naturalWidth === 32; })") ==
                   std::optional<std::string>("true");
        },
        60));
    EXPECT_GT(services.tilesServed.load(), 0);
    const std::string mapShot = Screenshot("earth_map.png");

    // London's marker, in screen coordinates.
    const auto point =
        JsonNumberFields(Page("(function () { var p = map.latLngToContainerPoint(markers['2'].getLatLng()); "
                              "return { x: p.x, y: p.y }; })()")
                             .value_or("null"));
    ASSERT_TRUE(point.has_value());
    CRect view;
    pane->GeoView()->GetWindowRect(&view);
    const int x = view.left + static_cast<int>(point->at("x"));
    const int y = view.top + static_cast<int>(point->at("y"));
    Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    ASSERT_TRUE(
        PumpUntil([&] { return pane->MarkerBrowser() && pane->MarkerBrowser()->IsWindowVisible(); }, 60))
        << "see " << mapShot << "; the page selected " << Page("selectedId").value_or("?") << " browser "
        << (pane->MarkerBrowser() != nullptr) << " at " << x << "," << y;
    CMarkerBrowserWnd* browser = pane->MarkerBrowser();
    CRect rect;
    browser->GetWindowRect(&rect);
    EXPECT_EQ(rect.Width(), CMarkerBrowserWnd::WidthForMedia(2));
    // Beside the pointer: centred over it, above it.
    EXPECT_EQ(rect.left, x - rect.Width() / 2);
    EXPECT_EQ(rect.bottom, y);
    EXPECT_EQ(browser->Strip()->Items().size(), 2u);
    // The first thumbnail's centre is a picture's pixel, not the strip's black: screenshots until it shows.
    const RECT first = browser->Strip()->Items().front().rect;
    CRect strip;
    browser->Strip()->GetWindowRect(&strip);
    const std::string browserShot = std::filesystem::current_path().string() + "/earth_marker_browser.png";
    std::string colour;
    test_support::ShootWhilePumpingUntil(browserShot, [&](const std::string& shot) {
        colour = test_support::CommandOutput(
            "convert " + test_support::Quote(shot) + " -crop 1x1+" +
            std::to_string(strip.left + (first.left + first.right) / 2) + "+" +
            std::to_string(strip.top + (first.top + first.bottom) / 2) + " -format '%[hex:u.p{0,0}]' info:");
        return !colour.empty() && colour != "000000";
    });
    EXPECT_NE(colour, "000000") << "see " << browserShot;

    // A right click on Madrid's marker opens the marker menu; its "Relocation" runs the geotag panes' runner
    // for that place.
    browser->SendMessage(WM_COMMAND, CMarkerBrowserWnd::kHide, 0);
    CTagTree* relocated = nullptr;
    host.relocate = [&](CTagTree* node) {
        relocated = node;
        return 0;
    };
    const auto madrid =
        JsonNumberFields(Page("(function () { var p = map.latLngToContainerPoint(markers['3'].getLatLng()); "
                              "return { x: p.x, y: p.y }; })()")
                             .value_or("null"));
    ASSERT_TRUE(madrid.has_value());
    // The menu's loop holds this thread: a timer that ticks in that loop starts the keys' xdotool once the
    // menu's window, which holds the mouse meanwhile, is on the display.
    static std::future<bool> keys;
    const UINT_PTR lookForMenu = ::SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR timer, DWORD) {
        const HWND menu = ::GetCapture();
        if (!menu || !platform::ui::IsMappedOnDisplay(menu)) return;
        ::KillTimer(nullptr, timer);
        keys = std::async(std::launch::async,
                          [] { return test_support::RunQuiet("timeout 20 xdotool key Down key Return"); });
    });
    Xdotool("mousemove --sync " + std::to_string(view.left + static_cast<int>(madrid->at("x"))) + " " +
            std::to_string(view.top + static_cast<int>(madrid->at("y"))) + " click 3");
    EXPECT_TRUE(PumpUntil([&] { return relocated != nullptr; }, 60));
    ::KillTimer(nullptr, lookForMenu);
    EXPECT_TRUE(keys.valid() && keys.get()) << "the marker menu never showed";
    EXPECT_EQ(pane->SelectedId(), 3);
    if (relocated) {
        EXPECT_EQ(relocated->id, 3);
    }
}

}  // namespace
