// The geotag window over the scripted geotag page and a grid with selected media: when it opens, where it
// puts the marker, which place "SavePlace" attaches the selection to (found, or made in the name dialog with
// the name it proposes), the location list and its toggle, and the address search's answers; the library
// read back with the sqlite3 tool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/geo/GeoMapHolderWnd.h"
#include "browse/geo/GeotagWnd.h"
#include "browse/geo/LocationListView.h"
#include "browse/model/AddressList.h"
#include "browse/tests/geo_test_util.h"
#include "browse/web/WebMessages.h"
#include "platform/ui/Messaging.h"
#include "shell/skin/GraphSplitWnd.h"

namespace {

// The fixture runs the modal window on the test's own thread and works it from inside. Show arms a
// timer, the window's message loop fires it, and the callback hands the active window to the
// test's action. When the window has ended, the test checks Show's result, the calls logged by the
// scripted page, the frame's refresh counters and the tables.
class GeotagWindow : public geotest::GeotagLibrary {
  protected:
    // Runs ShowGeotagWindow; `whileUp` acts on the window once its loop runs.
    int Show(std::function<void(CGeotagWnd&)> whileUp) {
        // This has to be in place before ShowGeotagWindow, which does not return until the window
        // has ended; from then on the test can act only through the timer.
        action = std::move(whileUp);
        ::SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR timer, DWORD) {
            ::KillTimer(nullptr, timer);
            // The timer is already killed here, so an action that pumps messages is not started a
            // second time. If the active window is not a geotag window, the cast gives null and
            // the callback does nothing.
            auto* window = dynamic_cast<CGeotagWnd*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
            // When no window opened, the timer is still pending after Show has returned and may
            // fire in a later message loop; by then the action is empty.
            if (!window || !action) return;
            action(*window);
            // An action that failed half-way leaves the window up: it ends, and the result shows it.
            if (window->GetSafeHwnd() && window->ContinueModal()) window->EndModalLoop(-2);
        });
        // The result is 1 after closing or saving, and 0 when nothing opened or the loop was ended
        // with -2. A test that expects 1 therefore fails if its action broke off.
        const int shown = ShowGeotagWindow(frame, &model, &ops);
        // The action captures locals of the test by reference, so it must not outlive this call.
        action = nullptr;
        return shown;
    }
    // Sent rather than posted, so the window has dealt with the loaded page before the next step
    // of the action runs.
    static void PageLoaded(CGeotagWnd& window) { window.SendMessage(WM_MAP_READY, 0, 0); }
    // A zero high word in wParam is BN_CLICKED, so this is what a click on the button would
    // deliver. It returns after the handler has finished, including any dialog the handler runs.
    static void Press(CGeotagWnd& window, UINT id) { window.SendMessage(WM_COMMAND, id, 0); }
    void MarkerAt(const std::string& longitude, const std::string& latitude) {
        // The coordinates are pasted in without quotes and so become JSON numbers. Zoom level 11
        // differs from the 9 the marker starts with, which lets a test see that the saved level
        // came from this answer.
        page.Answer("getMarkerPoint",
                    "{\"longitude\":" + longitude + ",\"latitude\":" + latitude + ",\"zoomlevel\":11}");
    }
    void StoreAddresses(const char* text) {
        StoreAddressList(text, dynamic_cast<CLocationTable*>(db.GetTable("Tbl_Location", FALSE)));
    }
    // The place ids of the fixture media at these indexes.
    std::string PlacesOf(const std::vector<int>& indexes) {
        // For indexes {0, 2} the list holds the ids of media[0] and media[2], and the result is
        // like "5,5" plus the newline sqlite3 prints. The places come in media id order, whatever
        // the order of the indexes; a medium without a place gives 0.
        std::string ids;
        for (const int i : indexes)
            ids += (ids.empty() ? "" : ",") + std::to_string(media[size_t(i)]);
        return Sql("select group_concat(place_id) from (select place_id from Tbl_Media where media_id in (" +
                   ids + ") order by media_id);");
    }

    // Static because a timer callback is a plain function and can't capture anything.
    static inline std::function<void(CGeotagWnd&)> action;
};

