#include "cloud_ui/TransferHost.h"

#include "cloud/client/AccountInfo.h"

namespace cloud::ui {

// Without an account: no key prefix, and the media key alone.
std::string CAccountTransferHost::AccountKeyPrefix() {
    const CAccountInfo* account = CAccountInfo::Current();
    return account ? account->KeyPrefix() : std::string();
}

int CAccountTransferHost::AccountKeyMode() {
    const CAccountInfo* account = CAccountInfo::Current();
    return account ? static_cast<int>(account->UploadKeyMode()) : 0;
}

}  // namespace cloud::ui
