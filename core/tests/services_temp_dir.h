// The services tests' temporary folder, and a decimal-comma locale built for a test.
#pragma once
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/Env.h"
#include "tests/support/TempDir.h"

struct ServicesTempDir : test_support::TempDir {
    ServicesTempDir() : TempDir("services") {}
};

using test_support::ScopedEnv;

// Switches LC_NUMERIC to a locale whose decimal point is a comma, built with localedef into a temporary
// folder (no installed locale needed), and restores the previous locale afterwards.
class ScopedDecimalCommaLocale {
  public:
    ScopedDecimalCommaLocale() : saved_(CurrentNumericLocale()) {
        const std::string source = dir_.File("comma.src");
        std::FILE* file = std::fopen(source.c_str(), "w");
        if (!file) return;
        std::fputs(
            "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\ngrouping 3;3\nEND "
            "LC_NUMERIC\n",
            file);
        std::fclose(file);
        const std::string command =
            "localedef -i '" + source + "' -f UTF-8 -c '" + dir_.File("xx_XX.UTF-8") + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) == -1) return;
        locpath_ = std::make_unique<ScopedEnv>("LOCPATH", dir_.Path());
        active_ = std::setlocale(LC_NUMERIC, "xx_XX.UTF-8") != nullptr;
    }
    ~ScopedDecimalCommaLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
    ScopedDecimalCommaLocale(const ScopedDecimalCommaLocale&) = delete;
    ScopedDecimalCommaLocale& operator=(const ScopedDecimalCommaLocale&) = delete;

    bool Active() const { return active_; }

  private:
    static std::string CurrentNumericLocale() {
        const char* name = std::setlocale(LC_NUMERIC, nullptr);
        return name ? name : "C";
    }

    ServicesTempDir dir_;
    std::string saved_;
    std::unique_ptr<ScopedEnv> locpath_;
    bool active_ = false;
};
