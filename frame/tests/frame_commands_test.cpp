// The frame's commands without a frame: where each dispatcher id goes, the menus' entries in both library
// modes, the help pages' addresses, and a help page reaching the browser (a fake xdg-open on PATH that
// writes down what it was given).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "frame/FrameCommands.h"
#include "frame/FrameMenus.h"
#include "shell/app/SiteSettings.h"
#include "tests/support/Env.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

// Checks the id table at the edges of its ranges, where an off-by-one would show: the last id of a
// range and the first one past it are listed side by side, as with 16112 and 16113 or 16299 and
// 16300.
TEST(FrameCommands, DispatcherRoutesEveryRange) {
    struct Case {
        UINT id;
        FrameRoute route;
        UINT argument;
    };
    // The argument is mostly the offset from a base: grid ids lose 10000 (16015 gives 6015), frame
    // commands lose 16000 (16120 gives 120), and import, help and tray ids count from 16110, 16200
    // and 16250. Exceptions are 16003, which leaves the grid range for its own route, and 16100
    // and 16101, which become 201 and 202.
    const Case cases[] = {
        {16000, FrameRoute::kGridCommand, 6000}, {16003, FrameRoute::kEnterToEdit, 0},
        {16015, FrameRoute::kGridCommand, 6015}, {16099, FrameRoute::kGridCommand, 6099},
        {16100, FrameRoute::kFrameCommand, 201}, {16101, FrameRoute::kFrameCommand, 202},
        {16102, FrameRoute::kNone, 0},           {16103, FrameRoute::kFrameCommand, 103},
        {16104, FrameRoute::kFrameCommand, 104}, {16105, FrameRoute::kFrameCommand, 105},
        {16110, FrameRoute::kImport, 0},         {16112, FrameRoute::kImport, 2},
        {16113, FrameRoute::kNone, 0},           {16120, FrameRoute::kFrameCommand, 120},
        {16150, FrameRoute::kOptions, 0},        {16200, FrameRoute::kHelp, 0},
        {16204, FrameRoute::kHelp, 4},           {16205, FrameRoute::kNone, 0},
        {16250, FrameRoute::kTray, 0},           {16253, FrameRoute::kTray, 3},
        {16280, FrameRoute::kTray, 30},          {16281, FrameRoute::kTray, 31},
        {16299, FrameRoute::kTray, 49},          {16300, FrameRoute::kNone, 0},
        {18000, FrameRoute::kNone, 0},
    };
    for (const Case& c : cases) {
        const FrameCommandRoute route = RouteFrameCommand(c.id);
        EXPECT_EQ(route.route, c.route) << c.id;
        EXPECT_EQ(route.argument, c.argument) << c.id;
    }
}

// The first entry names the library that is not shown, so its id, text and shortcut all swap with
// the mode.
TEST(FrameCommands, MainMenuOffersTheOtherLibrary) {
    const FrameMenu local = MainMenu(false);
    // Stops the test before the two index accesses below could read past a shorter menu.
    ASSERT_GE(local.size(), 2u);
    EXPECT_EQ(local[0], (FrameMenuEntry{16101, "Cloud", "Ctrl+Shift+C"}));
    EXPECT_EQ(local[1], (FrameMenuEntry{16120, "Upload", "Ctrl+U"}));
    const FrameMenu cloud = MainMenu(true);
    EXPECT_EQ(cloud[0], (FrameMenuEntry{16100, "Local", "Ctrl+Shift+L"}));
    // The cloud menu is one entry shorter than the local one.
    EXPECT_EQ(cloud.size(), local.size() - 1);
    EXPECT_EQ(cloud.back(), (FrameMenuEntry{16150, "Options", ""}));
    // Every command of every menu goes somewhere through the dispatcher; separators carry none.
    for (const FrameMenu& menu : {local, cloud, HelpMenu(), ImportMenu(), TrayMenu()})
        for (const FrameMenuEntry& entry : menu) {
            // A command id of 0 marks a separator, which the dispatcher has no route for.
            if (entry.command != 0) {
                EXPECT_NE(RouteFrameCommand(entry.command).route, FrameRoute::kNone) << entry.text;
            }
        }
    EXPECT_EQ(TrayMenu().back(), (FrameMenuEntry{16280, "Exit", ""}));
    // The conversion must keep one skin item per entry, separators included.
    EXPECT_EQ(ToSkinMenuItems(HelpMenu()).size(), HelpMenu().size());
}

