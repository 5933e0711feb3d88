// The geotag window on screen: the real HTML view loads the geotag page from the local web server, with the
// built map library, tiles and the address search from fake services on loopback. Typed into the search edit
// (xdotool), an address moves the marker and joins the location list; "SavePlace" asks for the name
// (proposing the listed address) and attaches the grid's selection to the new place, which the sqlite3 tool
// reads back. Screenshots stay in the build folder (geotag_window.png, geotag_name_dialog.png).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "browse/geo/GeoMapHolderWnd.h"
#include "browse/geo/GeotagWnd.h"
#include "browse/geo/LocationListView.h"
#include "browse/tests/geo_test_util.h"
#include "browse/tests/map_fake_services.h"
#include "platform/ui/Backend.h"
#include "tests/support/Pump.h"
#include "tests/support/Require.h"

namespace {

using test_support::PumpUntil;

class GeotagWindowScreen : public geotest::GeotagLibrary {
  protected:
    void SetUp() override {
        if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
            !test_support::HaveProgram("import"))
            VISTRELLE_FAIL_MISSING("needs a display (xvfb-run), xdotool and ImageMagick");
        ASSERT_TRUE(platform::ui::StartDisplayBackend());
        GeotagLibrary::SetUp();
        // The real page in the real view.
        model.SetGeoBrowserHooks(MapPageGeoBrowserHooks(parking));
        server = CWebServer::Acquire();
        server->SetMapLibraryFolder(VISTRELLE_MAPLIB_DIR);
        server->SetMapProviders({services.TileTemplate(), "Fake tiles", services.Geocoder()});
        server->SetPreferredPort(0);
        Config().m_latitude = 48.8566;
        Config().m_longitude = 2.3522;
        Config().m_zoomLevel = 12;
        ASSERT_TRUE(test_support::PumpUntilPresented(owner.m_hWnd)) << "the frame was never mapped and drawn";
    }
    void TearDown() override {
        model.DropGeoBrowser(IGeoBrowser::kTaggingPage);
        test_support::DispatchAndPresent();
        if (server) CWebServer::Release();
        GeotagLibrary::TearDown();
    }

    static void Xdotool(const std::string& arguments) {
        EXPECT_TRUE(test_support::RunWhilePumping("timeout 20 xdotool " + arguments)) << arguments;
    }
    static std::string Screenshot(const std::string& name) {
        test_support::DispatchAndPresent();
        const std::string shot = std::filesystem::current_path().string() + "/" + name;
        test_support::CommandOutput("import -window root " + test_support::Quote(shot));
        return shot;
    }
    // A screenshot taken once it shows what `done` looks for (test_support::ShootWhilePumpingUntil).
    static std::string ScreenshotWhen(const std::string& name,
                                      const std::function<bool(const std::string&)>& done) {
        const std::string shot = std::filesystem::current_path().string() + "/" + name;
        test_support::ShootWhilePumpingUntil(shot, done);
        return shot;
    }
    static std::string PixelAt(const std::string& shot, int x, int y) {
        return test_support::CommandOutput("convert " + test_support::Quote(shot) + " -crop 1x1+" +
                                           std::to_string(x) + "+" + std::to_string(y) +
                                           " -format '%[hex:u.p{0,0}]' info:");
    }
    static std::string Centre(CWnd& window) {
        CRect rect;
        window.GetWindowRect(&rect);
        return std::to_string(rect.left + rect.Width() / 2) + " " +
               std::to_string(rect.top + rect.Height() / 2);
    }

    maptest::FakeMapServices services;
    CWebServer* server = nullptr;
};

// Steps taken inside the window's and the dialog's modal loops.
std::function<void()> gWindowSteps;
std::function<void()> gDialogSteps;

