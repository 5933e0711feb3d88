// Who is logged in to the account server: the account flags, user id, e-mail and password, the key prefix of
// the user's cloud objects and the storage quota. The login task fills it, every logout empties it, and the
// upload jobs, object keys, quota checks and account windows read it, some of them from worker threads:
// fields are read and written under a lock, and readers take copies.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "cloud/layout/ObjectKeys.h"

namespace cloud {

struct AccountState {
    uint32_t flags = 0;  // bit 0: a user is logged in
    int64_t userId = 0;
    std::string email;
    std::string password;
    std::string keyPrefix;
    std::string secondaryKey;  // the login reply carries none today; kept for the gigabyte key mode
    int32_t quotaMb = 0;       // negative: no limit
    bool ownBucket = false;    // the media lie in the account's own bucket under their media keys
};

class CAccountInfo {
  public:
    static constexpr uint32_t kLoggedIn = 0x1;

    // The one account state: made by the first Acquire, counted; Release deletes it at 0.
    static CAccountInfo* Acquire();
    static void Release();
    // The state while someone holds it, else null.
    static CAccountInfo* Current();

    void Reset();
    void Set(AccountState state);
    AccountState Snapshot() const;

    bool IsLoggedIn() const;
    std::string KeyPrefix() const;
    int32_t QuotaMb() const;
    // True when sizeMb is larger than the quota, compared as unsigned 64-bit numbers with the quota
    // sign-extended, so a negative quota (no limit) is never exceeded.
    bool ExceedsQuota(uint64_t sizeMb) const;
    // How uploads of this account name their objects: the media key alone for an account with its own bucket
    // or without a limit, else the gigabyte key form for a quota above 0 and the account form for a quota of
    // 0.
    layout::KeyMode UploadKeyMode() const;
    layout::AccountKeys Keys() const;

    CAccountInfo(const CAccountInfo&) = delete;
    CAccountInfo& operator=(const CAccountInfo&) = delete;

  private:
    CAccountInfo() = default;
    ~CAccountInfo() = default;

    mutable std::mutex lock_;
    AccountState state_;
};

// Holds the account state for a scope (Acquire ... Release).
class AccountInfoHold {
  public:
    AccountInfoHold() : info_(CAccountInfo::Acquire()) {}
    ~AccountInfoHold() { CAccountInfo::Release(); }
    AccountInfoHold(const AccountInfoHold&) = delete;
    AccountInfoHold& operator=(const AccountInfoHold&) = delete;
    CAccountInfo* operator->() const { return info_; }
    CAccountInfo& operator*() const { return *info_; }

  private:
    CAccountInfo* info_;
};

}  // namespace cloud
