// One skin container file (".ui") in memory: the header's four integers and the payload of element records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/skin/SkinBytes.h"

inline constexpr char kSkinFileMagic[] = "Vistrelle UI File 1.0";
inline constexpr size_t kSkinFileMagicSize = sizeof(kSkinFileMagic) - 1;
inline constexpr size_t kSkinFileHeaderSize = kSkinFileMagicSize + 16;

// The skin folder of the current language ("/"-terminated). The application object will hold it; until then
// it is kept here, by default the program folder's "enUI".
std::string GetSkinFolder();
void SetSkinFolder(const std::string& folder);

class SkinContainer {
  public:
    explicit SkinContainer(const char* containerName);

    // 1 when the payload is in memory, 0 when the file cannot be opened; raises EMyUIError for a file that is
    // not a container. A loaded container only rewinds.
    int Load();
    // The same from bytes already in memory.
    int LoadFromBytes(const uint8_t* data, size_t size);

    SkinBytes Payload() const { return SkinBytes(m_payload.data(), m_payload.size()); }
    bool IsLoaded() const { return m_loaded; }

    char name[32] = {};
    size_t readPosition = 0;
    int32_t header1 = -1;  // kept, not interpreted
    int32_t header2 = -1;  // kept, not interpreted
    int32_t designHeight = -1;
    int32_t designWidth = -1;

  private:
    std::vector<uint8_t> m_payload;
    bool m_loaded = false;
};