TEST(FrameCommands, HelpPagesOfTheCompanySite) {
    EXPECT_EQ(HelpAddress(0, "www.vistrelle.example"), "https://www.vistrelle.example/help/");
    EXPECT_EQ(HelpAddress(1, "http://site.test"), "http://site.test/tour/");
    EXPECT_EQ(HelpAddress(2, "site.test"), "https://site.test/feedback/");
    EXPECT_EQ(HelpAddress(4, "site.test"), "https://site.test");
    EXPECT_EQ(HelpAddress(3, "site.test"), "");  // the about box is no page
    EXPECT_EQ(HelpAddress(0, ""), "");
}

TEST(FrameCommands, TheHelpPageReachesTheBrowser) {
    test_support::TempDir dir("frame-help");
    const std::string received = dir.File("received");
    const std::string opener = dir.File("xdg-open");
    // The script writes to a .part file and renames it, so the wait below cannot pick up a
    // half-written address. printf without a newline keeps the text exact for the comparison. The
    // temporary stream closes at the end of this statement, so the script is complete before it is
    // run.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << received << ".part' && mv '" << received
                          << ".part' '" << received << "'\n";
    // The search along PATH only accepts a file that may be executed.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    // The fake's folder comes first so that it wins over an installed xdg-open; the old PATH stays
    // behind it because the script still needs mv.
    test_support::ScopedEnv onPath("PATH", dir.Path() + ":" + (path ? path : ""));

    ASSERT_TRUE(OpenInBrowser(HelpAddress(0, kDefaultCompanySite)));
    // The opener is a separate process and may finish after OpenInBrowser has returned, so the
    // file is waited for instead of read at once.
    ASSERT_TRUE(test_support::WaitForFile(received));
    std::ifstream in(received);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), std::string("https://") + kDefaultCompanySite + "/help/");
}

TEST(FrameCommands, WithoutABrowserTheOpeningFails) {
    test_support::TempDir dir("frame-no-browser");
    // PATH holds nothing but the empty folder, so no xdg-open can be found even on a machine that
    // has one.
    test_support::ScopedEnv onPath("PATH", dir.Path());
    EXPECT_FALSE(OpenInBrowser("https://site.test/help/"));
}

TEST(FrameCommands, LayoutButtonsOfEachCategory) {
    struct Case {
        int kind;
        bool mapOpen;
        int dateOrder;
        const char* sets[2];
        int tooltips[2];
        bool checked[2];
    };
    // Kinds 2 and 3 each have a fixed pair of images and tooltips, with exactly one button
    // checked. For kind 2 the open map checks the first button; for kind 3 date order 0 does.
    const Case cases[] = {
        {1, false, 0, {nullptr, nullptr}, {0, 0}, {false, false}},  // tags: the layout's own images
        {2, true, 0, {"EarthMode", "ListMode"}, {124, 125}, {true, false}},
        {2, false, 1, {"EarthMode", "ListMode"}, {124, 125}, {false, true}},
        {3, false, 0, {"MediaDate", "IptDate"}, {126, 127}, {true, false}},
        {3, true, 1, {"MediaDate", "IptDate"}, {126, 127}, {false, true}},
    };
    for (const Case& c : cases) {
        const LayoutButtonLook look = LayoutButtonsFor(c.kind, c.mapOpen, c.dateOrder);
        for (int i = 0; i < 2; ++i) {
            // EXPECT_STREQ takes null pointers and counts two of them as equal, which the tag row
            // relies on; a null and an empty string would differ.
            EXPECT_STREQ(look.sets[i], c.sets[i]) << c.kind << " " << i;
            EXPECT_EQ(look.tooltips[i], c.tooltips[i]) << c.kind << " " << i;
            EXPECT_EQ(look.checked[i], c.checked[i]) << c.kind << " " << i;
        }
    }
}

TEST(FrameCommands, TheTraysFirstShowOpensTheLibraryOfTheLocation) {
    struct Case {
        int n, location;
        FirstTrayShow action;
    };
    // Location 0 leads to the local totals for n of 0, 1 and 3 but to nothing for 2. Location 1
    // opens the cloud library for n of 0, and does nothing for 1 and 30.
    const Case cases[] = {
        {0, 1, FirstTrayShow::kOpenCloudLibrary}, {0, 0, FirstTrayShow::kLocalTotals},
        {1, 1, FirstTrayShow::kNothing},          {1, 0, FirstTrayShow::kLocalTotals},
        {3, 0, FirstTrayShow::kLocalTotals},      {2, 0, FirstTrayShow::kNothing},
        {30, 1, FirstTrayShow::kNothing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstTrayShowAction(c.n, c.location), c.action) << c.n << " " << c.location;
}

}  // namespace
