#include "core/services/StorableName.h"

#include <climits>
#include <filesystem>

std::string StorableName(const std::string& name) {
    std::filesystem::path path(name);
    const std::string leaf = path.filename().string();
    if (leaf.size() <= NAME_MAX) return name;
    std::string extension = path.extension().string();
    if (extension.size() > NAME_MAX - 3) extension.clear();
    return path.replace_filename("tmp" + extension).string();
}
