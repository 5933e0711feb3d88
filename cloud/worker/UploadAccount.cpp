/*
 * Reads the current account's keys and key mode at each call, or gives nothing without a login.
 */
#include "cloud/worker/UploadAccount.h"

#include "cloud/client/AccountInfo.h"

namespace cloud {

std::optional<UploadAccount> CurrentUploadAccount() {
    const CAccountInfo* info = CAccountInfo::Current();
    if (!info || !info->IsLoggedIn()) return std::nullopt;
    return UploadAccount{info->Keys(), info->UploadKeyMode()};
}

}  // namespace cloud
