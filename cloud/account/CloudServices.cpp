#include "cloud/account/CloudServices.h"

#include "cloud/account/AccountClient.h"
#include "cloud/account/StorageSettings.h"
#include "cloud/client/AccountInfo.h"
#include "cloud/client/S3Storage.h"

namespace cloud {

CloudServicesHold::CloudServicesHold() {
    // The storage service of this installation, before the storage client names a bucket.
    ApplyStorageSettings(ReadStorageSettings(StorageSettingsPath()));
    CS3Storage::Acquire();
    CAccountClient::Acquire();
    CAccountInfo::Acquire();
}

CloudServicesHold::~CloudServicesHold() {
    CAccountInfo::Release();
    CAccountClient::Release();
    CS3Storage::Release();
}

}  // namespace cloud
