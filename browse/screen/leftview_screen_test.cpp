// The left view on screen at the main skin's design width (248 pixels): the tab strip whole inside it, the
// navigation list's search edit typed into with xdotool, and a tag row of the tree list dragged to another
// row with the pointer held down, its drag picture on the screen meanwhile and the new order read back with
// the sqlite3 tool. The screenshots stay in the build folder's browse/screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "browse/lists/LeftViewWnd.h"
#include "browse/lists/NavListLook.h"
#include "browse/lists/TreeListView.h"
#include "browse/screen/screen_support.h"
#include "browse/tests/navlist_test_util.h"
#include "core/db/MediaDb.h"
#include "platform/ui/Backend.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/TextEngine.h"
#include "shell/skin/SkinContainer.h"
#include "tests/support/Commands.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Pump.h"
#include "tests/support/Require.h"

namespace browsetest {
namespace {

constexpr int kLeft = 60;
constexpr int kTop = 50;
constexpr int kWidth = 248;  // the main skin's left column
constexpr int kHeight = 560;
constexpr const char* kTitle = "LeftViewScreen";

std::string ArtefactPath(const std::string& name) {
    std::filesystem::create_directories(VISTRELLE_SCREEN_ARTEFACT_DIR);
    return std::string(VISTRELLE_SCREEN_ARTEFACT_DIR) + "/" + name + ".png";
}

// Keeps the drag image's rectangle while a row drag is over the list.
class WatchedTreeList : public CTagListView {
  public:
    using CTagListView::CTagListView;
    RECT imageRect{};
    bool imageShown = false;
    // What the tree has taken of a drag, a line at a time, for a script beside the test to wait on: "down"
    // once a press is handled, "move X Y" as a move is taken, "over X Y" once the drag is over a point,
    // "shown X Y" once the drag picture shows there and has been sent to the display.
    std::string events;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // A move may start the drag, whose loop returns at the drop: it is told as it is taken.
        if (message == WM_MOUSEMOVE)
            Tell("move " + std::to_string(GET_X_LPARAM(lParam)) + " " + std::to_string(GET_Y_LPARAM(lParam)));
        const LRESULT result = CTagListView::WindowProc(message, wParam, lParam);
        if (message == WM_LBUTTONDOWN) Tell("down");
        return result;
    }
    DWORD OnDragOver(DWORD keyState, POINT point) override {
        const DWORD effect = CTagListView::OnDragOver(keyState, point);
        const std::string at = std::to_string(point.x) + " " + std::to_string(point.y);
        Tell("over " + at);
        const platform::ui::DragImageState image = platform::ui::GetDragImageState();
        if (image.shown) {
            imageShown = true;
            imageRect = image.rect;
            platform::ui::FlushDisplay();
            Tell("shown " + at);
        }
        return effect;
    }

  private:
    void Tell(const std::string& line) const {
        if (!events.empty()) std::ofstream(events, std::ios::app) << line << "\n";
    }
};

class LeftViewScreen : public NavList {
  protected:
    void SetUp() override {
        if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
            !test_support::HaveMagick("import") || !test_support::HaveProgram("sqlite3"))
            VISTRELLE_FAIL_MISSING("needs a display (xvfb-run), xdotool, ImageMagick and sqlite3");
        ASSERT_TRUE(platform::ui::StartDisplayBackend());
        NavList::SetUp();
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        previousEngine = platform::ui::SetTextEngine(platform::ui::MakePangoTextEngine());
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), kTitle, WS_POPUP,
                                  CRect(kLeft, kTop, kLeft + kWidth, kTop + kHeight), nullptr, 0));
    }
    void TearDown() override {
        left.reset();
        tree.reset();
        if (host.m_hWnd) host.DestroyWindow();
        test_support::DispatchAndPresent();
        platform::ui::SetTextEngine(previousEngine);
        SetSkinFolder("");
        NavList::TearDown();
    }

    void ShowHost() { ShowMapped(host); }

    // The whole window as the X server shows it.
    std::string Shot(const std::string& name) {
        platform::ui::FlushDisplay();
        const std::string path = ArtefactPath(name);
        test_support::RunMagick("import", "-window root -crop " + std::to_string(kWidth) + "x" +
                                              std::to_string(kHeight) + "+" + std::to_string(kLeft) + "+" +
                                              std::to_string(kTop) + " +repage '" + path + "'");
        return path;
    }
    static std::string Pixel(const std::string& path, POINT at) {
        const std::string p = "p{" + std::to_string(at.x) + "," + std::to_string(at.y) + "}";
        return test_support::CommandOutput("convert '" + path + "' -format '%[fx:int(255*" + p +
                                           ".r)],%[fx:int(255*" + p + ".g)],%[fx:int(255*" + p +
                                           ".b)]' info:");
    }
    static std::string Rgb(COLORREF colour) {
        return std::to_string(GetRValue(colour)) + "," + std::to_string(GetGValue(colour)) + "," +
               std::to_string(GetBValue(colour));
    }
    // Runs xdotool while this thread handles the input it makes, the last of it once xdotool has ended.
    static bool Xdotool(const std::string& arguments) {
        return test_support::RunWhilePumping("timeout 20 xdotool " + arguments);
    }

    static std::string At(POINT client) {
        return std::to_string(kLeft + client.x) + " " + std::to_string(kTop + client.y);
    }

    CWnd host;
    std::unique_ptr<CLeftViewWnd> left;
    browsetest::NoLoaderPause loader;
    std::unique_ptr<WatchedTreeList> tree;
    std::shared_ptr<platform::ui::TextEngine> previousEngine;
};

