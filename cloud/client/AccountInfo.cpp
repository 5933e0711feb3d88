/*
 * Keeps one counted account state for the whole process and answers questions about it.
 * g_instanceLock guards the pointer and the count, lock_ the fields of the instance. Each Acquire
 * needs its own Release, and a pointer is valid only while a hold lasts.
 */
#include "cloud/client/AccountInfo.h"

namespace cloud {
namespace {

std::mutex g_instanceLock;
CAccountInfo* g_instance = nullptr;
int g_users = 0;

}  // namespace

CAccountInfo* CAccountInfo::Acquire() {
    const std::lock_guard guard(g_instanceLock);
    if (!g_instance) g_instance = new CAccountInfo();
    ++g_users;
    return g_instance;
}

void CAccountInfo::Release() {
    const std::lock_guard guard(g_instanceLock);
    // A surplus Release does nothing, so the count cannot go below 0.
    if (g_users == 0) return;
    if (--g_users == 0) {
        delete g_instance;
        g_instance = nullptr;
    }
}

CAccountInfo* CAccountInfo::Current() {
    const std::lock_guard guard(g_instanceLock);
    // This adds no hold: the pointer lasts only as long as another user's Acquire.
    return g_instance;
}

void CAccountInfo::Reset() {
    Set(AccountState{});
}

void CAccountInfo::Set(AccountState state) {
    const std::lock_guard guard(lock_);
    state_ = std::move(state);
}

AccountState CAccountInfo::Snapshot() const {
    const std::lock_guard guard(lock_);
    return state_;
}

bool CAccountInfo::IsLoggedIn() const {
    const std::lock_guard guard(lock_);
    return (state_.flags & kLoggedIn) != 0;
}

std::string CAccountInfo::KeyPrefix() const {
    const std::lock_guard guard(lock_);
    return state_.keyPrefix;
}

int32_t CAccountInfo::QuotaMb() const {
    const std::lock_guard guard(lock_);
    return state_.quotaMb;
}

bool CAccountInfo::ExceedsQuota(uint64_t sizeMb) const {
    // A quota of -1 becomes 2^64-1, which no size exceeds, while a quota of 0 is exceeded from 1
    // MB on. QuotaMb takes lock_ itself, so it must not be held here.
    const uint64_t quota = static_cast<uint64_t>(static_cast<int64_t>(QuotaMb()));
    return sizeMb > quota;
}

layout::KeyMode CAccountInfo::UploadKeyMode() const {
    // One snapshot keeps both fields from the same login. The own bucket is tested first and wins
    // over any quota, even a positive one.
    const AccountState state = Snapshot();
    if (state.ownBucket) return layout::KeyMode::MediaKeyOnly;
    const int32_t quota = state.quotaMb;
    if (quota > 0) return layout::KeyMode::GigabyteAccount;
    if (quota == 0) return layout::KeyMode::Account;
    return layout::KeyMode::MediaKeyOnly;
}

layout::AccountKeys CAccountInfo::Keys() const {
    const std::lock_guard guard(lock_);
    return {state_.keyPrefix, state_.secondaryKey};
}

}  // namespace cloud
