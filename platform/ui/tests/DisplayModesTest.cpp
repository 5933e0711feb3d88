#include "platform/ui/DisplayModes.h"

#include <gtest/gtest.h>

namespace {

class DisplayModesTest : public ::testing::Test {
  protected:
    void TearDown() override { platform::SetScreenModeSource({}); }
};

TEST_F(DisplayModesTest, TheCurrentModeIsTheOnlyMode) {
    platform::SetScreenModeSource([] { return platform::ScreenMode{1280, 1024, 32, 75}; });
    for (DWORD number :
         {0u, static_cast<DWORD>(ENUM_CURRENT_SETTINGS), static_cast<DWORD>(ENUM_REGISTRY_SETTINGS)}) {
        DEVMODEA mode{};
        ASSERT_TRUE(EnumDisplaySettingsA(nullptr, number, &mode)) << number;
        EXPECT_EQ(mode.dmPelsWidth, 1280u);
        EXPECT_EQ(mode.dmPelsHeight, 1024u);
        EXPECT_EQ(mode.dmBitsPerPel, 32u);
        EXPECT_EQ(mode.dmDisplayFrequency, 75u);
    }
    DEVMODEA mode{};
    EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 1, &mode));
    EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 0, nullptr));
}

TEST_F(DisplayModesTest, OnlyTheCurrentModeCanBeSet) {
    platform::SetScreenModeSource([] { return platform::ScreenMode{1600, 1200}; });
    DEVMODEA mode{};
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(mode.dmDisplayFrequency, 60u);
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_UPDATEREGISTRY), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    DEVMODEA other = mode;
    other.dmBitsPerPel = 16;
    EXPECT_EQ(ChangeDisplaySettingsA(&other, 0), DISP_CHANGE_BADMODE);
    other = mode;
    other.dmPelsWidth = 800;
    EXPECT_EQ(ChangeDisplaySettingsA(&other, 0), DISP_CHANGE_BADMODE);
    other.dmFields = DM_BITSPERPEL;  // only the depth asked for: it is the current one
    EXPECT_EQ(ChangeDisplaySettingsA(&other, 0), DISP_CHANGE_SUCCESSFUL);
}

TEST_F(DisplayModesTest, NoScreenNoModes) {
    DEVMODEA mode{};
    EXPECT_FALSE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, 0), DISP_CHANGE_FAILED);
    platform::SetScreenModeSource([] { return std::optional<platform::ScreenMode>(); });
    EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 0, &mode));
}

}  // namespace