TEST_F(LeftViewScreen, AtItsDesignWidthEveryTabShowsWholeAndTheSearchEditChoosesATag) {
    const auto ids = AddTags({{"Beach", {0, 1}}, {"Hike", {2}}, {"Museum", {3}}});
    model.SetCurrentView(kTagCategory);
    left = std::make_unique<CLeftViewWnd>(navHost, &model);
    ASSERT_TRUE(left->Create(&host, CRect(0, 0, kWidth, kHeight), 2));
    ASSERT_TRUE(left->SetLayoutMode(kNoCategory, CLeftViewWnd::kTags));
    ShowHost();
    CTagNavList* list = left->NavList();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->SearchEdit(), nullptr);

    const std::string view = Shot("LeftViewScreen_tabs");
    const RECT all = list->TabRect(CTagNavList::kAllTab);
    ASSERT_LE(all.right, kWidth - navlist::kRightInset);
    // The selected ALL tab: its fill just inside its right frame, and that frame, are on the screen.
    EXPECT_EQ(Pixel(view, POINT{all.right - 2, (all.top + all.bottom) / 2}),
              Rgb(navlist::kLooks[navlist::kSelectedLook].fill));
    EXPECT_EQ(Pixel(view, POINT{all.right - 1, (all.top + all.bottom) / 2}),
              Rgb(navlist::kLooks[navlist::kSelectedLook].frame));

    // Typed into the search edit as a user would: the suggestion list offers Hike, Enter chooses it.
    CRect edit;
    list->SearchEdit()->GetWindowRect(&edit);
    ASSERT_TRUE(Xdotool("mousemove --sync " + std::to_string(edit.CenterPoint().x) + " " +
                        std::to_string(edit.CenterPoint().y) + " click 1"));
    ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == list->SearchEdit()->m_hWnd; }))
        << "the click never focused the search edit";
    ASSERT_TRUE(Xdotool("type --delay 60 ike"));
    // Every key has been taken; the lookup of the whole text may wait for its timer.
    ASSERT_TRUE(PumpUntil([&] { return list->SearchEdit()->LastLookup() == "ike"; }))
        << "the typed text was never looked up";
    ASSERT_TRUE(list->SearchEdit()->ListShown()) << "no suggestions came";
    ASSERT_EQ(list->SearchEdit()->List()->Count(), 1);
    test_support::DispatchAndPresent();
    test_support::RunMagick("import", "-window root -crop 420x" + std::to_string(kHeight) + "+" +
                                          std::to_string(kLeft) + "+" + std::to_string(kTop) + " +repage '" +
                                          ArtefactPath("LeftViewScreen_suggestion") + "'");
    ASSERT_TRUE(Xdotool("key Return"));
    ASSERT_TRUE(PumpUntil([&] { return list->SelectedId() == ids[1]; })) << "Enter never chose the tag";
    EXPECT_EQ(navHost.shownCaption, "Hike (1)");
    test_support::DispatchAndPresent();
    Shot("LeftViewScreen_chosen");
}

