/*
 * Keeps the crash handler installed for the lifetime of one object. The constructor fills the
 * install record and keeps the result of crInstallA; the destructor uninstalls only after a result
 * of 0, so a failed install is not undone.
 */
#include "shell/crash/CrashHandler.h"

CrashHandler::CrashHandler(const std::string& supportEmail, PFN_CRASH_CALLBACK callback) {
    CR_INSTALL_INFOA info{};
    info.size = kCrInstallInfoSize;
    info.appName = kCrashAppName;
    info.appVersion = kCrashAppVersion;
    info.emailTo = supportEmail.c_str();
    info.emailSubject = kCrashSubject;
    info.crashCallback = callback;
    // HTTP, SMTP, Simple MAPI.
    info.priorities[0] = 3;
    info.priorities[1] = 2;
    info.priorities[2] = 1;
    result_ = crInstallA(&info);
    if (result_ != 0) {
        char message[256] = {};
        crGetLastErrorMsgA(message, sizeof message);
        lastError_ = message;
    }
}

CrashHandler::~CrashHandler() {
    if (result_ == 0) crUninstall();
}
