/*
 * Compares, splits and joins folder paths purely as text, without asking the file system. Both
 * orders run through CompareBy, which turns each byte into a number by a key function and lets the
 * shorter text come first when one is a prefix of the other.
 */
#include "import/folders/FolderPaths.h"

#include <algorithm>
#include <cctype>

namespace {

unsigned SeparatorFirst(char c) {
    // The shift by one leaves 0 to "/" alone: "a" (97) becomes 98, and even a zero byte becomes 1.
    return c == '/' ? 0u : static_cast<unsigned char>(c) + 1u;
}

unsigned FoldCase(char c) {
    return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
}

template <class Key>
int CompareBy(std::string_view a, std::string_view b, Key key) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned ka = key(a[i]);
        const unsigned kb = key(b[i]);
        if (ka != kb) return ka < kb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

bool FolderPathLess::operator()(std::string_view a, std::string_view b) const {
    return CompareBy(a, b, SeparatorFirst) < 0;
}

bool FolderNameOrder::operator()(std::string_view a, std::string_view b) const {
    const int folded = CompareBy(a, b, FoldCase);
    // Without this tie-break "Photos" and "photos" would count as the same place in the order.
    return folded != 0 ? folded < 0 : a < b;
}

bool IsBelowFolder(std::string_view path, std::string_view folder) {
    if (folder.empty()) return false;
    const bool endsInSeparator = folder.back() == '/';
    // For "/a" the prefix is 3, so "/a/b" passes while "/a/" is too short and "/abc" has no "/" at
    // index 2; for "/" it is 1.
    const std::size_t prefix = folder.size() + (endsInSeparator ? 0 : 1);
    if (path.size() <= prefix || path.substr(0, folder.size()) != folder) return false;
    return endsInSeparator || path[folder.size()] == '/';
}

std::string JoinFolderPath(std::string_view folder, std::string_view name) {
    std::string joined(folder);
    if (joined.empty() || joined.back() != '/') joined += '/';
    joined += name;
    return joined;
}

std::string ParentFolderOf(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return std::string();
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}