// While the window runs, the frame lies under a dimming overlay, which goes with the window; Escape closes
// the window and Enter saves, wherever the focus is (the map has it first).
TEST_F(GeotagWindow, TheFrameIsDimmedMeanwhileAndTheDialogKeysCloseOrSave) {
    ShowGridSelecting({0, 2});
    const auto home = AddPlace("Home", 13.405, 52.52, 15);
    MarkerAt("13.405", "52.52");
    const std::string placesBefore = PlacesOf({0, 2});
    // Runs the window once and ends it with one key. The steps are static so that the timer
    // callback can reach them, and are assigned anew on each run because they capture that run's
    // overlay and key, which are gone after it returns.
    const auto run = [&](UINT key) {
        static std::function<void(CGeotagWnd&)> steps;
        HWND overlay = nullptr;
        steps = [&](CGeotagWnd& w) {
            PageLoaded(w);
            EXPECT_EQ(::GetFocus(), w.Holder()->Map()->m_hWnd);
            ASSERT_TRUE(w.Overlay());
            overlay = w.Overlay()->m_hWnd;
            CRect dimmed, under;
            ::GetWindowRect(overlay, &dimmed);
            owner.GetWindowRect(&under);
            // Both rectangles are in screen coordinates, so equality means the overlay covers its
            // owner exactly.
            EXPECT_EQ(dimmed, under);
            EXPECT_TRUE(::IsWindowVisible(overlay));
            EXPECT_FALSE(::IsWindowEnabled(overlay)) << "it takes no input of its own";
            BYTE alpha = 0;
            DWORD flags = 0;
            COLORREF colour = 0;
            EXPECT_TRUE(::GetLayeredWindowAttributes(overlay, &colour, &alpha, &flags));
            // 128 of 255 is about half opaque. LWA_ALPHA alone in the flags means that no colour
            // key is in use.
            EXPECT_EQ(alpha, 128);
            EXPECT_EQ(flags, DWORD{LWA_ALPHA});
            // Either key ends the window, so this has to be the last step.
            PressKeysInPopup(w, {key});
        };
        ::SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR timer, DWORD) {
            ::KillTimer(nullptr, timer);
            if (auto* w = dynamic_cast<CGeotagWnd*>(CWnd::FromHandlePermanent(::GetActiveWindow())))
                steps(*w);
        });
        const int shown = ShowGeotagWindow(frame, &model, &ops);
        // The handle is checked for null as well, so the test also fails if the steps never got as
        // far as the overlay.
        EXPECT_TRUE(overlay && !::IsWindow(overlay)) << "the overlay outlived the window";
        return shown;
    };
    // Escape goes first because it must leave the library and the counters untouched; after Enter
    // the selection is at another place and the refresh count is 1.
    EXPECT_EQ(run(VK_ESCAPE), 1);
    EXPECT_EQ(PlacesOf({0, 2}), placesBefore);
    EXPECT_EQ(frame.earthRefreshes, 0);
    EXPECT_EQ(run(VK_RETURN), 1);
    const std::string id = std::to_string(home->id);
    EXPECT_EQ(PlacesOf({0, 2}), id + "," + id + "\n");
    EXPECT_EQ(frame.earthRefreshes, 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(GeotagWindow, WithoutASelectionNothingOpens) {
    // No grid with a selection has been set up yet at this point; the second half covers a grid in
    // which nothing is selected.
    EXPECT_EQ(ShowGeotagWindow(frame, &model, &ops), 0);
    ShowGridSelecting({});
    bool opened = false;
    EXPECT_EQ(Show([&](CGeotagWnd& w) {
                  opened = true;
                  // Reached only if a window opens after all; closing it then gives 1 instead of
                  // the expected 0.
                  Press(w, CGeotagWnd::kCloseButton);
              }),
              0);
    EXPECT_FALSE(opened);
}

TEST_F(GeotagWindow, SavingAtAnExistingPlaceAttachesTheSelectionWithoutTheNameDialog) {
    ShowGridSelecting({0, 2});
    const auto home = AddPlace("Home", 13.405, 52.52, 15);
    const std::string placesBefore = Sql("select count(*) from Tbl_Place;");
    MarkerAt("13.405", "52.52");
    std::vector<std::string> seen;
    EXPECT_EQ(Show([&](CGeotagWnd& w) {
                  CRect rect;
                  w.GetWindowRect(&rect);
                  seen.push_back(std::to_string(rect.left) + "," + std::to_string(rect.top) + " " +
                                 std::to_string(rect.Width()) + "x" + std::to_string(rect.Height()));
                  PageLoaded(w);
                  seen.push_back(w.Holder()->MapShown() ? "map shown" : "no map");
                  Press(w, CGeotagWnd::kSaveButton);
              }),
              1);
    EXPECT_EQ(seen, (std::vector<std::string>{"0,0 800x600", "map shown"}));
    // The marker starts at the last map position.
    EXPECT_EQ(page.CallsOf("makeMarker"), std::vector<std::string>{"51.5, -0.12, 9"});
    const std::string id = std::to_string(home->id);
    EXPECT_EQ(PlacesOf({0, 2}), id + "," + id + "\n");
    // The medium that was not selected keeps its 0, so saving touched the selection alone.
    EXPECT_EQ(PlacesOf({1}), "0\n");
    EXPECT_EQ(Sql("select count(*) from Tbl_Place;"), placesBefore);
    EXPECT_EQ(frame.navRefreshes, 0) << "no place was added";
    EXPECT_EQ(frame.earthRefreshes, 1);
    // The marker was made at zoom level 9, so 11 can only have come from the page's answer when
    // saving.
    EXPECT_EQ(Config().m_zoomLevel, 11);
    EXPECT_TRUE(messages.empty());
}

TEST_F(GeotagWindow, ANewPlaceIsNamedAsTheStoredLocationOrTheSelectedRowThere) {
    ShowGridSelecting({1});
    // Two locations at one position (the address search answered twice), another one elsewhere.
    StoreAddresses(
        "Old;;0;;0;;0;;Pont Neuf;;2.341;;48.857;;9;;Le "
        "Pont-Neuf;;2.341;;48.857;;5;;Louvre;;2.3376;;48.8606;;4;;");
    // Longitude comes first here and in the stored list, but the page's gotoPoint takes the
    // latitude first, so the same point shows up there as 48.857, 2.341.
    MarkerAt("2.341", "48.857");
    std::vector<std::string> proposed;
    // Arms a timer that answers the name dialog. It must be called before the save button is
    // pressed, because that press does not return until the dialog has closed. An empty reply
    // cancels the dialog, any other is typed in and confirmed.
    const auto answer = [&](const char* name) {
        static std::vector<std::string>* log;
        static std::string reply;
        log = &proposed;
        reply = name;
        ::SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR timer, DWORD) {
            ::KillTimer(nullptr, timer);
            const HWND dialog = ::GetActiveWindow();
            char text[256] = {};
            ::GetWindowTextA(::GetDlgItem(dialog, 2006), text, sizeof text);
            // Read before the reply overwrites the field, so the log holds the name the dialog
            // proposed.
            log->push_back(text);
            ::SetWindowTextA(::GetDlgItem(dialog, 2006), reply.c_str());
            ::SendMessageA(dialog, WM_COMMAND, reply.empty() ? IDCANCEL : IDOK, 0);
        });
    };
    EXPECT_EQ(Show([&](CGeotagWnd& w) {
                  PageLoaded(w);
                  ASSERT_TRUE(w.ListShown());
                  CLocationListView& list = *w.LocationList();
                  const int rows = int(list.Items().size());
                  int row = 0;
                  while (row < rows && std::string(list.Items()[size_t(row)]->name) != "Le Pont-Neuf")
                      ++row;
                  // Without this, a missing name would leave row equal to rows and the click would
                  // land below the last row. The click is aimed at row * kRowHeight + 5, five
                  // pixels into the row.
                  ASSERT_LT(row, rows);
                  // No row selected: the stored name at the position.
                  answer("");
                  // The dialog is cancelled, which leaves the window open, so the same run can
                  // save a second time.
                  Press(w, CGeotagWnd::kSaveButton);
                  // A row lies exactly there: its name.
                  list.SendMessage(WM_LBUTTONDOWN, 0,
                                   MAKELPARAM(10, row * CLocationListView::kRowHeight + 5));
                  // A reply that differs from both proposals shows that the typed name is the one
                  // stored.
                  answer("Bridge");
                  Press(w, CGeotagWnd::kSaveButton);
              }),
              1);
    EXPECT_EQ(proposed, (std::vector<std::string>{"Pont Neuf", "Le Pont-Neuf"}));
    // The row's click moved the map there.
    EXPECT_EQ(page.CallsOf("gotoPoint"), std::vector<std::string>{"\"Le Pont-Neuf\", 48.857, 2.341"});
    // The zoom level is the marker's 11, not the 5 stored with the clicked location.
    EXPECT_EQ(Sql("select longitude,latitude,zoomlevel from Tbl_Place where name='Bridge';"),
              "2.341|48.857|11\n");
    EXPECT_EQ(PlacesOf({1}), Sql("select id from Tbl_Place where name='Bridge';"));
    // The new place is in the model's places list.
    bool listed = false;
    for (const auto& node : *model.GetCategoryList(kPlaceCategory, true))
        listed = listed || (node->name && std::string(node->name) == "Bridge");
    EXPECT_TRUE(listed);
    // One refresh for two presses of the save button: the cancelled one added no place.
    EXPECT_EQ(frame.navRefreshes, 1) << "the navigation list lays out the new place";
}

