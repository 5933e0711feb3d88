/*
 * Keeps one password file per e-mail. Storing scrambles the text, protects it and replaces the
 * file; reading takes the same steps backwards and gives nothing as soon as one fails. Storing,
 * reading and deleting all get their path from SavedPasswordPath, so an e-mail it refuses never
 * reaches the disk. SetFileLength is independent of the password functions.
 */
#include "cloud/account/SavedPassword.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "cloud/account/AccountFiles.h"
#include "platform/base/Folders.h"
#include "platform/base/ReplaceFile.h"
#include "platform/system/DataProtection.h"

namespace cloud {
namespace {

constexpr const char* kKeyFileName = "key.dp";

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

void XorWithPosition(std::string& text) {
    // "ABC" (41 42 43 hex) becomes 41, 42^1=43 and 43^2=41, that is "ACA". The first byte never
    // changes, because its position is 0.
    for (size_t i = 0; i < text.size() && text[i] != '\0'; ++i)
        text[i] = static_cast<char>(static_cast<uint8_t>(text[i]) ^ static_cast<uint8_t>(i & 0xff));
}

std::optional<std::string> SavedPasswordPath(const std::string& email) {
    // The e-mail becomes one folder name in the path: a "/" would add levels, "." and ".." would
    // lead to an existing folder, and a zero byte would end the path early in system calls that
    // take C strings.
    if (email.empty() || email == "." || email == ".." || email.find('/') != std::string::npos ||
        email.find('\0') != std::string::npos)
        return std::nullopt;
    return AccountUserFolder() + "/" + email + "/" + kKeyFileName;
}

bool StoreSavedPassword(const std::string& password, const std::string& email) {
    const std::optional<std::string> path = SavedPasswordPath(email);
    if (!path || password.empty()) return false;
    // The e-mail's own folder must exist before the file can be put into it; on the first save it
    // usually does not.
    if (!platform::CreateFolderChain(std::filesystem::path(*path).parent_path().string())) return false;
    std::string scrambled = password;
    XorWithPosition(scrambled);
    const auto blob = platform::ProtectBytes({scrambled.begin(), scrambled.end()});
    if (!blob) return false;
    // Replaced whole: a failed write keeps the password saved before.
    return platform::ReplaceFile(
               *path, std::string_view(reinterpret_cast<const char*>(blob->data()), blob->size())) == 0;
}

std::optional<std::string> ReadSavedPassword(const std::string& email) {
    const std::optional<std::string> path = SavedPasswordPath(email);
    if (!path) return std::nullopt;
    const auto blob = ReadWholeFile(*path);
    if (!blob) return std::nullopt;
    const auto plain = platform::UnprotectBytes(*blob);
    if (!plain) return std::nullopt;
    // An empty plain text gives an empty string, not nullopt, so callers must tell an empty
    // password from none.
    std::string password(plain->begin(), plain->end());
    // A blob may end with the text's terminator, which was never scrambled.
    if (!password.empty() && password.back() == '\0') password.pop_back();
    // Unscramble every stored byte: a character equal to its position ("A" at 65) is stored as a zero byte,
    // and stopping there would cut the password short.
    for (size_t i = 0; i < password.size(); ++i)
        password[i] = static_cast<char>(static_cast<uint8_t>(password[i]) ^ static_cast<uint8_t>(i & 0xff));
    password = password.substr(0, password.find('\0'));
    if (password.size() > kMaxSavedPasswordCharacters) password.resize(kMaxSavedPasswordCharacters);
    return password;
}

bool DeleteSavedPassword(const std::string& email) {
    if (email.empty()) return false;
    if (const std::optional<std::string> path = SavedPasswordPath(email)) {
        std::error_code ignored;
        // A failed removal is ignored: true means that an e-mail was given, not that the file is
        // gone. The e-mail's folder stays.
        std::filesystem::remove(*path, ignored);
    }
    return true;
}

bool SetFileLength(const std::string& path, uint64_t length) {
    if (path.empty()) return false;
    // Without O_CREAT a missing file is a failure and no new file appears. Without O_TRUNC the
    // bytes up to the new length are kept; bytes added by extending read as zero.
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool cut = ftruncate(fd, static_cast<off_t>(length)) == 0;
    close(fd);
    return cut;
}

}  // namespace cloud
