/*
 * Reads the storage names from a profile file and hands them to the endpoint table and the storage
 * client. An empty string means "not named" throughout, so a missing file, a missing key and an
 * empty value have the same effect.
 */
#include "cloud/account/StorageSettings.h"

#include "cloud/account/AccountFiles.h"
#include "cloud/client/S3Storage.h"
#include "cloud/s3/S3Endpoints.h"
#include "platform/base/Profile.h"

namespace cloud {
namespace {

constexpr const char* kSection = "storage";
// The position of a key is the region index that ApplyStorageSettings passes to EndpointHost, so
// the order must match the endpoint table.
constexpr std::array<const char*, 4> kHostKeys = {"hostue", "hostuw", "hosteu", "hostai"};

std::string ReadValue(const std::string& path, const char* key) {
    char value[260] = {};
    GetPrivateProfileStringA(kSection, key, "", value, sizeof value, path.c_str());
    return value;
}

}  // namespace

std::string StorageSettingsPath() {
    return AccountCommonFolder() + "/storage.config";
}

StorageSettings ReadStorageSettings(const std::string& path) {
    StorageSettings settings;
    for (size_t i = 0; i < kHostKeys.size(); ++i)
        settings.hosts[i] = ReadValue(path, kHostKeys[i]);
    settings.sharedUs = ReadValue(path, "sharedus");
    settings.sharedEu = ReadValue(path, "sharedeu");
    return settings;
}

void ApplyStorageSettings(const StorageSettings& settings) {
    std::array<std::string, 4> hosts;
    bool named = false;
    for (size_t i = 0; i < hosts.size(); ++i) {
        named = named || !settings.hosts[i].empty();
        // The four hosts are set together, so gaps take the current host: with only hosteu named,
        // index 2 changes and 0, 1 and 3 keep theirs.
        hosts[i] = settings.hosts[i].empty() ? s3::EndpointHost(static_cast<int>(i)) : settings.hosts[i];
    }
    if (named) s3::SetEndpointHosts(hosts);
    if (!settings.sharedUs.empty() && !settings.sharedEu.empty())
        CS3Storage::SetSharedBucketNames(settings.sharedUs, settings.sharedEu);
}

}  // namespace cloud