TEST_F(GeotagWindow, AShortListStartsHiddenAndToggleShowsItWithTheBar) {
    ShowGridSelecting({0});
    // Without places the list is left with a single row, short enough to start hidden.
    SqlWrite("delete from Tbl_Place;");
    std::vector<std::string> steps;
    EXPECT_EQ(Show([&](CGeotagWnd& w) {
                  // Notes whether the list and the bar show, and the map holder's left and right
                  // edges in the window's client coordinates.
                  const auto state = [&] {
                      CRect holder;
                      w.Holder()->GetWindowRect(&holder);
                      w.ScreenToClient(&holder);
                      steps.push_back(std::string(w.ListShown() ? "list" : "no list") + " " +
                                      (w.Splitter()->IsWindowVisible() ? "bar" : "no bar") + " " +
                                      std::to_string(holder.left) + "-" + std::to_string(holder.right));
                  };
                  // Only "My location" at the last map position.
                  steps.push_back(std::to_string(w.LocationList()->Items().size()) + " " +
                                  w.LocationList()->Items().front()->name);
                  state();
                  Press(w, CGeotagWnd::kToggleButton);
                  state();
                  Press(w, CGeotagWnd::kToggleButton);
                  state();
                  Press(w, CGeotagWnd::kCloseButton);
              }),
              1);
    // Hidden, the list leaves the map 8 pixels from either side of the 800 wide window. Shown, the
    // list and bar push its left edge to 254, 246 pixels further in, and the second toggle gives
    // that space back.
    EXPECT_EQ(steps, (std::vector<std::string>{"1 My location", "no list no bar 8-792", "list bar 254-792",
                                               "no list no bar 8-792"}));
    EXPECT_EQ(frame.earthRefreshes, 0);
}

