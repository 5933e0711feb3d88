// Helpers of the geotag pane tests: the tag model lending a geo map view over the fake script host of the map
// tests, a geotag host fake that owns nothing but a window, the settings of a CMyApp in a folder of its own,
// and running a modal popup with actions taken once it is up.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browse/geo/GeotagHost.h"
#include "browse/grid/MediaGridView.h"
#include "browse/tests/browse_test_util.h"
#include "browse/tests/grid_host_fake.h"
#include "browse/tests/map_fake_page.h"
#include "browse/web/GeoMapView.h"
#include "browse/web/WebMessages.h"
#include "browse/web/WebServer.h"
#include "core/db/PlaceTable.h"
#include "platform/ui/Headless.h"
#include "shell/app/MyApp.h"
#include "shell/app/UIConfig.h"
#include "shell/skin/SkinContainer.h"
#include "tests/support/Env.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/LanguageModule.h"
#include "tests/support/Pump.h"

namespace geotest {

// The frame the popups run over: its window, the popup flag, the grid whose selection is geotagged, and what
// the popups asked of it.
class GeotagFrame : public IGeotagHost {
  public:
    CWnd* FrameWindow() override { return window; }
    void SetPopupActive(BOOL active) override { popupActive = active; }
    int GridSelectionCount() override {
        std::vector<CMedia*> selected;
        return grid && grid->GetSelectedItems(&selected) ? static_cast<int>(selected.size()) : 0;
    }
    bool AttachSelectionToPlace(std::int64_t placeId) override {
        return grid && grid->AttachSelectionToCategory(nullptr, placeId, kPlaceCategory);
    }
    void RefreshNavList() override { ++navRefreshes; }
    void RefreshEarthMarkers() override { ++earthRefreshes; }

    CWnd* window = nullptr;
    CMediaGridView* grid = nullptr;
    BOOL popupActive = FALSE;
    int navRefreshes = 0;
    int earthRefreshes = 0;
};

// The grid's host: the frame's window, and what the grid asks of it counted with the frame's.
class GeotagGridHost : public browsetest::FakeGridHost {
  public:
    explicit GeotagGridHost(GeotagFrame& frame) : frame(frame) {}
    CWnd* FrameWindow() override { return frame.window; }
    void SetPopupActive(BOOL active) override { frame.popupActive = active; }
    void RefreshEarthMarkers() override { ++frame.earthRefreshes; }

  private:
    GeotagFrame& frame;
};

// A library and model whose geotag page is the scripted stand-in, under a frame window of 800 x 600.
class GeotagLibrary : public browsetest::ModelLibrary {
  protected:
    void SetUp() override {
        ModelLibrary::SetUp();
        ASSERT_TRUE(language.Loaded());
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        app.LoadUIConfig();
        ASSERT_TRUE(app.UIConfig());
        Config().m_latitude = 51.5;
        Config().m_longitude = -0.12;
        Config().m_zoomLevel = 9;
        owner.CreateEx(0, AfxRegisterWndClass(0), "frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600),
                       nullptr, 0);
        frame.window = &owner;
        for (const char* function : {"ready", "makeMarker", "gotoPoint", "findAddress"})
            page.Answer(function, "1");
        GeoBrowserHooks hooks;
        hooks.make = [this](int) -> std::unique_ptr<IGeoBrowser> {
            ++pagesMade;
            auto view = std::make_unique<CGeoMapView>(parking, page.ViewMaker());
            if (!view->CreateHidden(&owner)) return nullptr;
            return view;
        };
        hooks.announceReady = [] {
            if (CWebServer* server = CWebServer::Instance()) server->PostToTarget(WM_MAP_READY, 1);
        };
        model.SetGeoBrowserHooks(std::move(hooks));
        previousBoxes =
            platform::SetMessageBoxHandler([this](HWND, const char* text, const char* caption, UINT) {
                messages.push_back(std::string(caption ? caption : "") + ": " + text);
                return IDOK;
            });
    }
    void TearDown() override {
        StopKeyPresses();
        platform::SetMessageBoxHandler(previousBoxes);
        model.DropGeoBrowser(IGeoBrowser::kTaggingPage);
        model.SetGeoBrowserHooks({});
        frame.grid = nullptr;
        if (grid.GetSafeHwnd()) grid.DestroyWindow();
        owner.DestroyWindow();
        SetSkinFolder("");
        ModelLibrary::TearDown();
    }

    CUIConfig& Config() { return *app.UIConfig(); }

    // A stored place; its node as the tag model's place list would hold it.
    std::unique_ptr<CTagTree> AddPlace(const char* name, double longitude, double latitude, int zoomLevel) {
        auto node = std::make_unique<CTagTree>(TRUE);
        node->SetName(name);
        node->longitude = longitude;
        node->latitude = latitude;
        node->zoomLevel = zoomLevel;
        EXPECT_TRUE(InsertPlace(node.get(), static_cast<CPlaceTable*>(db.GetTable("Tbl_Place", FALSE))));
        return node;
    }

