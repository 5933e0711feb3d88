/*
 * Holds the dialog's decisions as plain functions over their arguments. Preselection tries the
 * most specific hint first: a text beginning with a slash is matched against drive roots, another
 * text against camera ports, and the code counts only when there is no text.
 */
#include "import/device/DeviceSourceChoice.h"

#include <strings.h>

#include <cstring>

namespace {

constexpr int kDriveCode = 4;

int FirstOfKind(const std::vector<DeviceSource>& sources, int kind) {
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (sources[i].flags & kind) return static_cast<int>(i);
    return -1;
}

// The volume holding the path: its root is the path or one of its parents.
bool RootHolds(const std::string& root, const std::string& path) {
    // A bare prefix is not enough: "/media/u/CARD" holds "/media/u/CARD/DCIM" but not
    // "/media/u/CARD2", where the next character is no slash. The root "/" already ends in its
    // slash, so it is let through separately.
    if (root.empty() || path.compare(0, root.size(), root) != 0) return false;
    return path.size() == root.size() || path[root.size()] == '/' || root == "/";
}

}  // namespace

int PreselectSourceIndex(const std::vector<DeviceSource>& sources, const DeviceEventData& data) {
    // Zero is also the answer for an empty list, so it does not prove that a source exists.
    if (sources.size() < 2) return 0;
    int index = -1;
    if (!data.text.empty() && data.text[0] == '/') {
        for (std::size_t i = 0; i < sources.size() && index < 0; ++i)
            if ((sources[i].flags & kSourceDrive) && RootHolds(sources[i].root, data.text))
                index = static_cast<int>(i);
    } else if (!data.text.empty()) {
        for (std::size_t i = 0; i < sources.size() && index < 0; ++i)
            if ((sources[i].flags & kSourceCamera) &&
                strcasecmp(sources[i].deviceId.c_str(), data.text.c_str()) == 0)
                index = static_cast<int>(i);
    } else if (data.code == kDriveCode) {
        index = FirstOfKind(sources, kSourceDrive);
    } else if (data.code > 0 && data.code < 16) {
        index = FirstOfKind(sources, kSourceCamera);
    }
    // A device that was named but is not in the list falls back to the first source.
    return index < 0 ? 0 : index;
}

bool IsTagNameCharacter(unsigned character) {
    // Zero must be caught here, since strchr would find it as the string's terminator and refuse
    // it. Control characters such as backspace also pass, which keeps editing keys working.
    if (character == 0 || character > 0x7F) return true;
    return std::strchr("\"*./:<>?\\|", static_cast<int>(character)) == nullptr;
}

std::string TrimBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string DeviceDestinationPath(const std::string& folder, const std::string& name) {
    if (name.empty()) return folder;
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}
