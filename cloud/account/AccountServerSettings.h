// Where the account server is and how it is recognised: the host of each of the four regions, the port and
// the pinned SHA-256 digest of its certificate. Read from host.config (common data folder) with the site
// settings file "dumy.dll" and the build's values as defaults; refreshed at most once per run from the
// storage copy of host.config when a request fails.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "platform/base/Types.h"

namespace cloud {

inline constexpr const char* kBuiltInAccountHost = "accounts.vistrelle.net";
inline constexpr int kBuiltInAccountPort = 7510;
// The pin of the build's account server certificate (64 lower-case hex digits).
inline constexpr const char* kBuiltInAccountDigest =
    "5d0b1e2f8a3c46e79b20c4d7f1a8e3b6c9d2f5a0e7b4c1d8a6f3e0b9c2d5a8e1";
inline constexpr int kAccountRegionCount = 4;

// The [server] values of one host.config: empty texts and port 0 where a key is missing.
struct ServerSection {
    std::array<std::string, kAccountRegionCount> hosts;  // hostue, hostuw, hosteu, hostai
    int port = 0;
    std::string finger;
};
ServerSection ReadServerSection(const std::string& path);
// Every host named, a port of 1..65535 and a finger of 64 hexadecimal digits.
bool IsCompleteServerSection(const ServerSection& section);

// The region index of a system language and the user's nation (the table of the account server's regions).
int RegionForLocale(LANGID language, GEOID nation);

class CAccountServerSettings {
  public:
    // Fills a file with a fresh copy of host.config; false when no 2xx reply arrived.
    using Downloader = std::function<bool(const std::string& localPath)>;

    // host.config first, then the fallback file's [server], then the build's values.
    static CAccountServerSettings Load(const std::string& hostConfigPath, const std::string& fallbackPath);

    void ChooseRegion();  // from the system's language and the user's nation
    void SetRegion(int index) { region_ = index; }
    int Region() const { return region_; }
    // The host of the current region (an index outside 0..19 counts as 0); the build's host when not named.
    std::string Host() const;
    int Port() const { return port_; }
    const std::string& Digest() const { return digest_; }

    // Once per run: downloads the storage copy and takes it only when it is a complete [server] section, then
    // replaces host.config with it. 1 when a list is in force (taken now or earlier), 0 when the download
    // failed or its section was incomplete (host.config and the values stay as they were).
    int Refresh(const Downloader& download, const std::string& hostConfigPath);

    // Set by Refresh when the current region's host or the port changed, or the digest changed; the caller
    // clears the flag it used.
    bool hostsChanged = false;
    bool digestChanged = false;
    bool Refreshed() const { return refreshed_; }

  private:
    bool refreshed_ = false;
    int region_ = 0;
    std::array<std::string, kAccountRegionCount> hosts_;
    std::string digest_;
    int port_ = kBuiltInAccountPort;
};

}  // namespace cloud
