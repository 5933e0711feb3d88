// usersprofile.ini [Main]: whether the login password is remembered (RememberLogin) and the e-mail of the
// last login that remembered it (LoginEmail). The file is made on the first write.
#pragma once

#include <string>

namespace cloud {

inline constexpr size_t kMaxLoginEmailCharacters = 127;

bool ReadRememberLogin();
void WriteRememberLogin(bool remember);
std::string ReadLoginEmail();
void WriteLoginEmail(const std::string& email);

}  // namespace cloud
