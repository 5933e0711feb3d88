// The program's exported symbols: its own functions are named for crash backtraces, but its copies of the
// standard library's templates stay inside it. Exported, they take the place of the copies the display
// libraries carry (the HTML view's script engine releases its objects through them), and in the checked
// build the undefined-behaviour checks abort the program when the map page closes.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>

#include "tests/support/Commands.h"
#include "tests/support/Require.h"

namespace {

TEST(ProgramExports, OwnFunctionsButNoCopiesOfTheStandardTemplates) {
    if (!test_support::HaveProgram("nm")) VISTRELLE_FAIL_MISSING("needs nm");
    const auto listed = test_support::RunCommand(
        "nm -D --defined-only " +
        test_support::Quote(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/vistrelle"));
    ASSERT_TRUE(listed.Ok());
    std::istringstream lines(listed.output);
    std::string line, firstStandard;
    int own = 0, standard = 0;
    while (std::getline(lines, line)) {
        const std::string name = line.substr(line.rfind(' ') + 1);
        // Lower-case types are local to the program, except 'u' (a unique global).
        const char type = line.size() > 17 ? line[17] : ' ';
        if (std::islower(static_cast<unsigned char>(type)) && type != 'u') continue;
        if (name.rfind("_ZNSt", 0) == 0 || name.rfind("_ZNKSt", 0) == 0 || name.rfind("_ZSt", 0) == 0) {
            if (firstStandard.empty()) firstStandard = name;
            ++standard;
        }
        if (name.find("CMyFrameWnd") != std::string::npos) ++own;
    }
    EXPECT_EQ(standard, 0) << "e.g. " << firstStandard;
    EXPECT_GT(own, 0) << "the frame's functions are named in backtraces";
}

}  // namespace
