// What the upload needs of the logged-in account: its key prefix (the cloud library database's object and
// the prefixed object keys) and the key mode its media are stored under. The account state of the login
// registers the source; an upload without an account stores nothing.
#pragma once

#include <functional>
#include <optional>

#include "cloud/layout/ObjectKeys.h"

namespace cloud {

struct UploadAccount {
    layout::AccountKeys keys;
    layout::KeyMode keyMode = layout::KeyMode::MediaKeyOnly;
};

using UploadAccountSource = std::function<std::optional<UploadAccount>()>;

// Replaces the source (empty: none). Called on the user-interface thread while no upload runs.
void SetUploadAccountSource(UploadAccountSource source);
// The account now logged in; nothing without a source or account.
std::optional<UploadAccount> CurrentUploadAccount();

}  // namespace cloud
