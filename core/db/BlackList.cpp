#include "core/db/BlackList.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/base/Files.h"
#include "platform/base/Folders.h"
#include "platform/base/Profile.h"

namespace {

constexpr const char* kSection = "BlackName";
constexpr char kHexPrefix[] = "hex:";
constexpr size_t kHexPrefixLength = sizeof kHexPrefix - 1;

bool StartsWithHexPrefix(const char* text) {
    for (size_t i = 0; i < kHexPrefixLength; ++i)
        if (text[i] != kHexPrefix[i]) return false;
    return true;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

bool EncodeBlackListValue(const char* path, char* out, size_t size) {
    if (!path || !out || size == 0) return false;
    bool hex = StartsWithHexPrefix(path);
    size_t length = 0;
    for (; path[length]; ++length)
        hex = hex || path[length] == '\n' || path[length] == '\r';
    size_t at = 0;
    const auto put = [&](char c) {
        if (at + 1 >= size) return false;
        out[at++] = c;
        return true;
    };
    bool fits = true;
    if (hex) {
        static constexpr char kDigits[] = "0123456789abcdef";
        for (size_t i = 0; i < kHexPrefixLength; ++i)
            fits = fits && put(kHexPrefix[i]);
        for (size_t i = 0; i < length && fits; ++i) {
            const auto byte = static_cast<unsigned char>(path[i]);
            fits = put(kDigits[byte >> 4]) && put(kDigits[byte & 15]);
        }
    } else {
        // The quotes keep blanks at either end of the path, which reading trims otherwise.
        fits = put('"');
        for (size_t i = 0; i < length && fits; ++i)
            fits = put(path[i]);
        fits = fits && put('"');
    }
    out[fits ? at : 0] = '\0';
    return fits;
}

std::string DecodeBlackListValue(const std::string& value) {
    if (value.size() < kHexPrefixLength || !StartsWithHexPrefix(value.c_str()) ||
        (value.size() - kHexPrefixLength) % 2 != 0)
        return value;
    std::string path;
    for (size_t i = kHexPrefixLength; i < value.size(); i += 2) {
        const int high = HexDigitValue(value[i]), low = HexDigitValue(value[i + 1]);
        if (high < 0 || low < 0) return value;
        path.push_back(static_cast<char>(high * 16 + low));
    }
    return path;
}

CBlackList::CBlackList(std::string iniPath) : m_iniPath(std::move(iniPath)) {
    Load();
}

std::string CBlackList::DefaultIniPath() {
    char folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return {};
    return std::string(folder) + "/Vistrelle/BlackList.ini";
}

namespace {

// The whole value of a key, however long: the buffer grows until the value fits with room to spare (a cut
// value may end a few bytes early, before a UTF-8 sequence).
std::string ReadValue(const char* key, const std::string& iniPath) {
    std::string value(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = GetPrivateProfileStringA(kSection, key, "", value.data(),
                                                      static_cast<DWORD>(value.size()), iniPath.c_str());
        if (length + 4 < value.size()) {
            value.resize(length);
            return value;
        }
        value.resize(value.size() * 2);
    }
}

}  // namespace

void CBlackList::Load() {
    for (int n = 0;; ++n) {
        const std::string value = DecodeBlackListValue(ReadValue(std::to_string(n).c_str(), m_iniPath));
        if (value.empty()) {
            m_nextKey = std::max(m_nextKey, n);
            return;
        }
        if (!m_names) m_names = std::make_unique<std::map<std::string, std::int64_t>>();
        const auto index = static_cast<std::int64_t>(m_names->size());
        m_names->emplace(value, index);  // a path listed twice keeps its first index
    }
}

std::int64_t CBlackList::Find(const char* path) const {
    if (!path || !m_names) return -1;
    const auto found = m_names->find(path);
    return found == m_names->end() ? -1 : found->second;
}

void CBlackList::Add(const char* path) {
    // An empty value would end the list for every later load.
    if (!path || !*path || Find(path) >= 0) return;
    if (!m_names) m_names = std::make_unique<std::map<std::string, std::int64_t>>();
    m_names->emplace(path, static_cast<std::int64_t>(m_names->size()));
    const DWORD attributes = GetFileAttributesA(m_iniPath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(m_iniPath.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    // The folder may not exist yet on a fresh system.
    if (const auto folder = std::filesystem::path(m_iniPath).parent_path(); !folder.empty())
        platform::CreateFolderChain(folder.string());
    // A failed write leaves the path listed for this run only. Reading removes the quotes again (and reads
    // unquoted entries as well).
    std::string value(2 * std::strlen(path) + kHexPrefixLength + 3, '\0');
    if (EncodeBlackListValue(path, value.data(), value.size()))
        WritePrivateProfileStringA(kSection, std::to_string(m_nextKey).c_str(), value.c_str(),
                                   m_iniPath.c_str());
    ++m_nextKey;
}
