// The map page on screen: the HTML view in a window of the program loads page 2 from the local web server,
// with the map library from the build and tiles and addresses from fake services on loopback; the script
// bridge drives it and the page's requests come back as the target window's messages.
#include <atomic>
#include <chrono>
#include <filesystem>

#include "browse/tests/map_fake_services.h"
#include "browse/tests/web_test_util.h"
#include "browse/web/HtmlViewHost.h"
#include "media/image/ImgBlock.h"
#include "platform/ui/Backend.h"
#include "tests/support/Pump.h"
#include "tests/support/Require.h"

namespace {

using maptest::FakeMapServices;
using webtest::PostedMessages;

using test_support::PumpUntil;

bool Posted(UINT message, WPARAM wParam) {
    for (const webtest::Posted& p : PostedMessages()) {
        if (p.message == message && p.wParam == wParam) return true;
    }
    return false;
}

// A shown pane that is the server's target window, the server with the built map library, and the fakes.
class MapPageScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test_support::HaveDisplay() || !test_support::HaveProgram("convert"))
            VISTRELLE_FAIL_MISSING("needs a display and ImageMagick");
        ASSERT_TRUE(platform::ui::StartDisplayBackend());
        ASSERT_FALSE(services.tile.empty());
        module = LoadLibraryA(VISTRELLE_SOURCE_DIR "/resources/lang/en");
        ASSERT_NE(module, nullptr);
        AfxSetResourceHandle(module);
        test_support::RegisterWhiteWindowClass("MapPaneScreen", webtest::RecorderProc);
        pane = CreateWindowExA(0, "MapPaneScreen", "Map", WS_POPUP | WS_VISIBLE, 40, 30, 640, 480, nullptr,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(test_support::PumpUntilPresented(pane)) << "the pane was never mapped and drawn";
        PostedMessages().clear();
        server.SetMapLibraryFolder(VISTRELLE_MAPLIB_DIR);
        server.SetMapProviders({services.TileTemplate(), "Fake tiles", services.Geocoder()});
        server.SetTargetWindow(pane);
        server.SetPreferredPort(0);
        server.Start();
    }

    void TearDown() override {
        server.Stop();
        if (pane) DestroyWindow(pane);
        test_support::DispatchAndPresent();
        AfxSetResourceHandle(nullptr);
        if (module) FreeLibrary(module);
    }

    FakeMapServices services;
    HMODULE module = nullptr;
    HWND pane = nullptr;
    CWebServer server;
};

TEST_F(MapPageScreen, PageTwoLoadsFromTheServerAndAnswersTheBridge) {
    {
        HtmlViewHost host(pane, pane);
        ASSERT_TRUE(host.View().IsLive()) << "the view is WebKit on screen";
        host.Navigate(server.PageUrl(CWebServer::kViewPage));

        // The page's "openmap" request reaches the target window as its message.
        ASSERT_TRUE(PumpUntil([] { return Posted(WM_MAP_READY, 0); }, 30));
        CScriptBridge& bridge = host.Bridge();
        EXPECT_EQ(bridge.CallInt("ready"), 1);
        EXPECT_EQ(bridge.CallInt("initialize", {48.853, 2.349, 12}), 1);
        const auto bounds = bridge.CallObject("getViewBounds");
        ASSERT_TRUE(bounds.has_value());
        ASSERT_EQ(bounds->size(), 4u);
        // In radians, as the place table's query takes them.
        const double radian = 3.14159265358979323846 / 180.0;
        EXPECT_LT(bounds->at("lat_min"), 48.853 * radian);
        EXPECT_GT(bounds->at("lat_max"), 48.853 * radian);
        EXPECT_LT(bounds->at("lng_min"), 2.349 * radian);
        EXPECT_GT(bounds->at("lng_max"), 2.349 * radian);
        EXPECT_EQ(bridge.CallInt("getZoom"), 12);

        // Markers with 64-bit ids as text, selection and the selected id.
        EXPECT_EQ(bridge.CallInt("adjustMarker", {std::string("7,48.853000,2.349000,9,48.854000,2.351000"),
                                                  std::string("Square\rBridge"), nullptr}),
                  1);
        // Ids go in and come out as decimal texts, exact beyond 2^53.
        EXPECT_EQ(bridge.Call("getSelectedID"), "\"0\"");
        EXPECT_EQ(bridge.CallInt("selectPlace", {std::string("9")}), 1);
        EXPECT_EQ(bridge.Call("getSelectedID"), "\"9\"");
        EXPECT_EQ(bridge.CallInt("adjustMarker", {nullptr, nullptr, std::string("9")}), 1);
        EXPECT_EQ(bridge.Call("getSelectedID"), "\"0\"");
        EXPECT_EQ(bridge.CallInt("adjustMarker", {std::string("9007199254740993,48.853000,2.349000"),
                                                  std::string("Far"), nullptr}),
                  1);
        EXPECT_EQ(bridge.CallInt("selectPlace", {std::string("9007199254740993")}), 1);
        EXPECT_EQ(bridge.Call("getSelectedID"), "\"9007199254740993\"");
        EXPECT_FALSE(bridge.Call("noSuchFunction").has_value());

        // A page dialog neither blocks nor shows; a script error reaches the owner.
        EXPECT_EQ(host.View().Evaluate("alert('hello'); 5", std::chrono::seconds(5)), "5");
        EXPECT_EQ(host.DialogCount(), 1);
        host.View().Evaluate("setTimeout(function () { notDefinedAnywhere(); }, 0); 0",
                             std::chrono::seconds(5));
        EXPECT_TRUE(PumpUntil([] { return Posted(WM_MAP_FAILED, 1); }, 10));

        // The address search answers through "/postaddress".
        EXPECT_EQ(bridge.CallInt("findAddress", {std::string("fake square")}), 1);
        ASSERT_TRUE(PumpUntil([] { return Posted(WM_MAP_ADDRESS, 0); }, 10));
        for (const webtest::Posted& p : PostedMessages()) {
            if (p.message == WM_MAP_ADDRESS) {
                EXPECT_EQ(
                    p.address,
                    "fake square;;2.349000;;48.853000;;7;;Fake Square, Fake Town;;2.349000;;48.853000;;7;;");
            }
        }

        // The map shows the fake tiles.
        ASSERT_TRUE(PumpUntil([&] { return services.tilesServed >= 4; }, 20));
        // The share of the tiles' green in the picture (markers and controls cover a little of it): the page
        // is snapshot, its messages pumped between, until the tiles are drawn.
        const std::string shot = std::filesystem::current_path().string() + "/MapPageScreen.png";
        const auto mostlyGreen = [&] {
            return test_support::CommandOutput("convert " + shot +
                                               " -fill black +opaque '#2e8b57' -fill white -opaque '#2e8b57' "
                                               "-colorspace gray -format '%[fx:mean>0.5?1:0]' info:") == "1";
        };
        ASSERT_TRUE(host.View().SnapshotToPng(shot, std::chrono::seconds(10)));
        for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             !mostlyGreen() && std::chrono::steady_clock::now() < deadline;) {
            test_support::PumpFor(100);
            ASSERT_TRUE(host.View().SnapshotToPng(shot, std::chrono::seconds(10)));
        }
        EXPECT_TRUE(mostlyGreen()) << "see " << shot;
    }
}

