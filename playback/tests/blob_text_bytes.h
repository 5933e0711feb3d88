// The bytes of a thumbnail column as the sqlite3 CLI prints it with hex(), decoded from the library's blob
// text.
#pragma once

#include <string>
#include <vector>

#include "core/db/BlobText.h"

namespace playpane_test {

// The bytes of a blob column's text, given as `select hex(column)` prints it.
inline std::vector<unsigned char> DecodedBlobText(const std::string& hex) {
    std::vector<unsigned char> text;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        text.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    text.push_back(0);
    std::vector<unsigned char> bytes(text.size());
    const int n = DecodeBlobText(text.data(), bytes.data());
    bytes.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return bytes;
}

}  // namespace playpane_test
