/*
 * Finds a container file in the skin folder, checks its magic and splits it into four header
 * integers and a payload. Load reads the file and hands the bytes to LoadFromBytes, which does the
 * checking and copying. Both only rewind once loaded.
 */
#include "shell/skin/SkinContainer.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/base/Folders.h"

namespace {

std::string& SkinFolderStore() {
    static std::string folder;  // empty: the program folder's default
    return folder;
}

}  // namespace

std::string GetSkinFolder() {
    const std::string& folder = SkinFolderStore();
    return folder.empty() ? platform::SpecialFolder(CSIDL_PROGRAM_FILES) + "/enUI/" : folder;
}

void SetSkinFolder(const std::string& folder) {
    // An empty folder stays empty, which brings back the default in GetSkinFolder; "ui" becomes
    // "ui/".
    SkinFolderStore() = folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

SkinContainer::SkinContainer(const char* containerName) {
    // Copies at most 31 characters into the zeroed array, so the terminator survives.
    if (containerName) std::strncpy(name, containerName, sizeof(name) - 1);
}

int SkinContainer::Load() {
    if (m_loaded) {
        readPosition = 0;
        return 1;
    }
    std::ifstream file(GetSkinFolder() + name + ".ui", std::ios::binary);
    if (!file) return 0;
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) return 0;
    return LoadFromBytes(bytes.data(), bytes.size());
}

int SkinContainer::LoadFromBytes(const uint8_t* data, size_t size) {
    if (m_loaded) {
        readPosition = 0;
        return 1;
    }
    // Too short for the magic and the four header integers, or another kind of file.
    if (!data || size < kSkinFileHeaderSize || std::memcmp(data, kSkinFileMagic, kSkinFileMagicSize) != 0)
        ThrowSkinError();
    // The magic is 21 bytes, so the integers lie at 21, 25, 29 and 33 and the payload starts at
    // 37.
    const SkinBytes file(data, size);
    header1 = file.Int32At(kSkinFileMagicSize);
    header2 = file.Int32At(kSkinFileMagicSize + 4);
    designHeight = file.Int32At(kSkinFileMagicSize + 8);
    designWidth = file.Int32At(kSkinFileMagicSize + 12);
    m_payload.assign(data + kSkinFileHeaderSize, data + size);
    readPosition = 0;
    m_loaded = true;
    return 1;
}
