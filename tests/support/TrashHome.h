// A test folder that is also the data home, so the home trash is <folder>/data/Trash and no test touches the
// user's trash.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/Env.h"
#include "tests/support/TempDir.h"

namespace test_support {

class TrashHomeTest : public ::testing::Test {
  protected:
    TempDir dir_{"trash"};
    ScopedEnv home_{"VISTRELLE_HOME", std::nullopt};
    ScopedEnv data_{"XDG_DATA_HOME", dir_ / "data"};
    std::string trash_ = dir_ / "data/Trash";
};

}  // namespace test_support
