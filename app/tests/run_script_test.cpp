// ./run.sh without a display says so and shows how to give it one, before it installs or builds anything.
#include <gtest/gtest.h>

#include "tests/support/Commands.h"

TEST(RunScript, WithoutADisplayItSaysSoAndHowToUseAVirtualOne) {
    const auto result =
        test_support::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY " VISTRELLE_SOURCE_DIR "/run.sh");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find("there is no display"), std::string::npos) << result.errors;
    EXPECT_NE(result.errors.find("xvfb-run -a"), std::string::npos) << result.errors;
    EXPECT_EQ(result.output, "");
}
