/*
 * Both readers query the [siteinfo] section of one INI file and look its path up on each call, so
 * no setting is kept between calls.
 */
#include "shell/app/SiteSettings.h"

#include <vector>

#include "platform/base/Win32.h"
#include "shell/app/AppFolders.h"

namespace {
constexpr DWORD kReadBufferSize = 4096;
}  // namespace

std::string GetSiteSettingsPath() {
    return GetProgramFilePath("dumy.dll");
}

std::string ReadPrivacyPolicyUrl() {
    char url[260] = {};
    GetPrivateProfileStringA("siteinfo", "PrivacyPolicy", "", url, sizeof url, GetSiteSettingsPath().c_str());
    return url;
}

std::string ReadSiteText(const char* key, const char* defaultValue) {
    // Read whole (up to a generous size) and cut afterwards: the profile reader cuts by bytes only.
    std::vector<char> buffer(kReadBufferSize);
    const DWORD length = GetPrivateProfileStringA("siteinfo", key, defaultValue, buffer.data(),
                                                  kReadBufferSize, GetSiteSettingsPath().c_str());
    const std::string_view text(buffer.data(), length);
    // One byte of the slot stays for the terminator: with a slot of 50, a 60-byte ASCII value is
    // cut to 49 bytes.
    return std::string(text.substr(0, platform::Utf8PrefixLength(text, kSiteTextSlot - 1)));
}