TEST_F(LeftViewScreen, ATagRowDraggedAboveAnotherMovesThereWithItsPictureOnScreen) {
    AddTags({{"All", {0}}, {"Beach", {1}}, {"Hike", {2}}, {"Zoo", {3}}});
    model.SetCurrentView(kTagCategory);
    const CTagTable::NodeList* tags = model.GetCategoryList(kTagCategory, true);
    ASSERT_TRUE(tags);
    auto* table = dynamic_cast<CTagTable*>(model.Library().GetTable("Tbl_Event", FALSE));
    ASSERT_TRUE(table);
    treelist::RowList rows;
    CTagTree* previous = nullptr;
    for (const auto& node : *tags) {
        if (!node->name) table->LoadTagName(node.get());
        node->previous = previous;
        if (previous) previous->next = node.get();
        previous = node.get();
        rows.push_back(node.get());
    }
    tree = std::make_unique<WatchedTreeList>(loader);
    ASSERT_TRUE(tree->Create(&host, CRect(0, 0, kWidth, kHeight), 3));
    tree->ShowWindow(SW_SHOW);
    tree->SetRows(&rows, kTagCategory);
    tree->SetOrderTable(table, false);
    ShowHost();
    Shot("LeftViewScreen_tree_before");

    // The pointer held down on Zoo (row 3), moved onto the top of Beach (row 1), photographed there, let go:
    // a script beside the test, since the drag loop keeps this thread until the drop.
    // The moves wait until the tree has taken the press, and each later step until the drag has taken the
    // one before (its events file, at most 60 s a step): the window layer routes the pointer's events as
    // they arrive, so the press must be handled before the moves come; the screenshot waits until the drag
    // picture shows at the last point.
    const std::string during = ArtefactPath("LeftViewScreen_tree_dragging");
    std::filesystem::remove(during);
    tree->events =
        std::filesystem::path(ArtefactPath("LeftViewScreen_tree_events")).replace_extension(".txt").string();
    std::filesystem::remove(tree->events);
    const auto waitFor = [&](const std::string& line) {
        return "; for i in $(seq 1200); do grep -q '" + line + "' '" + tree->events +
               "' 2>/dev/null && break; sleep 0.05; done; ";
    };
    const std::string script = "(xdotool mousemove --sync " + At({60, 3 * 24 + 12}) + " mousedown 1" +
                               waitFor("^down$") + "xdotool mousemove --sync " + At({62, 3 * 24 + 4}) +
                               waitFor("^move 62 76$") + "xdotool mousemove --sync " + At({66, 2 * 24 + 12}) +
                               waitFor("^over 66 60$") + "xdotool mousemove --sync " + At({70, 1 * 24 + 3}) +
                               waitFor("^shown 70 27$") + "import -window root '" + during +
                               "'; xdotool mouseup 1) >/dev/null 2>&1 &";
    ASSERT_EQ(std::system(script.c_str()), 0);
    ASSERT_TRUE(PumpUntil(
        [&] {
            return Sql("select name from Tbl_Event order by position desc;") == "All\nZoo\nBeach\nHike\n";
        },
        20))
        << Sql("select name from Tbl_Event order by position desc;");
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(during); }));
    // The drag picture's window has gone: what it covered is shown drawn anew.
    ASSERT_TRUE(test_support::PresentMapped(host.m_hWnd));
    EXPECT_EQ(tree->SelectedRow(), 1);
    EXPECT_STREQ(rows[1]->name, "Zoo");
    ASSERT_TRUE(tree->imageShown) << "no drag picture followed the pointer";

    // The drag picture was on the screen: its rectangle differs from what shows there after the drop.
    const std::string after = ArtefactPath("LeftViewScreen_tree_after");
    test_support::RunMagick("import", "-window root '" + after + "'");
    const RECT r = tree->imageRect;
    const std::string crop = "-crop " + std::to_string(r.right - r.left) + "x" +
                             std::to_string(r.bottom - r.top) + "+" + std::to_string(r.left) + "+" +
                             std::to_string(r.top) + " +repage";
    const std::string duringPart = ArtefactPath("LeftViewScreen_tree_picture");
    const std::string afterPart = ArtefactPath("LeftViewScreen_tree_picture_gone");
    ASSERT_TRUE(test_support::Magick("convert", "'" + during + "' " + crop + " '" + duringPart + "'"));
    ASSERT_TRUE(test_support::Magick("convert", "'" + after + "' " + crop + " '" + afterPart + "'"));
    EXPECT_GT(test_support::CountDifferentPixels(duringPart, afterPart), (r.right - r.left) * 8)
        << "the drag picture did not show on the screen";
}

}  // namespace
}  // namespace browsetest
