// Protecting small secrets for the current user (a remembered password): AES-256-GCM under a key that lives
// in a per-user key file readable by the user alone (mode 0600), made on first use. A protected blob opens
// only with the same key file and only when not a byte of it was changed.
//
// Blob: "VDP1", a 12-byte nonce, the 16-byte tag, then the ciphertext (as long as the plain bytes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// "<per-user data folder>/Vistrelle/protect.key".
std::string DataProtectionKeyPath();

// Seals the bytes under the user's key (made when missing); nothing when no key can be read or made.
std::optional<std::vector<uint8_t>> ProtectBytes(const std::vector<uint8_t>& plain);
// Opens a blob of ProtectBytes; nothing for another key, a changed or cut blob, or no key file.
std::optional<std::vector<uint8_t>> UnprotectBytes(const std::vector<uint8_t>& blob);

// The same with an explicit key file (tests, and a second user's key).
std::optional<std::vector<uint8_t>> ProtectBytes(const std::vector<uint8_t>& plain,
                                                 const std::string& keyPath);
std::optional<std::vector<uint8_t>> UnprotectBytes(const std::vector<uint8_t>& blob,
                                                   const std::string& keyPath);

}  // namespace platform