TEST_F(GeotagWindowScreen, AnAddressFoundAndSavedBecomesThePlaceOfTheSelectedMedia) {
    ShowGridSelecting({1, 5});
    SqlWrite("delete from Tbl_Place;");
    std::string dialogProposed, dialogTitle, windowShot, dialogShot, mapPixel;
    std::vector<std::string> listRows;
    gDialogSteps = [&] {
        const HWND dialog = ::GetActiveWindow();
        char text[256] = {};
        ::GetWindowTextA(dialog, text, sizeof text);
        dialogTitle = text;
        ::GetWindowTextA(::GetDlgItem(dialog, 2006), text, sizeof text);
        dialogProposed = text;
        dialogShot = Screenshot("geotag_name_dialog.png");
        CRect ok;
        ::GetWindowRect(::GetDlgItem(dialog, IDOK), &ok);
        Xdotool("mousemove " + std::to_string(ok.CenterPoint().x) + " " + std::to_string(ok.CenterPoint().y) +
                " click 1");
    };
    gWindowSteps = [&] {
        auto* window = dynamic_cast<CGeotagWnd*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
        ASSERT_TRUE(window);
        ASSERT_TRUE(PumpUntil([&] { return window->Holder()->MapShown(); }, 40)) << "the page never started";
        ASSERT_TRUE(PumpUntil([&] { return services.tilesServed.load() > 0; }, 20));
        // The address search: typed and Enter.
        // Keys go where the focus is when they arrive: typed once the click has focused the edit.
        Xdotool("mousemove " + Centre(window->SearchEdit()) + " click 1");
        ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == window->SearchEdit().m_hWnd; }, 60))
            << "the click never focused the search edit";
        Xdotool("type 'Fake Square'");
        Xdotool("key Return");
        const CLocationListView* list = window->LocationList();
        ASSERT_TRUE(PumpUntil([&] { return !list->Items().empty() && list->SelectedRow() >= 0; }, 20));
        for (const auto& node : list->Items())
            listRows.push_back(node->name ? node->name : "");
        CRect map;
        window->Holder()->GetWindowRect(&map);
        windowShot = ScreenshotWhen("geotag_window.png", [&](const std::string& shot) {
            mapPixel = PixelAt(shot, map.left + map.Width() * 3 / 5, map.top + map.Height() / 4);
            return mapPixel == "2E8B57" || mapPixel == "FFD700";
        });
        // "SavePlace": the name dialog runs its own loop, where its steps run.
        ::SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR timer, DWORD) {
            char title[64] = {};
            ::GetWindowTextA(::GetActiveWindow(), title, sizeof title);
            if (std::string(title).rfind("Point: ", 0) != 0) return;
            ::KillTimer(nullptr, timer);
            if (gDialogSteps) gDialogSteps();
        });
        Xdotool("mousemove " + Centre(*window->Layout()->GetControl(CGeotagWnd::kSaveButton)) + " click 1");
        PumpUntil([&] { return !window->ContinueModal(); }, 10);
        if (window->ContinueModal()) window->EndModalLoop(-2);
    };
    const int shown = [&] {
        ::SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR timer, DWORD) {
            ::KillTimer(nullptr, timer);
            if (gWindowSteps) gWindowSteps();
        });
        return ShowGeotagWindow(frame, &model, &ops);
    }();
    gWindowSteps = nullptr;
    gDialogSteps = nullptr;
    EXPECT_EQ(shown, 1) << "see " << windowShot;
    // The page shows in the window: a fake tile (green, framed in yellow) where the map is.
    EXPECT_TRUE(mapPixel == "2E8B57" || mapPixel == "FFD700") << mapPixel << ", see " << windowShot;
    // The list held only "My location"; the search's result joined it (the searched text stays hidden).
    EXPECT_EQ(listRows, (std::vector<std::string>{"My location", "Fake Square, Fake Town"}))
        << "see " << windowShot;
    EXPECT_EQ(dialogTitle, "Point: 48.853N, 2.349E") << "see " << dialogShot;
    EXPECT_EQ(dialogProposed, "Fake Square, Fake Town") << "see " << dialogShot;
    EXPECT_EQ(Sql("select name,longitude,latitude from Tbl_Place;"), "Fake Square, Fake Town|2.349|48.853\n");
    const std::string place = Sql("select id from Tbl_Place;");
    EXPECT_EQ(Sql("select place_id from Tbl_Media where media_id in (" + std::to_string(media[1]) + "," +
                  std::to_string(media[5]) + ");"),
              place + place);
    EXPECT_EQ(Sql("select count(*) from Tbl_Media where place_id=" + place.substr(0, place.size() - 1) + ";"),
              "2\n");
    EXPECT_EQ(Sql("select loc_name,status from Tbl_Location order by loc_id;"),
              "Fake Square|32768\nFake Square, Fake Town|0\n");
    EXPECT_EQ(frame.earthRefreshes, 1);
}

