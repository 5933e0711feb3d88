// The program's crash handler, installed at library start-up with the program's name, version and the
// support address the reports go to, and removed at the application's end when it was installed.
#pragma once

#include <string>

#include "platform/system/CrashHandler.h"

inline constexpr const char* kCrashAppName = "Vistrelle";
inline constexpr const char* kCrashAppVersion = "1.2.0.125 beta";
inline constexpr const char* kCrashSubject = "Error from Vistrelle v1.2.0.125 beta";

class CrashHandler {
  public:
    // Installs the handler; a failure is kept (Result, LastError) and otherwise ignored: the program runs on
    // without it.
    CrashHandler(const std::string& supportEmail, PFN_CRASH_CALLBACK callback);
    // Uninstalls it when the install succeeded.
    ~CrashHandler();
    CrashHandler(const CrashHandler&) = delete;
    CrashHandler& operator=(const CrashHandler&) = delete;

    // The install result: 0 when installed.
    int Result() const { return result_; }
    // The handler's error text after a failed install ("" when installed).
    const std::string& LastError() const { return lastError_; }

  private:
    int result_;
    std::string lastError_;
};
