// The navigation list on screen: a window of the program hosts it over a library made by the project's own
// import; xdotool clicks a tag and a page button as a user would, and ImageMagick reads what the X server
// shows. The screenshots stay in the build folder's browse/screen.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "browse/screen/screen_support.h"
#include "browse/tests/navlist_test_util.h"
#include "platform/ui/Backend.h"
#include "platform/ui/TextEngine.h"
#include "tests/support/Pump.h"
#include "tests/support/Require.h"

namespace browsetest {
namespace {

constexpr int kLeft = 60;
constexpr int kTop = 50;
constexpr const char* kTitle = "NavListScreen";

class NavListScreen : public NavList {
  protected:
    void SetUp() override {
        if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
            !test_support::HaveMagick("import"))
            VISTRELLE_FAIL_MISSING("needs a display (xvfb-run), xdotool and ImageMagick");
        ASSERT_TRUE(platform::ui::StartDisplayBackend());
        NavList::SetUp();
        // On screen the names are drawn as a user sees them (the fixture's fixed-pitch engine draws blocks).
        previousEngine = platform::ui::SetTextEngine(platform::ui::MakePangoTextEngine());
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), kTitle, WS_POPUP,
                                  CRect(kLeft, kTop, kLeft + 300, kTop + 320), nullptr, 0));
    }
    void TearDown() override {
        list.reset();
        if (host.m_hWnd) host.DestroyWindow();
        test_support::DispatchAndPresent();
        platform::ui::SetTextEngine(previousEngine);
        NavList::TearDown();
    }

    // The list in the shown window, mapped by the X server.
    void ShowList() {
        model.SetCurrentView(kTagCategory);
        list = std::make_unique<CTagNavList>(model, ops, navHost);
        ASSERT_TRUE(list->Create(&host, CRect(0, 0, 300, 320), 7));
        ASSERT_EQ(list->SetCategory(kNoCategory), 1);
        list->Refresh(-1);
        ShowMapped(host);
    }

    void ClickAt(POINT client) {
        const std::string command = "timeout 20 xdotool mousemove --sync " +
                                    std::to_string(kLeft + client.x) + " " + std::to_string(kTop + client.y) +
                                    " click 1";
        ASSERT_TRUE(test_support::RunQuiet(command)) << command;
    }

    // The screen's colour at a point of the list, as "r,g,b", read from a screenshot kept beside the tests.
    std::string Shot(const std::string& name, POINT client) {
        test_support::DispatchAndPresent();
        std::filesystem::create_directories(VISTRELLE_SCREEN_ARTEFACT_DIR);
        const std::string path = std::string(VISTRELLE_SCREEN_ARTEFACT_DIR) + "/" + name + ".png";
        test_support::RunMagick("import", "-window root -crop 300x320+" + std::to_string(kLeft) + "+" +
                                              std::to_string(kTop) + " +repage '" + path + "'");
        return test_support::CommandOutput(
            "convert '" + path + "' -format '%[fx:int(255*p{" + std::to_string(client.x) + "," +
            std::to_string(client.y) + "}.r)],%[fx:int(255*p{" + std::to_string(client.x) + "," +
            std::to_string(client.y) + "}.g)],%[fx:int(255*p{" + std::to_string(client.x) + "," +
            std::to_string(client.y) + "}.b)]' info:");
    }

    CWnd host;
    std::shared_ptr<platform::ui::TextEngine> previousEngine;
};

TEST_F(NavListScreen, AClickChoosesATagAndAPageButtonTurnsTheCloud) {
    std::vector<std::pair<std::string, std::vector<int>>> tags = {{"Beach", {0, 1}}, {"Hike", {2}}};
    for (int i = 0; i < 60; ++i)
        tags.push_back({"place " + std::to_string(i), {}});
    const auto ids = AddTags(tags);
    ShowList();
    ASSERT_GT(list->PageCount(), 1);
    const navlist::PlacedBox hike = list->Cells()[1];
    ASSERT_EQ(list->NodeOfCell(hike)->id, ids[1]);
    const POINT inHike{hike.rect.left + 4, hike.rect.top + 3};
    EXPECT_EQ(Shot("NavListScreen_before", inHike), "231,233,238");  // a normal box
    ClickAt(POINT{(hike.rect.left + hike.rect.right) / 2, (hike.rect.top + hike.rect.bottom) / 2});
    ASSERT_TRUE(PumpUntil([&] { return list->SelectedId() == ids[1]; })) << "the click never chose the tag";
    EXPECT_EQ(navHost.shownCaption, "Hike (1)");
    EXPECT_EQ(Shot("NavListScreen_chosen", inHike), "250,187,11");  // the chosen box

    const navlist::PageButton second = list->PageBarLayout().buttons.at(1);
    ClickAt(POINT{(second.rect.left + second.rect.right) / 2, (second.rect.top + second.rect.bottom) / 2});
    ASSERT_TRUE(PumpUntil([&] { return list->CurrentPage() == 1; }))
        << "the page button never turned the page";
    const navlist::PageButton current = list->PageBarLayout().buttons.at(1);
    EXPECT_EQ(Shot("NavListScreen_page2", POINT{current.rect.left, current.rect.top + 7}), "233,139,3");
}

}  // namespace
}  // namespace browsetest
