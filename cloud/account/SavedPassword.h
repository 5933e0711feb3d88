// The remembered login password of one e-mail address: key.dp in a folder named after the e-mail inside the
// per-user data folder, holding the protected blob (platform data protection) of the position-scrambled
// password.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cloud {

inline constexpr size_t kMaxSavedPasswordCharacters = 100;

// XORs byte i with i (mod 256) up to the first zero byte; its own inverse.
void XorWithPosition(std::string& text);

// The key.dp path of an e-mail; nothing for an e-mail that cannot name one folder ("", ".", "..", or with
// a "/").
std::optional<std::string> SavedPasswordPath(const std::string& email);

// True when key.dp was written (false also for an empty password or e-mail).
bool StoreSavedPassword(const std::string& password, const std::string& email);
// The password (at most 100 characters), or nothing when the e-mail has no readable key.dp.
std::optional<std::string> ReadSavedPassword(const std::string& email);
// Deletes key.dp of the e-mail when it exists; false only when no e-mail is given.
bool DeleteSavedPassword(const std::string& email);

// Cuts or extends an existing file to the length without truncating it first; false when there is no path or
// the file cannot be opened.
bool SetFileLength(const std::string& path, uint64_t length);

}  // namespace cloud
