// The geo map view over a fake page: the bounded wait for `ready`, the marker read, the map move, the right
// click and the page without a document reaching the server's target window, and the tag model's real map
// pages. Headless.
#include <gtest/gtest.h>

#include <chrono>

#include "browse/model/TagModel.h"
#include "browse/tests/map_fake_page.h"
#include "browse/web/GeoMapView.h"
#include "browse/web/ScriptBridge.h"
#include "tests/support/Pump.h"

namespace {

using maptest::FakeMapPage;
using maptest::TargetPosts;

// Drives CGeoMapView and the free functions that work on it against a fake page, whose scripted
// answers decide how each call ends and whose call log shows what was asked. The fixture creates
// the view hidden under a plain window and makes the fake page's own window the web server's
// target. What the view reports therefore arrives as posted messages, which show up in TargetPosts
// after the queue has been dispatched. The server and the tag model are shared by the process, so
// whatever a test hangs on them has to be taken off again.
class GeoMapViewPage : public ::testing::Test {
  protected:
    GeoMapViewPage() {
        parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300),
                        nullptr, 0);
        view.CreateHidden(&parent);
        CWebServer::Instance()->SetTargetWindow(page.target);
    }
    ~GeoMapViewPage() override {
        // The target must be restored while the page still owns its window: the page member, whose
        // destructor destroys that window, goes after this body has run.
        CWebServer::Instance()->RestoreTargetWindow();
        view.DestroyWindow();
        parent.DestroyWindow();
    }

    // The order of the members matters, as they are destroyed in reverse: the view uses the
    // parking host and a maker that captures the page's address, and the host refers to the parent
    // window.
    test_support::ScopedFixedPitchScreen screen{800, 600};
    FakeMapPage page;
    CWnd parent;
    maptest::WindowMapViewHost parking{parent};
    CGeoMapView view{parking, page.ViewMaker()};
};

TEST_F(GeoMapViewPage, ReadyAfterTwoZerosSetsTheFlagAndIsNotAskedAgain) {
    // Each zero means "not yet" and costs another ask, so the third call gets the 1.
    page.AnswerInTurn("ready", {"0", "0", "1"});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForReady(&view), 1);
    // The two zeros must take at least 20 ms together, which shows that the wait pauses between
    // asks instead of spinning.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_TRUE(view.IsReady());
    EXPECT_TRUE(view.ShowScriptErrors());
    EXPECT_EQ(page.CallsOf("ready").size(), 3u);
    // The second wait is answered from the flag: the count of calls stays at three.
    EXPECT_EQ(view.WaitForReady(), 1);
    EXPECT_EQ(page.CallsOf("ready").size(), 3u);
}

TEST_F(GeoMapViewPage, ANegativeOrFailedReadyFailsAtOnce) {
    // The three answers are a negative number, a failed evaluation and a JSON string; the quoted
    // "1" is not accepted as the number 1.
    for (const std::optional<std::string>& answer :
         {std::optional<std::string>("-1"), std::optional<std::string>(),
          std::optional<std::string>("\"1\"")}) {
        // The log grows over the loop's rounds, so it is emptied to count this round's calls
        // alone.
        page.calls.clear();
        page.AnswerInTurn("ready", {answer});
        EXPECT_EQ(view.WaitForReady(), 0) << answer.value_or("(failed)");
        EXPECT_FALSE(view.IsReady());
        EXPECT_EQ(page.CallsOf("ready").size(), 1u);
    }
}