// Offline (here a tile server that refuses every connection) both pages say over the map why it stays
// empty, in the page itself, instead of a plain grey area.
TEST_F(MapPageScreen, TilesThatCannotBeFetchedAreExplainedOverTheMap) {
    server.SetMapProviders({"http://127.0.0.1:1/tiles/{z}/{x}/{y}.png", "Fake tiles", services.Geocoder()});
    for (const int page : {CWebServer::kViewPage, CWebServer::kTaggingPage}) {
        SCOPED_TRACE(page);
        PostedMessages().clear();
        HtmlViewHost host(pane, pane);
        host.Navigate(server.PageUrl(page));
        ASSERT_TRUE(PumpUntil([] { return Posted(WM_MAP_READY, 0); }, 30));
        if (page == CWebServer::kViewPage) {
            EXPECT_EQ(host.Bridge().CallInt("initialize", {48.853, 2.349, 12}), 1);
        }
        const auto notice = [&] {
            return host.View().Evaluate(
                "(function () { var n = document.getElementById('map-notice');"
                " return n && n.style.display !== 'none' && n.offsetWidth > 0 ? n.textContent : ''; })()",
                std::chrono::seconds(2));
        };
        ASSERT_TRUE(PumpUntil([&] { return notice().value_or("\"\"").size() > 2; }, 20))
            << "no word over the empty map";
        EXPECT_NE(notice()->find("Please check your internet connection."), std::string::npos) << *notice();
        const std::string shot = std::filesystem::current_path().string() + "/MapPageScreen-offline-" +
                                 std::to_string(page) + ".png";
        EXPECT_TRUE(host.View().SnapshotToPng(shot, std::chrono::seconds(10)));
    }
}

TEST_F(MapPageScreen, PageOneMovesItsMarkerAndShowsTheFocusedMedia) {
    server.SetThumbnailSource({[] {
                                   auto block = std::make_unique<CDIB>(32, 220, 150, false);
                                   uint8_t* pixels = nullptr;
                                   if (block->Lock(&pixels) == 0) block->Unlock();
                                   return std::unique_ptr<CImgBlock>(std::move(block));
                               },
                               nullptr});
    HtmlViewHost host(pane, pane);
    host.Navigate(server.PageUrl(CWebServer::kTaggingPage));
    ASSERT_TRUE(PumpUntil([] { return Posted(WM_MAP_READY, 0); }, 30));
    CScriptBridge& bridge = host.Bridge();
    EXPECT_EQ(bridge.CallInt("ready"), 1);
    EXPECT_EQ(bridge.CallInt("makeMarker", {40.25, -3.5, 10, std::string("Spot")}), 1);
    EXPECT_EQ(bridge.CallObject("getMarkerPoint"),
              (std::map<std::string, double>{{"latitude", 40.25}, {"longitude", -3.5}, {"zoomlevel", 10}}));
    EXPECT_EQ(bridge.CallInt("gotoPoint", {std::string("Other"), 41.5, 2.0}), 1);
    const auto moved = bridge.CallObject("getMarkerPoint");
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->at("latitude"), 41.5);
    EXPECT_EQ(moved->at("longitude"), 2.0);

    // The focused media's thumbnail comes through "/getviewthumb"; a click on it asks for the viewer.
    EXPECT_EQ(bridge.CallInt("makeViewMarker", {220, 150, 48.85, 2.35, 12, std::string("Place"), nullptr}),
              1);
    ASSERT_TRUE(PumpUntil(
        [&] {
            return host.View().Evaluate("document.querySelector('.view-thumb').naturalWidth",
                                        std::chrono::seconds(2)) == "220";
        },
        20));
    host.View().Evaluate("document.querySelector('.view-thumb').click(); 0", std::chrono::seconds(2));
    EXPECT_TRUE(PumpUntil([] { return Posted(WM_MAP_OPEN_MEDIA, 0); }, 10));
}

}  // namespace
