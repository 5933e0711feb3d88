/*
 * Checks that asking for display modes yields a single mode, built from the headless screen's
 * current size, and that changing modes succeeds when what is asked for matches it. The fixture
 * sets the screen to 1280 by 1024 before each test and puts the former size back afterwards, so
 * the expected numbers do not depend on the screen other tests run with.
 */
#include "platform/ui/DisplayModes.h"

#include <gtest/gtest.h>

#include "platform/ui/Headless.h"
#include "platform/ui/WinUser.h"

namespace {

class DisplayModesTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::ui::headless::SetScreenSize(1280, 1024); }
    void TearDown() override { platform::ui::headless::SetScreenSize(width, height); }
    // Read while the fixture is constructed, before SetUp resizes the screen, so width and height
    // hold the size that TearDown restores.
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
};

// The window layer's screen, at 32 bits and the common 60 Hz, is the one mode.
TEST_F(DisplayModesTest, TheScreenOfTheWindowLayerIsTheOnlyMode) {
    for (DWORD number :
         {0u, static_cast<DWORD>(ENUM_CURRENT_SETTINGS), static_cast<DWORD>(ENUM_REGISTRY_SETTINGS)}) {
        DEVMODEA mode{};
        ASSERT_TRUE(EnumDisplaySettingsA(nullptr, number, &mode)) << number;
        EXPECT_EQ(mode.dmPelsWidth, 1280u);
        EXPECT_EQ(mode.dmPelsHeight, 1024u);
        EXPECT_EQ(mode.dmBitsPerPel, 32u);
        EXPECT_EQ(mode.dmDisplayFrequency, 60u);
    }
    // A mode asked for after a resize must carry the new size, so an answer kept from the loop
    // above would fail here.
    platform::ui::headless::SetScreenSize(1600, 1200);
    DEVMODEA mode{};
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, 0, &mode));
    EXPECT_EQ(mode.dmPelsWidth, 1600u);
    EXPECT_EQ(mode.dmPelsHeight, 1200u);
    EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 1, &mode));
    EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 0, nullptr));
}

TEST_F(DisplayModesTest, OnlyTheCurrentModeCanBeSet) {
    DEVMODEA mode{};
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_UPDATEREGISTRY), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    DEVMODEA other = mode;
    other.dmBitsPerPel = 16;
    EXPECT_EQ(ChangeDisplaySettingsA(&other, 0), DISP_CHANGE_BADMODE);
    other = mode;
    other.dmPelsWidth = 800;
    EXPECT_EQ(ChangeDisplaySettingsA(&other, 0), DISP_CHANGE_BADMODE);
    // The width is still 800 here, but with its flag gone from dmFields it no longer counts.
    other.dmFields = DM_BITSPERPEL;  // only the depth asked for: it is the current one
    EXPECT_EQ(ChangeDisplaySettingsA(&other, 0), DISP_CHANGE_SUCCESSFUL);
}

}  // namespace