TEST_F(GeotagWindow, AnAddressAnswerAddsItsLaterRecordsToTheListAndSelectsTheFirstOfThem) {
    ShowGridSelecting({0});
    SqlWrite("delete from Tbl_Place;");
    // Each record is a name and three numbers. The first record, "Old", does not appear among the
    // rows below, while A and B do.
    StoreAddresses("Old;;0;;0;;0;;A;;1;;1;;5;;B;;2;;2;;1;;");
    std::vector<std::string> rows;
    Show([&](CGeotagWnd& w) {
        PageLoaded(w);
        platform::ui::PostOwned(
            w.m_hWnd, WM_MAP_ADDRESS, 0,
            std::make_unique<std::string>("Quay;;3;;3;;9;;Quay Street;;3.1;;3.2;;8;;Quay Road;;"
                                          "3.3;;3.4;;7;;B;;2;;2;;1;;"));
        // The answer was posted together with ownership of its string, so it has to be dispatched
        // before the rows are read.
        test_support::DispatchQueued();
        const CLocationListView& list = *w.LocationList();
        for (size_t row = 0; row < list.Items().size(); ++row)
            rows.push_back(std::string(list.Items()[row]->name) +
                           (int(row) == list.SelectedRow() ? " *" : ""));
        Press(w, CGeotagWnd::kCloseButton);
    });
    // "Quay" heads the answer and gets no row, and B, already stored at 2, 2, is not listed twice.
    // The selection is on "Quay Street", the first row that is new.
    EXPECT_EQ(rows, (std::vector<std::string>{"A", "B", "Quay Street *", "Quay Road"}));
    // The answer's first record is stored all the same, and its status tells it apart.
    EXPECT_EQ(Sql("select status from Tbl_Location where loc_name='Quay';"), "32768\n");
}

