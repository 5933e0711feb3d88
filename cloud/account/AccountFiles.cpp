/*
 * Builds the account side's paths by appending fixed names to the platform's data and config
 * folders.
 */
#include "cloud/account/AccountFiles.h"

#include "platform/base/Folders.h"

namespace cloud {

std::string AccountUserFolder() {
    return platform::DataHome() + "/Vistrelle";
}

std::string AccountCommonFolder() {
    return platform::ConfigHome() + "/Vistrelle";
}

std::string UsersProfilePath() {
    return AccountUserFolder() + "/usersprofile.ini";
}

}  // namespace cloud
