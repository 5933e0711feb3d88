/*
 * Reads the update address and the extra CA bundle from the site settings, and tests addresses for
 * HTTPS.
 */
#include "update/UpdateEndpoint.h"

#include <vector>

#include "platform/base/Profile.h"
#include "shell/app/SiteSettings.h"

namespace {

constexpr const char* kDefaultUpdateUrl = "https://update.vistrelle.example/vistrelle/spawn.tar";

// Unlike the fixed-slot texts of ReadSiteText, an address may be long.
std::string ReadSiteValue(const char* key, const char* defaultValue) {
    // Room for 2047 characters and the closing zero; longer values are cut.
    std::vector<char> buffer(2048);
    const DWORD length =
        GetPrivateProfileStringA("siteinfo", key, defaultValue, buffer.data(),
                                 static_cast<DWORD>(buffer.size()), GetSiteSettingsPath().c_str());
    return std::string(buffer.data(), length);
}

}  // namespace

UpdateEndpoint ProgramUpdateEndpoint() {
    return {ReadSiteValue("UpdateUrl", kDefaultUpdateUrl), ReadSiteValue("UpdateCaFile", "")};
}

bool IsSecureUpdateUrl(const std::string& url) {
    // Needs the lower-case scheme and at least one character after its 8.
    return url.rfind("https://", 0) == 0 && url.size() > 8;
}
