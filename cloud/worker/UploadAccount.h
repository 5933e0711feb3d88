// What the upload needs of the logged-in account: its key prefix (the cloud library database's object and
// the prefixed object keys) and the key mode its media are stored under. An upload without an account
// stores nothing.
#pragma once

#include <optional>

#include "cloud/layout/ObjectKeys.h"

namespace cloud {

struct UploadAccount {
    layout::AccountKeys keys;
    layout::KeyMode keyMode = layout::KeyMode::MediaKeyOnly;
};

// The account now logged in (the account state of the login); nothing when no one is.
std::optional<UploadAccount> CurrentUploadAccount();

}  // namespace cloud