// A page that never gets ready (its map library cannot load) must not hold the user-interface thread.
TEST_F(GeoMapViewPage, APageThatNeverGetsReadyIsGivenUpAtTheLimit) {
    page.Answer("ready", "0");
    view.SetReadyLimit(std::chrono::milliseconds(200));
    const auto start = std::chrono::steady_clock::now();
    // The page never answers that it is ready: only the limit ends the wait.
    EXPECT_EQ(view.WaitForReady(), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_FALSE(view.IsReady());
    // At least six asks have to fit in the wait of about 200 ms, so pauses much longer than 40 ms
    // would fail here.
    EXPECT_GT(page.CallsOf("ready").size(), 5u);
}

TEST(GeoMapViewLimits, TheDefaultLimitIsBounded) {
    EXPECT_GT(CGeoMapView::kDefaultReadyLimit, std::chrono::seconds(1));
    EXPECT_LE(CGeoMapView::kDefaultReadyLimit, std::chrono::seconds(30));
}

TEST_F(GeoMapViewPage, TheMarkerPointIsRoundedAndNeedsEveryField) {
    // Both coordinates come back rounded to six decimals: 12.3456789 gives 12.345679 and
    // -48.0000004 gives -48.
    page.Answer("getMarkerPoint", R"({"longitude":12.3456789,"latitude":-48.0000004,"zoomlevel":7})");
    double longitude = 360, latitude = 360;
    int zoom = -1;
    EXPECT_EQ(ReadMarkerPoint(&view, &longitude, &latitude, &zoom), 1);
    EXPECT_DOUBLE_EQ(longitude, 12.345679);
    EXPECT_DOUBLE_EQ(latitude, -48.0);
    EXPECT_EQ(zoom, 7);

    page.Answer("getMarkerPoint", R"({"longitude":1.5,"latitude":2.5})");
    EXPECT_EQ(ReadMarkerPoint(&view, &longitude, &latitude, &zoom), 0);
    EXPECT_EQ(zoom, 14);  // reset before the fields are read
    // A zoom level with a fraction is refused like a missing one.
    page.Answer("getMarkerPoint", R"({"longitude":1.5,"latitude":2.5,"zoomlevel":3.5})");
    EXPECT_EQ(ReadMarkerPoint(&view, &longitude, &latitude, &zoom), 0);

    // An answer that is no object is turned down before anything is written, so all three outputs
    // keep their values, unlike the missing field above, which leaves zoom at 14.
    for (const char* notAnObject : {"null", "5", "\"x\""}) {
        page.Answer("getMarkerPoint", notAnObject);
        longitude = latitude = 360;
        zoom = -1;
        EXPECT_EQ(ReadMarkerPoint(&view, &longitude, &latitude, &zoom), 0) << notAnObject;
        EXPECT_EQ(longitude, 360);
        EXPECT_EQ(latitude, 360);
        EXPECT_EQ(zoom, -1);
    }
    EXPECT_EQ(ReadMarkerPoint(nullptr, &longitude, &latitude, &zoom), 0);
}

TEST_F(GeoMapViewPage, GotoPointPassesNameLatitudeLongitude) {
    page.Answer("gotoPoint", "1");
    EXPECT_TRUE(GotoPoint(-122.1419, 37.4419, "Home", &view));
    EXPECT_TRUE(GotoPoint(2.5, 48.5, nullptr, &view));
    // The C++ call takes longitude first but the page takes latitude first, and a null name is
    // passed as JSON null.
    EXPECT_EQ(page.CallsOf("gotoPoint"),
              (std::vector<std::string>{"\"Home\", 37.4419, -122.1419", "null, 48.5, 2.5"}));
    // Without a handler the evaluation yields no value, which GotoPoint reports as failure.
    page.Forget("gotoPoint");
    EXPECT_FALSE(GotoPoint(1, 1, "x", &view));
}

TEST_F(GeoMapViewPage, RightClicksGoToTheTargetAndAreConsumed) {
    for (UINT message : {WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_LBUTTONDOWN}) {
        MSG msg{};
        msg.hwnd = view.GetSafeHwnd();
        msg.message = message;
        EXPECT_EQ(view.PreTranslateMessage(&msg), message != WM_LBUTTONDOWN ? TRUE : FALSE) << message;
    }
    // On screen the page's context menu request stands for the press.
    ASSERT_TRUE(page.events.contextMenu);
    page.events.contextMenu();
    test_support::DispatchQueued();
    // Two right-button messages and the context menu request make three posts; the left press adds
    // none and is left to normal handling.
    ASSERT_EQ(TargetPosts().size(), 3u);
    for (const auto& post : TargetPosts())
        EXPECT_EQ(post.message, WM_MAP_MARKER_MENU);
}

TEST_F(GeoMapViewPage, APageWithoutDocumentReportsTheFailure) {
    // A successful load posts nothing by itself, so the single message found later comes from the
    // failed one.
    page.events.loadFinished(true);
    test_support::DispatchQueued();
    EXPECT_TRUE(TargetPosts().empty());
    page.events.loadFinished(false);
    test_support::DispatchQueued();
    ASSERT_EQ(TargetPosts().size(), 1u);
    EXPECT_EQ(TargetPosts()[0].message, WM_MAP_FAILED);
    EXPECT_EQ(TargetPosts()[0].wParam, 0u);
}

TEST_F(GeoMapViewPage, ParkingHidesTheViewUnderTheMainFrame) {
    CWnd pane;
    pane.CreateEx(0, AfxRegisterWndClass(0), "pane", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr,
                  0);
    // The view is first moved to another window and shown, so that parking has both a parent and a
    // visible state to change.
    view.Reparent(pane.GetSafeHwnd());
    view.ShowWindow(SW_SHOW);
    EXPECT_EQ(::GetParent(view.GetSafeHwnd()), pane.GetSafeHwnd());
    ParkGeoView(&view);
    EXPECT_EQ(::GetParent(view.GetSafeHwnd()), parent.GetSafeHwnd());
    EXPECT_FALSE(view.IsWindowVisible());
    // Destroying a window destroys its children too, so the pane goes only after the view has left
    // it.
    pane.DestroyWindow();
}

// Given the map page hooks (as the main frame gives them), the shared model hands out map page views that
// load the server's pages.
TEST_F(GeoMapViewPage, TheSharedModelMakesMapPageViews) {
    CTagModel* model = CTagModel::Acquire();
    // These hooks refer to the fixture's parking host and page, which die with the test while the
    // model may live on.
    model->SetGeoBrowserHooks(MapPageGeoBrowserHooks(parking, page.ViewMaker()));
    CGeoMapView* made = AsGeoMapView(model->GetGeoBrowser(IGeoBrowser::kViewPage, parent.GetSafeHwnd()));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->Url().find(CWebServer::Instance()->Secret() + "/getgeoviewhtml"), std::string::npos)
        << made->Url();
    page.Answer("ready", "1");
    ASSERT_EQ(made->WaitForReady(), 1);
    // Ready: lent again and announced to the target.
    EXPECT_EQ(AsGeoMapView(model->GetGeoBrowser(IGeoBrowser::kViewPage, parent.GetSafeHwnd())), made);
    test_support::DispatchQueued();
    ASSERT_FALSE(TargetPosts().empty());
    EXPECT_EQ(TargetPosts().back().message, WM_MAP_READY);
    // A wParam of 1 goes with the ready message, where the failure message carries 0.
    EXPECT_EQ(TargetPosts().back().wParam, 1u);
    // The view is dropped before its hooks are cleared, and both before the model is released, so
    // nothing in the model still points at the fixture.
    model->DropGeoBrowser(IGeoBrowser::kViewPage);
    model->SetGeoBrowserHooks({});
    CTagModel::Release();
}

}  // namespace
