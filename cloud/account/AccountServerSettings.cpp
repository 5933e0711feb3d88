/*
 * Resolves the account server's hosts, port and certificate digest from layered INI sources and
 * picks a region from the system's locale. Load settles each value separately, so one result can
 * mix the stored file, the fallback file and the built-in constants. Refresh is stricter: it takes
 * a downloaded section only as a whole, writes it to disk first and then updates the values in
 * memory, raising flags for changes the caller must act on. The region is an index into the host
 * array, so the key names, the arrays and the locale table must keep the same order.
 */
#include "cloud/account/AccountServerSettings.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/base/Geo.h"
#include "platform/base/Locale.h"
#include "platform/base/Profile.h"
#include "platform/base/ReplaceFile.h"

namespace cloud {
namespace {

constexpr const char* kSection = "server";
// The position is the region index: a result of 2 from RegionForLocale selects hosteu and 3
// selects hostai, so reordering these keys would send users to another region's host.
constexpr std::array<const char*, kAccountRegionCount> kHostKeys = {"hostue", "hostuw", "hosteu", "hostai"};
constexpr size_t kDigestCharacters = 64;
constexpr int kMaxRegionIndex = 19;

std::string ReadValue(const std::string& path, const char* key, const char* fallback = "") {
    char value[260] = {};
    GetPrivateProfileStringA(kSection, key, fallback, value, sizeof value, path.c_str());
    return value;
}

bool FileExists(const std::string& path) {
    return !path.empty() && access(path.c_str(), F_OK) == 0;
}

std::string Lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool IsOneOf(int value, std::initializer_list<int> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

ServerSection ReadServerSection(const std::string& path) {
    ServerSection section;
    // A missing file gives empty hosts and port 0, the same marks as missing keys, and Load fills
    // each of them from the next source.
    if (!FileExists(path)) return section;
    for (size_t i = 0; i < kHostKeys.size(); ++i)
        section.hosts[i] = ReadValue(path, kHostKeys[i]);
    section.port = static_cast<int>(GetPrivateProfileIntA(kSection, "port", 0, path.c_str()));
    section.finger = ReadValue(path, "finger");
    return section;
}

bool IsCompleteServerSection(const ServerSection& section) {
    const bool hostsNamed = std::all_of(section.hosts.begin(), section.hosts.end(),
                                        [](const std::string& host) { return !host.empty(); });
    const bool fingerValid = section.finger.size() == kDigestCharacters &&
                             std::all_of(section.finger.begin(), section.finger.end(),
                                         [](unsigned char c) { return std::isxdigit(c); });
    return hostsNamed && section.port > 0 && section.port <= 65535 && fingerValid;
}

// The language decides first, and the nation counts only for English with a sublanguage other than
// 2 and 6. English with sublanguage 1 gives 3 for nation 122, 2 for nation 94 and 0 for an
// unlisted one. The result is 0, 2 or 3; index 1 is reached only through SetRegion.
int RegionForLocale(LANGID language, GEOID nation) {
    const int primary = PRIMARYLANGID(language);
    const int sub = SUBLANGID(language);
    if (IsOneOf(primary, {4, 17, 18})) return 3;
    if (IsOneOf(primary,
                {2, 5, 6, 7, 8, 10, 11, 12, 14, 16, 19, 20, 21, 22, 24, 25, 26, 27, 29, 31, 34, 35, 36, 90}))
        return 2;
    if (primary != LANG_ENGLISH) return 0;
    if (sub == 2 || sub == 6) return 2;
    if (IsOneOf(nation, {45, 104, 113, 122, 134, 151, 215, 237})) return 3;
    if (IsOneOf(nation, {68, 84, 94, 98, 118, 176, 203, 217, 223, 242})) return 2;
    return 0;
}

CAccountServerSettings CAccountServerSettings::Load(const std::string& hostConfigPath,
                                                    const std::string& fallbackPath) {
    CAccountServerSettings settings;
    const ServerSection stored = ReadServerSection(hostConfigPath);
    const bool fallbackExists = FileExists(fallbackPath);
    auto fallback = [&](const char* key, const char* builtIn) {
        std::string value = fallbackExists ? ReadValue(fallbackPath, key, builtIn) : std::string(builtIn);
        // A key that is present but empty in the fallback file also yields the built-in value.
        return value.empty() ? std::string(builtIn) : value;
    };
    for (size_t i = 0; i < kHostKeys.size(); ++i)
        settings.hosts_[i] =
            stored.hosts[i].empty() ? fallback(kHostKeys[i], kBuiltInAccountHost) : stored.hosts[i];
    settings.ChooseRegion();
    settings.port_ = stored.port;
    if (settings.port_ == 0)
        settings.port_ = fallbackExists ? static_cast<int>(GetPrivateProfileIntA(
                                              kSection, "port", kBuiltInAccountPort, fallbackPath.c_str()))
                                        : kBuiltInAccountPort;
    settings.digest_ = stored.finger.empty() ? fallback("finger", kBuiltInAccountDigest) : stored.finger;
    // Whichever source supplied it, the digest is kept in lower case and at most 64 characters
    // long.
    settings.digest_ = Lower(settings.digest_.substr(0, kDigestCharacters));
    return settings;
}

void CAccountServerSettings::ChooseRegion() {
    region_ = RegionForLocale(GetSystemDefaultLangID(), GetUserGeoID(GEOCLASS_NATION));
}

std::string CAccountServerSettings::Host() const {
    // Region 25 is out of range and uses the host of region 0, while region 7 is in range but has
    // no entry and gets the built-in host.
    const int index = region_ < 0 || region_ > kMaxRegionIndex ? 0 : region_;
    if (index >= kAccountRegionCount || hosts_[index].empty()) return kBuiltInAccountHost;
    return hosts_[index];
}

int CAccountServerSettings::Refresh(const Downloader& download, const std::string& hostConfigPath) {
    // A later call returns here without a download and leaves both flags as they stand, so a
    // change the caller has not cleared yet stays visible.
    if (refreshed_) return 1;
    hostsChanged = false;
    digestChanged = false;

    // The copy lands beside host.config and replaces it only once it proved complete: an error page or a cut
    // file must never become the server list or its pin.
    const std::string downloaded = hostConfigPath + ".download";
    const bool arrived = download(downloaded);
    const ServerSection fresh = arrived ? ReadServerSection(downloaded) : ServerSection{};
    // Empty content stands for every failure so far: no download, an incomplete section or an
    // unreadable file.
    std::string content;
    if (arrived && IsCompleteServerSection(fresh)) {
        std::ifstream in(downloaded, std::ios::binary);
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::error_code ignored;
    std::filesystem::remove(downloaded, ignored);
    // The file is replaced before any member changes, so a failed write leaves the old list in
    // force both on disk and in memory.
    if (content.empty() || platform::ReplaceFile(hostConfigPath, content) != 0) return 0;

    const int current = region_ < 0 || region_ > kMaxRegionIndex ? 0 : region_;
    for (int i = 0; i < kAccountRegionCount; ++i) {
        if (SameIgnoringCase(hosts_[i], fresh.hosts[i])) continue;
        hosts_[i] = fresh.hosts[i];
        // Hosts of other regions are updated silently. With region 2 current and only hostai
        // changed, the new name is stored but hostsChanged stays false.
        if (i == current) hostsChanged = true;
    }
    if (fresh.port != port_) {
        port_ = fresh.port;
        hostsChanged = true;
    }
    if (!SameIgnoringCase(fresh.finger, digest_)) {
        digest_ = Lower(fresh.finger);
        digestChanged = true;
    }
    // Set only after full success, so a failed refresh can be tried again by a later call.
    refreshed_ = true;
    return 1;
}

}  // namespace cloud