// While the window runs the frame lies dimmed behind it; Escape pressed on the display closes the window,
// and the frame shows as before. Screenshots: geotag_frame_dimmed.png, geotag_frame_after.png.
TEST_F(GeotagWindowScreen, TheFrameIsDimmedBehindTheWindowAndEscapeClosesIt) {
    // A frame larger than the window, which covers its top-left part.
    owner.MoveWindow(0, 0, 1200, 900);
    ShowGridSelecting({1});
    const std::string placesBefore = Sql("select group_concat(place_id) from Tbl_Media;");
    CRect frameRect, windowRect;
    owner.GetWindowRect(&frameRect);
    const std::string beforeShot = Screenshot("geotag_frame_before.png");
    int x = 0, y = 0;  // a point of the frame that the window leaves uncovered
    static std::future<bool> escape;
    static CGeotagWnd* running = nullptr;
    UINT_PTR giveUp = 0;
    std::string dimmed, dimmedShot;
    bool overlayShown = false;
    gWindowSteps = [&] {
        running = dynamic_cast<CGeotagWnd*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
        ASSERT_TRUE(running);
        ASSERT_TRUE(PumpUntil([&] { return running->Holder()->MapShown(); }, 40)) << "the page never started";
        overlayShown = running->Overlay() && running->Overlay()->IsWindowVisible();
        running->GetWindowRect(&windowRect);
        for (const CPoint p : {CPoint(frameRect.left + 20, frameRect.top + 20),
                               CPoint(frameRect.right - 20, frameRect.bottom - 20)})
            if (!windowRect.PtInRect(p)) x = p.x, y = p.y;
        dimmedShot = ScreenshotWhen("geotag_frame_dimmed.png", [&](const std::string& shot) {
            dimmed = PixelAt(shot, x, y);
            return dimmed != PixelAt(beforeShot, x, y);
        });
        // The key goes to the window under the pointer; the window's own loop must handle it (no pumping
        // here, which would dispatch it past the window's dialog keys).
        escape = std::async(std::launch::async, [centre = Centre(*running)] {
            return test_support::RunQuiet("timeout 20 xdotool mousemove " + centre + " key Escape");
        });
        // Should the key do nothing, the window ends all the same and the result shows it.
        giveUp = ::SetTimer(nullptr, 0, 30000, [](HWND, UINT, UINT_PTR, DWORD) {
            if (running && running->GetSafeHwnd() && running->ContinueModal()) running->EndModalLoop(-2);
        });
    };
    const int shown = [&] {
        ::SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR timer, DWORD) {
            ::KillTimer(nullptr, timer);
            if (gWindowSteps) gWindowSteps();
        });
        return ShowGeotagWindow(frame, &model, &ops);
    }();
    ::KillTimer(nullptr, giveUp);
    running = nullptr;
    gWindowSteps = nullptr;
    EXPECT_TRUE(escape.valid() && escape.get());
    EXPECT_EQ(shown, 1) << "Escape did not close the window";
    EXPECT_TRUE(overlayShown);
    ASSERT_FALSE(windowRect.PtInRect(CPoint(x, y)));
    const std::string before = PixelAt(beforeShot, x, y);
    EXPECT_NE(dimmed, before) << "see " << dimmedShot;
    const std::string afterShot = ScreenshotWhen(
        "geotag_frame_after.png", [&](const std::string& shot) { return PixelAt(shot, x, y) == before; });
    EXPECT_EQ(PixelAt(afterShot, x, y), before) << "see " << afterShot;
    EXPECT_EQ(Sql("select group_concat(place_id) from Tbl_Media;"), placesBefore);
    EXPECT_EQ(frame.earthRefreshes, 0);
}

}  // namespace