    // Runs a modal popup: `run` starts it; `whileUp` runs once its loop runs (ending it, or leaving that
    // to the popup).
    template <class Popup>
    int RunModal(Popup& popup, const std::function<int()>& run, std::function<void(Popup&)> whileUp) {
        static Popup* current = nullptr;
        static std::function<void(Popup&)> action;
        current = &popup;
        action = std::move(whileUp);
        ::SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR timer, DWORD) {
            ::KillTimer(nullptr, timer);
            if (current && current->GetSafeHwnd()) action(*current);
        });
        const int result = run();
        current = nullptr;
        return result;
    }

    // Presses and releases the keys on the focused window, each once the popup's own loop has handled what
    // the one before led to. Should the popup still run a generous while after the last (the keys did
    // nothing), it ends with -2, so that a test shows the failure instead of hanging.
    static void PressKeysInPopup(CSkinPopupWnd& popup, const std::vector<UINT>& keys) {
        StopKeyPresses();
        KeyPresses().popup = &popup;
        KeyPresses().pending.assign(keys.begin(), keys.end());
        ::SetTimer(nullptr, 0, 0, &PressNextKey);
    }

    // Answers the geotag name dialog (the active window) with the name once it is up.
    static void AnswerNameDialogWith(const std::string& name) {
        static std::string answer;
        answer = name;
        ::SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR timer, DWORD) {
            ::KillTimer(nullptr, timer);
            const HWND dialog = ::GetActiveWindow();
            char title[64] = {};
            ::GetWindowTextA(dialog, title, sizeof title);
            if (std::string(title).rfind("Point: ", 0) != 0) return;
            ::SetWindowTextA(::GetDlgItem(dialog, 2006), answer.c_str());
            ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(answer.empty() ? IDCANCEL : IDOK, BN_CLICKED), 0);
        });
    }

    // The fixture pictures in the library, the grid showing all media over the frame window, the media with
    // these indexes selected (the first focused) by clicks, Ctrl held for the others.
    void ShowGridSelecting(const std::vector<int>& selected) {
        media = ImportAll();
        model.SetCurrentView(kTagCategory);
        ASSERT_TRUE(grid.Create(&owner, CRect(0, 0, 800, 600), 9));
        grid.SetTagModel(&model, false);
        grid.SetMediaList(model.GetMediaList(kTagCategory));
        grid.SetThumbSize(132);
        grid.ResetAndScrollTo(0);
        frame.grid = &grid;
        test_support::DispatchQueued();
        for (size_t i = 0; i < selected.size(); ++i) {
            GridPosition position;
            ASSERT_TRUE(grid.FindItemById(media[size_t(selected[i])], &position));
            const RECT cell = grid.Layout().CellRect(position);
            const LPARAM at = MAKELPARAM(cell.left + 66, cell.top + 66 - grid.ScrollBar().Position());
            const WPARAM keys = i > 0 ? MK_CONTROL : 0;
            grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
            grid.SendMessage(WM_LBUTTONUP, keys, at);
            test_support::DispatchQueued();
        }
        std::vector<CMedia*> items;
        grid.GetSelectedItems(&items);
        ASSERT_EQ(items.size(), selected.size());
    }

    struct KeyPressState {
        CSkinPopupWnd* popup = nullptr;
        std::deque<UINT> pending;
        UINT_PTR giveUp = 0;
    };
    static KeyPressState& KeyPresses() {
        static KeyPressState state;
        return state;
    }
    static void StopKeyPresses() {
        KeyPressState& state = KeyPresses();
        if (state.giveUp) ::KillTimer(nullptr, state.giveUp);
        state = KeyPressState{};
    }
    // A timer fires only when the queue is empty: what the key before posted has been handled.
    static void CALLBACK PressNextKey(HWND, UINT, UINT_PTR timer, DWORD) {
        ::KillTimer(nullptr, timer);
        KeyPressState& state = KeyPresses();
        CSkinPopupWnd* popup = state.popup;
        if (!popup || !popup->GetSafeHwnd() || !popup->ContinueModal()) return;
        if (state.pending.empty()) {
            state.giveUp = ::SetTimer(nullptr, 0, 20000, [](HWND, UINT, UINT_PTR, DWORD) {
                CSkinPopupWnd* stuck = KeyPresses().popup;
                StopKeyPresses();
                if (stuck && stuck->GetSafeHwnd() && stuck->ContinueModal()) stuck->EndModalLoop(-2);
            });
            return;
        }
        const UINT key = state.pending.front();
        state.pending.pop_front();
        platform::ui::headless::PressKey(key);
        platform::ui::headless::ReleaseKey(key);
        ::SetTimer(nullptr, 0, 0, &PressNextKey);
    }

    test_support::ScopedFixedPitchScreen screen{800, 600};
    test_support::ScopedLanguageModule language;
    test_support::ScopedEnv home{"VISTRELLE_HOME", dir.File("home")};
    CMyApp app;
    CWnd owner;
    // The map views park under the frame window.
    maptest::WindowMapViewHost parking{owner};
    std::vector<std::int64_t> media;
    GeotagFrame frame;
    GeotagGridHost gridHost{frame};
    CMediaGridView grid{gridHost};
    maptest::FakeMapPage page;
    int pagesMade = 0;
    std::vector<std::string> messages;
    platform::MessageBoxHandler previousBoxes;
};

}  // namespace geotest
