// A temporary folder for one test, removed with everything in it afterwards.
#pragma once
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/TempDir.h"

struct ServicesTempDir : test_support::TempDir {
    ServicesTempDir() : TempDir("services") {}
};

// Sets an environment variable for the scope of a test and restores the previous value.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            hadOld_ = true;
            old_ = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (hadOld_) {
            setenv(name_.c_str(), old_.c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::string old_;
    bool hadOld_ = false;
};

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
