// Which storage service this installation uses: the endpoint host of each of the four regions and the shared
// bucket of each region, from storage.config in the common data folder ([storage] hostue, hostuw, hosteu,
// hostai, sharedus, sharedeu). An organisation points the program at its own S3-compatible service with it;
// without the file, or for a key it does not name, the build's values stay.
#pragma once

#include <array>
#include <string>

namespace cloud {

struct StorageSettings {
    std::array<std::string, 4> hosts;  // "host" or "host:port"; empty where not named
    std::string sharedUs;
    std::string sharedEu;
};

std::string StorageSettingsPath();  // "<settings folder>/Vistrelle/storage.config"
StorageSettings ReadStorageSettings(const std::string& path);
// Hands the named values to the request layer and the storage client. The shared buckets are taken only as a
// pair, so that a region never falls back to the build's bucket while the other uses the organisation's.
void ApplyStorageSettings(const StorageSettings& settings);

}  // namespace cloud
