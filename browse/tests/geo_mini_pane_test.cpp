// The mini geotag pane over the scripted geotag page: where it opens, the marker it places, what it ends with
// (1 saved, 2 cancelled, 5 saved unchanged) and what it leaves in the node, the settings and the library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/geo/MiniGeotagPane.h"
#include "browse/model/AddressList.h"
#include "browse/tests/geo_test_util.h"
#include "browse/web/WebMessages.h"
#include "platform/ui/Messaging.h"

namespace {

using Steps = std::function<void(CMiniGeotagPane&)>;

TEST(MiniGeotagPanePosition, FitsTheScreenMovingOnlyUpAndLeft) {
    struct Case {
        bool withPoint;
        POINT point, cursor;
        POINT expected;
    };
    const SIZE screen{1024, 700};
    const Case cases[] = {
        {false, {}, {500, 100}, {300, 100}},    {false, {}, {150, 100}, {0, 100}},  // not left of the screen
        {false, {}, {1020, 690}, {624, 300}},  // moved up and left to fit
        {true, {700, 650}, {0, 0}, {624, 300}}, {true, {-20, -5}, {0, 0}, {0, 0}},
        {true, {10, 20}, {900, 900}, {10, 20}},
    };
    for (const Case& c : cases) {
        const CPoint at = MiniGeotagPanePosition(c.withPoint ? &c.point : nullptr, c.cursor, screen);
        EXPECT_EQ(at, CPoint(c.expected)) << c.point.x << "," << c.point.y << " " << c.cursor.x;
    }
    EXPECT_EQ(MiniGeotagPanePosition(nullptr, {50, 50}, {300, 300}), CPoint(0, 0));
}

class MiniGeotag : public geotest::GeotagLibrary {
  protected:
    int Run(CMiniGeotagPane& pane, Steps steps) {
        return RunModal<CMiniGeotagPane>(
            pane, [&] { return RunMiniGeotagPane(nullptr, pane); }, std::move(steps));
    }
    // The page has loaded: the pane waits for `ready` and places the marker.
    static void PageLoaded(CMiniGeotagPane& pane) { pane.SendMessage(WM_MAP_READY, 0, 0); }
    // A location an earlier address search stored.
    void StoreAddressSeen() {
        StoreAddressList("Old;;0;;0;;0;;Old Town;;-20.25;;10.5;;3;;",
                         dynamic_cast<CLocationTable*>(db.GetTable("Tbl_Location", FALSE)));
    }
    void MarkerAt(const std::string& longitude, const std::string& latitude, int zoom) {
        page.Answer("getMarkerPoint", "{\"longitude\":" + longitude + ",\"latitude\":" + latitude +
                                          ",\"zoomlevel\":" + std::to_string(zoom) + "}");
    }
    static void Press(CMiniGeotagPane& pane, UINT id) { pane.SendMessage(WM_COMMAND, id, 0); }
};

// Enter saves and Escape cancels wherever the focus is (the map has it first); in the search edit Enter
// searches, and Escape without suggestions up cancels too.
TEST_F(MiniGeotag, DialogKeysSaveOrCancelAndTheSearchEditKeepsItsEnter) {
    auto home = AddPlace("Home", 2.2945, 48.8584, 15);
    MarkerAt("2.2945", "48.8584", 11);
    struct Case {
        const char* name;
        bool inSearchEdit;
        const char* typed;  // into the edit first
        std::vector<UINT> keys;
        int result;
        size_t searches;
    };
    const Case cases[] = {
        {"Enter on the map", false, "", {VK_RETURN}, CMiniGeotagPane::kSavedUnchanged, 0},
        {"Escape on the map", false, "", {VK_ESCAPE}, 2, 0},
        {"Escape in the edit", true, "", {VK_ESCAPE}, 2, 0},
        // The search gives the map the focus: the Escape after it is the map's.
        {"Enter in the edit, then Escape", true, "Home", {VK_RETURN, VK_ESCAPE}, 2, 1},
    };
    for (const Case& c : cases) {
        page.calls.clear();
        CMiniGeotagPane pane(frame, home.get(), &model);
        const int result = Run(pane, [&](CMiniGeotagPane& p) {
            PageLoaded(p);
            if (c.inSearchEdit) {
                p.SearchEdit().SetFocus();
                for (const char* ch = c.typed; *ch; ++ch)
                    p.SearchEdit().SendMessage(WM_CHAR, static_cast<unsigned char>(*ch), 0);
            } else
                EXPECT_EQ(::GetFocus(), p.Map()->m_hWnd) << c.name;
            PressKeysInPopup(p, c.keys);
        });
        EXPECT_EQ(result, c.result) << c.name;
        // A stored place's name searched moves the map there.
        EXPECT_EQ(page.CallsOf("gotoPoint").size(), c.searches) << c.name;
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(MiniGeotag, SavingAnUnmovedMarkerEndsWith5AndChangesNothing) {
    auto home = AddPlace("Home", 2.2945, 48.8584, 15);
    MarkerAt("2.2945", "48.8584", 11);
    bool popupWhileUp = false;
    {
        CMiniGeotagPane pane(frame, home.get(), &model);
        const int result = Run(pane, [&](CMiniGeotagPane& p) {
            popupWhileUp = frame.popupActive;
            EXPECT_FALSE(p.MapShown());
            PageLoaded(p);
            EXPECT_TRUE(p.MapShown());
            EXPECT_TRUE(p.Map()->IsWindowVisible());
            Press(p, CMiniGeotagPane::kOkButton);
        });
        EXPECT_EQ(result, CMiniGeotagPane::kSavedUnchanged);
    }
    // The frame's popup flag is set for the pane's life.
    EXPECT_TRUE(popupWhileUp);
    EXPECT_FALSE(frame.popupActive);
    EXPECT_EQ(page.CallsOf("makeMarker"), std::vector<std::string>{"48.8584, 2.2945, 15, \"Home\""});
    EXPECT_EQ(home->zoomLevel, 15);
    EXPECT_EQ(Config().m_zoomLevel, 11);
    // The page was given back to the frame, hidden, for the next pane.
    CGeoMapView* map = AsGeoMapView(model.GetGeoBrowser(IGeoBrowser::kTaggingPage, owner.m_hWnd));
    ASSERT_TRUE(map);
    EXPECT_EQ(pagesMade, 1);
    EXPECT_EQ(Sql("select name,longitude,latitude,zoomlevel from Tbl_Place;"), "Home|2.2945|48.8584|15\n");
}

TEST_F(MiniGeotag, SavingAMovedMarkerEndsWith1WithTheMarkersPositionInTheNodeAndTheSettings) {
    auto home = AddPlace("Home", 2.2945, 48.8584, 15);
    home->textBuffer = new char[16]{"Home (3)"};
    CMiniGeotagPane pane(frame, home.get(), &model);
    MarkerAt("2.35222219", "48.8566101", 12);
    std::string edit;
    const int result = Run(pane, [&](CMiniGeotagPane& p) {
        edit = p.SearchEdit().TypedText();
        PageLoaded(p);
        Press(p, CMiniGeotagPane::kOkButton);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(edit, "Home (3)");
    EXPECT_DOUBLE_EQ(home->longitude, 2.352222);
    EXPECT_DOUBLE_EQ(home->latitude, 48.85661);
    EXPECT_EQ(home->zoomLevel, 12);
    EXPECT_DOUBLE_EQ(Config().m_longitude, 2.352222);
    EXPECT_DOUBLE_EQ(Config().m_latitude, 48.85661);
    EXPECT_EQ(Config().m_zoomLevel, 12);
    // The pane writes nothing itself.
    EXPECT_EQ(Sql("select longitude,latitude from Tbl_Place;"), "2.2945|48.8584\n");
}

TEST_F(MiniGeotag, CancelAndCloseEndWith2AndResetPutsTheMarkerBack) {
    auto home = AddPlace("Home", 2.2945, 48.8584, -1);
    std::vector<bool> shownBeforeLoad;
    for (const UINT id : {CMiniGeotagPane::kCancelButton, UINT(104)}) {
        page.calls.clear();
        CMiniGeotagPane pane(frame, home.get(), &model);
        EXPECT_EQ(Run(pane,
                      [&](CMiniGeotagPane& p) {
                          shownBeforeLoad.push_back(p.MapShown());
                          if (!p.MapShown()) PageLoaded(p);
                          Press(p, CMiniGeotagPane::kResetButton);
                          Press(p, id);
                      }),
                  2);
        // A node without a zoom level takes the settings' zoom.
        EXPECT_EQ(page.CallsOf("makeMarker"), std::vector<std::string>(2, "48.8584, 2.2945, 9, \"Home\""));
        EXPECT_EQ(page.CallsOf("ready").size(), shownBeforeLoad.size() == 1 ? 1u : 0u);
    }
    // The second pane was lent the page already loaded: it was told so at once and waited for nothing.
    EXPECT_EQ(shownBeforeLoad, (std::vector<bool>{false, true}));
    EXPECT_EQ(pagesMade, 1);
}

TEST_F(MiniGeotag, ANewPlaceIsNamedInTheDialogAndHandedToTheCaller) {
    AddPlace("Home", 2.2945, 48.8584, 15);
    CMiniGeotagPane pane(frame, nullptr, &model);
    std::vector<std::string> steps;
    const int result = Run(pane, [&](CMiniGeotagPane& p) {
        steps.push_back(p.SearchEdit().TypedText() + "|" + p.SearchEdit().CueText());
        PageLoaded(p);
        // Exactly the position of another place: refused before the name dialog.
        MarkerAt("2.2945", "48.8584", 10);
        Press(p, CMiniGeotagPane::kOkButton);
        // Out of range: refused.
        MarkerAt("200", "10", 10);
        Press(p, CMiniGeotagPane::kOkButton);
        // The dialog cancelled: the pane stays.
        MarkerAt("-3.7038", "40.4168", 10);
        AnswerNameDialogWith("");
        Press(p, CMiniGeotagPane::kOkButton);
        steps.push_back(p.GetSafeHwnd() ? "up" : "gone");
        AnswerNameDialogWith("  Madrid ");
        Press(p, CMiniGeotagPane::kOkButton);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(steps, (std::vector<std::string>{"|Search place", "up"}));
    EXPECT_EQ(messages, (std::vector<std::string>{"Vistrelle: The geotag already exists.",
                                                  "Vistrelle: This location is missing."}));
    // Without a node the marker starts at the last map position, unnamed.
    EXPECT_EQ(page.CallsOf("makeMarker"), std::vector<std::string>{"51.5, -0.12, 9, null"});
    const std::unique_ptr<CTagTree> made = pane.TakeNewPlace();
    ASSERT_TRUE(made);
    EXPECT_EQ(pane.Place(), made.get());
    EXPECT_STREQ(made->name, "Madrid");
    EXPECT_DOUBLE_EQ(made->longitude, -3.7038);
    EXPECT_DOUBLE_EQ(made->latitude, 40.4168);
    EXPECT_EQ(made->zoomLevel, 10);
    EXPECT_TRUE(made->children);
    EXPECT_EQ(Sql("select count(*) from Tbl_Place;"), "1\n");
}

TEST_F(MiniGeotag, AMarkerThatCannotBeReadEndsWith2) {
    auto home = AddPlace("Home", 2.2945, 48.8584, 15);
    CMiniGeotagPane pane(frame, home.get(), &model);
    page.Answer("getMarkerPoint", "7");
    EXPECT_EQ(Run(pane,
                  [&](CMiniGeotagPane& p) {
                      PageLoaded(p);
                      Press(p, CMiniGeotagPane::kOkButton);
                  }),
              2);
    EXPECT_EQ(messages, std::vector<std::string>{"Vistrelle: Earth may encounter errors."});
    EXPECT_DOUBLE_EQ(home->longitude, 2.2945);
}

TEST_F(MiniGeotag, APageThatNeverGetsReadyOrFailsClosesThePaneWith2) {
    page.Answer("ready", "-1");
    {
        CMiniGeotagPane pane(frame, nullptr, &model);
        EXPECT_EQ(Run(pane, [](CMiniGeotagPane& p) { PageLoaded(p); }), 2);
    }
    EXPECT_EQ(messages, std::vector<std::string>{"Geotagging: Failed to open Map Browser."});
    EXPECT_TRUE(page.CallsOf("makeMarker").empty());

    // A script error before the page was ready: the model's page is dropped and made anew next time.
    messages.clear();
    page.Answer("ready", "1");
    {
        CMiniGeotagPane pane(frame, nullptr, &model);
        EXPECT_EQ(Run(pane, [](CMiniGeotagPane& p) { p.SendMessage(WM_MAP_FAILED, 1, 0); }), 2);
        EXPECT_EQ(pane.Map(), nullptr);
    }
    EXPECT_EQ(messages,
              std::vector<std::string>{
                  "Geotagging: Failed to open Map Browser. Please check your internet connection."});
    const int before = pagesMade;
    model.GetGeoBrowser(IGeoBrowser::kTaggingPage, owner.m_hWnd);
    EXPECT_EQ(pagesMade, before + 1);
}

TEST_F(MiniGeotag, SearchMovesTheMapToAStoredNameOrAsksTheAddressSearch) {
    AddPlace("Home", 2.2945, 48.8584, 15);
    StoreAddressSeen();
    CMiniGeotagPane pane(frame, nullptr, &model);
    const int result = Run(pane, [&](CMiniGeotagPane& p) {
        PageLoaded(p);
        for (const char* text : {"Home", " Old Town ", "Rue de Rivoli", "   "}) {
            p.SearchEdit().SetFocus();
            p.SearchEdit().SetWindowText("");
            for (const char* c = text; *c; ++c)
                p.SearchEdit().SendMessage(WM_CHAR, static_cast<unsigned char>(*c), 0);
            p.SendMessage(kAutoCompleteEnter, 0, 0);
        }
        Press(p, CMiniGeotagPane::kCancelButton);
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(page.CallsOf("gotoPoint"),
              (std::vector<std::string>{"\"Home\", 48.8584, 2.2945", "\"Old Town\", 10.5, -20.25"}));
    EXPECT_EQ(page.CallsOf("findAddress"), std::vector<std::string>{"\"Rue de Rivoli\""});
}

TEST_F(MiniGeotag, AnAddressAnswerIsStoredAsLocations) {
    CMiniGeotagPane pane(frame, nullptr, &model);
    Run(pane, [&](CMiniGeotagPane& p) {
        PageLoaded(p);
        platform::ui::PostOwned(
            p.m_hWnd, WM_MAP_ADDRESS, 0,
            std::make_unique<std::string>("Rivoli;;2.35;;48.86;;5;;Rue de Rivoli, Paris;;2.351;;"
                                          "48.861;;7;;"));
        test_support::DispatchQueued();
        Press(p, CMiniGeotagPane::kCancelButton);
    });
    EXPECT_EQ(Sql("select loc_name,longitude,latitude,accuracy,status from Tbl_Location order by loc_id;"),
              "Rivoli|2.35|48.86|5|32768\nRue de Rivoli, Paris|2.351|48.861|7|0\n");
}

}  // namespace
