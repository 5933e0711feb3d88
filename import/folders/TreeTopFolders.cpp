/*
 * Keeps two folder paths in one process-wide table behind a mutex, so that the tree can record
 * them on one thread while a scan asks about them on another.
 */
#include "import/folders/TreeTopFolders.h"

#include <array>
#include <mutex>

namespace {

struct RootTable {
    std::mutex lock;
    std::array<std::string, 2> roots;
};

RootTable& Table() {
    static RootTable table;
    return table;
}

}  // namespace

void SetTreeTopFolders(std::string desktop, std::string documents) {
    auto& table = Table();
    const std::lock_guard guard(table.lock);
    table.roots = {std::move(desktop), std::move(documents)};
}

bool IsTreeTopFolder(std::string_view path) {
    auto& table = Table();
    const std::lock_guard guard(table.lock);
    for (const auto& root : table.roots) {
        // A root not yet recorded is an empty string; passing over it keeps an empty path from
        // matching.
        if (!root.empty() && root == path) return true;
    }
    return false;
}
