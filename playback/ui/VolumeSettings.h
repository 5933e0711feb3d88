// The play pane's remembered volume: the volume slider's position and the mute state, kept in Option.ini
// [View], and the player volume they stand for.
#pragma once

#include <string>

struct VolumeSettings {
    // Slider position 0..100; the player gets 100 - position, so 0 is the loudest.
    int position = 30;
    bool muted = false;
};

// The player volume (0..100) for the settings: 0 while muted, else 100 - position.
int PlayerVolume(const VolumeSettings& settings);

// [View] VolumePos (default 30, kept within 0..100) and Mute (any non-zero number is muted).
VolumeSettings ReadVolumeSettings(const std::string& iniPath);
// VolumePos as a decimal number, Mute as "1" or "0".
void WriteVolumeSettings(const std::string& iniPath, const VolumeSettings& settings);

// Option.ini in the common settings folder, where the volume is kept.
std::string DefaultVolumeIniPath();
