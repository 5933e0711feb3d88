// ./run.sh without a display says so and shows how to use a virtual one, before it installs or builds
// anything. A second start with nothing changed only checks: the packages in one query, no configure step.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/Commands.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using test_support::Quote;

TEST(RunScript, WithoutADisplayItSaysSoAndHowToUseAVirtualOne) {
    const auto result =
        test_support::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY " VISTRELLE_SOURCE_DIR "/run.sh");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find("there is no display"), std::string::npos) << result.errors;
    EXPECT_NE(result.errors.find("xvfb-run -a"), std::string::npos) << result.errors;
    EXPECT_EQ(result.output, "");
}

// The script and the package installer run in a copy of the checkout whose cmake, package tools and program
// are stand-ins that write what they were asked into a log.
class RunScriptStarts : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir / "scripts");
        fs::create_directories(dir / "bin");
        fs::copy_file(VISTRELLE_SOURCE_DIR "/run.sh", dir / "run.sh");
        fs::copy_file(VISTRELLE_SOURCE_DIR "/scripts/install-deps.sh", dir / "scripts/install-deps.sh");
        const std::string log = Quote(dir / "log");
        // cmake: a configure makes the build folder's files, a build puts the program into its folder.
        Tool("cmake",
             "echo \"cmake $*\" >> " + log +
                 "\n"
                 "if [ \"$1\" = -S ]; then mkdir -p build/release && touch build/release/build.ninja "
                 "build/release/CMakeCache.txt; fi\n"
                 "if [ \"$1\" = --build ]; then mkdir -p build/release/program && printf '#!/bin/sh\\n"
                 "echo started \"$@\"\\n' > build/release/program/vistrelle && chmod +x "
                 "build/release/program/vistrelle; fi");
        // Every package asked for is installed.
        Tool("dpkg-query", "echo dpkg-query >> " + log +
                               "\nfor a in \"$@\"; do case \"$a\" in -*) ;; *) echo \"$a install ok "
                               "installed\";; esac; done");
        for (const char* other : {"apt-get", "sudo", "npm"})
            Tool(other, std::string("echo ") + other + " >> " + log);
    }
    void Tool(const std::string& name, const std::string& body) {
        const std::string path = dir / ("bin/" + name);
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(path, fs::perms::owner_all);
    }
    test_support::CommandResult Start() {
        std::ofstream(dir / "log", std::ios::trunc).close();
        return test_support::RunCommand("env DISPLAY=:99 PATH=" + Quote(dir / "bin") + ":\"$PATH\" " +
                                        Quote(dir / "run.sh") + " /tray");
    }
    std::string Log() const { return test_support::ReadFileText(dir / "log"); }

    test_support::TempDir dir{"run-script"};
};

TEST_F(RunScriptStarts, ASecondStartWithNothingChangedOnlyChecks) {
    const auto first = Start();
    EXPECT_EQ(first.output, "started /tray\n") << first.errors;
    const std::string firstLog = Log();
    EXPECT_NE(firstLog.find("cmake -S . -B build/release"), std::string::npos) << firstLog;
    EXPECT_NE(firstLog.find("cmake --build build/release --target program_folder"), std::string::npos);

    const auto second = Start();
    EXPECT_EQ(second.output, "started /tray\n") << second.errors;
    const std::string secondLog = Log();
    EXPECT_EQ(secondLog.find("cmake -S"), std::string::npos) << "no configure step again:\n" << secondLog;
    EXPECT_NE(secondLog.find("cmake --build build/release --target program_folder"), std::string::npos)
        << "the build decides what changed";
    EXPECT_EQ(secondLog.find("apt-get"), std::string::npos) << "nothing is missing";
    std::size_t queries = 0;
    for (std::size_t at = secondLog.find("dpkg-query"); at != std::string::npos;
         at = secondLog.find("dpkg-query", at + 1))
        ++queries;
    EXPECT_EQ(queries, 1u) << "the packages are checked in one query";
}

}  // namespace
