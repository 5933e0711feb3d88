/*
 * Cuts and joins paths as plain text at the "/" character, without asking the file system.
 */
#include "core/db/DbPath.h"

namespace dbpath {

std::optional<std::string> FolderOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return std::nullopt;
    // For "/a.jpg" the general cut would give an empty folder, so the root is answered by itself.
    if (slash == 0) return std::string("/");
    return std::string(path.substr(0, slash));
}

std::string_view FileNameOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string Join(std::string_view folder, std::string_view name) {
    std::string joined(folder);
    if (!joined.empty() && joined.back() != '/') joined += '/';
    joined += name;
    return joined;
}

}  // namespace dbpath
