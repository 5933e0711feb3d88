/*
 * Decodes one mount list field in a single pass: "/mnt/My\040Disk" becomes "/mnt/My Disk".
 */
#include "platform/base/MountFields.h"

#include <cctype>
#include <cstdlib>

namespace platform {

std::string UnescapeMountField(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A backslash without three characters after it is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() &&
            std::isdigit(static_cast<unsigned char>(field[i + 1]))) {
            out += static_cast<char>(std::strtol(field.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

}  // namespace platform