TEST_F(GeotagWindow, APageThatIsNotReadyClosesTheWindowAndAnUnreadableMarkerSavesNothing) {
    ShowGridSelecting({0});
    const std::string placeBefore = PlacesOf({0});
    page.Answer("ready", "-1");
    // The action presses no button. If the window did not close by itself, Show would end it with
    // -2 and return 0 instead of 1.
    EXPECT_EQ(Show([](CGeotagWnd& w) {
                  PageLoaded(w);
                  test_support::DispatchQueued();
              }),
              1);
    EXPECT_EQ(messages, std::vector<std::string>{"GeoTag: Failed to open Map Browser."});
    EXPECT_EQ(frame.earthRefreshes, 0);

    messages.clear();
    page.Answer("ready", "1");
    page.Answer("getMarkerPoint", "null");
    bool stayed = false;
    Show([&](CGeotagWnd& w) {
        PageLoaded(w);
        Press(w, CGeotagWnd::kSaveButton);
        stayed = w.GetSafeHwnd() != nullptr;
        w.SendMessage(WM_MAP_FAILED, 1, 0);
    });
    EXPECT_TRUE(stayed);
    // Exactly one message: saving with the unreadable marker reported nothing, and WM_MAP_FAILED
    // has a text of its own, unlike that of the page that was not ready.
    EXPECT_EQ(messages,
              std::vector<std::string>{
                  "Geotagging: Failed to open Map Browser. Please check your internet connection."});
    EXPECT_EQ(PlacesOf({0}), placeBefore);
}

TEST_F(GeotagWindow, AWindowEndedFromOutsideStillGivesThePageBackToTheFrame) {
    ShowGridSelecting({0});
    EXPECT_EQ(Show([](CGeotagWnd& w) {
                  PageLoaded(w);
                  // Ends the loop directly, past both the close and the save button, so the page
                  // has to be handed back by code that runs on this way out too.
                  w.EndModalLoop(-2);
              }),
              0);
    CGeoMapView* map = AsGeoMapView(model.GetGeoBrowser(IGeoBrowser::kTaggingPage, owner.m_hWnd));
    ASSERT_TRUE(map && map->GetSafeHwnd());
    // Asking the model for the tagging page again must find the one already made; a count of 2
    // would mean that the first was lost with the window.
    EXPECT_EQ(pagesMade, 1);
    EXPECT_TRUE(owner.IsWindowEnabled());
}

}  // namespace
