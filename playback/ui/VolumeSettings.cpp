#include "playback/ui/VolumeSettings.h"

#include <algorithm>

#include "core/services/IniSettings.h"
#include "platform/base/Profile.h"
#include "shell/app/AppFolders.h"

namespace {

constexpr const char* kSection = "View";
constexpr int kDefaultPosition = 30;

}  // namespace

int PlayerVolume(const VolumeSettings& settings) {
    return settings.muted ? 0 : 100 - settings.position;
}

VolumeSettings ReadVolumeSettings(const std::string& iniPath) {
    VolumeSettings settings;
    // The profile reader answers unsigned; a negative or oversized number in the file must not reach the
    // player as a volume outside 0..100.
    const int position =
        static_cast<int>(GetPrivateProfileIntA(kSection, "VolumePos", kDefaultPosition, iniPath.c_str()));
    settings.position = std::clamp(position, 0, 100);
    settings.muted = GetPrivateProfileIntA(kSection, "Mute", 0, iniPath.c_str()) != 0;
    return settings;
}

void WriteVolumeSettings(const std::string& iniPath, const VolumeSettings& settings) {
    WriteIniInt(iniPath.c_str(), kSection, "VolumePos", settings.position);
    WritePrivateProfileStringA(kSection, "Mute", settings.muted ? "1" : "0", iniPath.c_str());
}

std::string DefaultVolumeIniPath() {
    return GetIniPath("Option.ini", true, true);
}
