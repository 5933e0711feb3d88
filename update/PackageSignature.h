// The update package's detached signature: a SHA-256 signature (as `openssl dgst -sha256 -sign` makes it)
// over the whole package, checked against the public key that ships in the program folder.
#pragma once

#include <string>

// The public key's file in the program folder (PEM).
inline constexpr const char* kUpdatePublicKeyName = "update-key.pem";

// True when `signature` signs every byte of the open file `fd` (read from its start, whatever its offset)
// under the PEM public key in `publicKeyPath`. Reading through the descriptor that is then used checks the
// very bytes that are used.
bool VerifyPackageSignature(int fd, const std::string& signature, const std::string& publicKeyPath);
