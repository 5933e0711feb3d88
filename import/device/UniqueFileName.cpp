/*
 * Finds a file name that is free in a folder by trying numbered variants until one does not exist.
 */
#include "import/device/UniqueFileName.h"

#include <filesystem>

namespace {

bool Exists(const std::string& path) {
    std::error_code ignored;
    // The link itself is examined, not its target, so a dangling symbolic link also counts as a
    // taken name.
    return std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::not_found;
}

std::string Join(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

std::string FileNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string MakeUniqueFileName(const std::string& folder, const std::string& fileName) {
    std::string candidate = Join(folder, fileName);
    const auto dot = fileName.rfind('.');
    // A leading dot starts no extension: ".jpg" becomes ".jpg-1", while "a.tar.gz" becomes
    // "a.tar-1.gz".
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? fileName.substr(0, dot) : fileName;
    const std::string extension = hasExtension ? fileName.substr(dot) : std::string();
    for (int n = 1; Exists(candidate); ++n)
        candidate = Join(folder, stem + "-" + std::to_string(n) + extension);
    return candidate;
}
