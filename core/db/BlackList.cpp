#include "core/db/BlackList.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/base/Files.h"
#include "platform/base/Folders.h"
#include "platform/base/Profile.h"

namespace {

constexpr const char* kSection = "BlackName";

}  // namespace

CBlackList::CBlackList(std::string iniPath) : m_iniPath(std::move(iniPath)) {
    Load();
}

std::string CBlackList::DefaultIniPath() {
    char folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return {};
    return std::string(folder) + "/Vistrelle/BlackList.ini";
}

void CBlackList::Load() {
    for (int n = 0;; ++n) {
        char value[MAX_PATH] = {};
        GetPrivateProfileStringA(kSection, std::to_string(n).c_str(), "", value, sizeof(value),
                                 m_iniPath.c_str());
        if (!value[0]) {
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
    if (!path || Find(path) >= 0) return;
    if (!m_names) m_names = std::make_unique<std::map<std::string, std::int64_t>>();
    m_names->emplace(path, static_cast<std::int64_t>(m_names->size()));
    const DWORD attributes = GetFileAttributesA(m_iniPath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(m_iniPath.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    // The folder may not exist yet on a fresh system.
    if (const auto folder = std::filesystem::path(m_iniPath).parent_path(); !folder.empty())
        platform::CreateFolderChain(folder.string());
    // A failed write leaves the path listed for this run only.
    WritePrivateProfileStringA(kSection, std::to_string(m_nextKey).c_str(), path, m_iniPath.c_str());
    ++m_nextKey;
}
