// Feeds arbitrary bytes as an INI file to the profile reader and to what reads the downloaded and local
// settings through it: host.config's [server] section (ReadServerSection, the account server settings) and
// storage.config. Every list the reader returns must be double-null-terminated inside its buffer.
#include <string>

#include "cloud/account/AccountServerSettings.h"
#include "cloud/account/StorageSettings.h"
#include "fuzz/InputFile.h"
#include "platform/base/Profile.h"

using fuzz_support::Check;

namespace {

// A list ends with two nulls inside the buffer: after its last item, or at the end of a cut one. Both a cut
// list and one that just fits report size - 2.
void CheckList(const char* buffer, DWORD length, DWORD size) {
    if (size < 2) return;
    Check(length < size && buffer[length] == '\0');
    if (length == 0) return;
    const bool whole = buffer[length - 1] == '\0';
    Check(whole || (length + 2 == size && buffer[size - 1] == '\0'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_support::WriteInputFile("profile-fuzz", ".ini", data, size);
    if (path.empty()) return 0;
    for (const DWORD bufferSize : {DWORD{2}, DWORD{7}, DWORD{300}}) {
        char buffer[300];
        const DWORD names = GetPrivateProfileSectionNamesA(buffer, bufferSize, path.c_str());
        CheckList(buffer, names, bufferSize);
        const DWORD lines = GetPrivateProfileSectionA("server", buffer, bufferSize, path.c_str());
        CheckList(buffer, lines, bufferSize);
        const DWORD keys = GetPrivateProfileStringA("storage", nullptr, "", buffer, bufferSize, path.c_str());
        CheckList(buffer, keys, bufferSize);
        const DWORD value =
            GetPrivateProfileStringA("server", "finger", "none", buffer, bufferSize, path.c_str());
        Check(value < bufferSize && buffer[value] == '\0');  // values may hold nulls of their own
    }
    GetPrivateProfileIntA("server", "port", 7, path.c_str());

    const cloud::ServerSection section = cloud::ReadServerSection(path);
    if (cloud::IsCompleteServerSection(section)) Check(section.port >= 1 && section.port <= 65535);
    cloud::CAccountServerSettings settings = cloud::CAccountServerSettings::Load(path, path);
    for (int region = -1; region <= 20; region += 7) {
        settings.SetRegion(region);
        Check(!settings.Host().empty());
    }
    cloud::ReadStorageSettings(path);
    return 0;
}
