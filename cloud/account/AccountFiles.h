// Where the account side keeps its files: usersprofile.ini and the key.dp folders in the per-user data
// folder, host.config in the common data folder (the same folders the application's settings use).
#pragma once

#include <string>

namespace cloud {

std::string AccountUserFolder();    // "<per-user data folder>/Vistrelle"
std::string AccountCommonFolder();  // "<settings folder>/Vistrelle"
std::string UsersProfilePath();     // usersprofile.ini in the per-user folder

}  // namespace cloud
