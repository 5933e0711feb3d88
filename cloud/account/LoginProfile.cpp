/*
 * Reads and writes the two login settings with the private profile calls. Reads take the path as
 * it is, while writes go through WritableProfilePath, which makes the folder first.
 */
#include "cloud/account/LoginProfile.h"

#include "cloud/account/AccountFiles.h"
#include "platform/base/Folders.h"
#include "platform/base/Profile.h"

namespace cloud {
namespace {

constexpr const char* kSection = "Main";

std::string WritableProfilePath() {
    platform::CreateFolderChain(AccountUserFolder());
    return UsersProfilePath();
}

}  // namespace

bool ReadRememberLogin() {
    // Only the number 1 means yes; a missing file or key reads as 0.
    return GetPrivateProfileIntA(kSection, "RememberLogin", 0, UsersProfilePath().c_str()) == 1;
}

void WriteRememberLogin(bool remember) {
    WritePrivateProfileStringA(kSection, "RememberLogin", remember ? "1" : "0",
                               WritableProfilePath().c_str());
}

std::string ReadLoginEmail() {
    // One byte more than the limit, for the terminator; a longer stored value is cut to 127 bytes.
    char email[kMaxLoginEmailCharacters + 1] = {};
    GetPrivateProfileStringA(kSection, "LoginEmail", "", email, sizeof email, UsersProfilePath().c_str());
    return email;
}

void WriteLoginEmail(const std::string& email) {
    WritePrivateProfileStringA(kSection, "LoginEmail", email.c_str(), WritableProfilePath().c_str());
}

}  // namespace cloud
