// The export's settings, section [ExportSetting] of Option.ini: read when the dialog is made, written when it
// goes (confirmed or cancelled).
#pragma once

#include <string>

struct ExportSettings {
    std::string exportPath;     // the base folder of a folder export
    std::string webExportPath;  // the same for media of the cloud library
    int imgWidth = 800;         // the box of reduced pictures (200..1600, else 640)
    int location = 1;           // 1 to a removable drive, 0 to a folder
    int imageSize = 1;          // 1 original size, 0 reduced
    int movieSet = 1;           // 1 a still picture of each video, 0 the video file
};

// The settings of the file; a stored folder that does not exist gives way to the default one.
ExportSettings LoadExportSettings(const std::string& iniPath);
void SaveExportSettings(const std::string& iniPath, const ExportSettings& settings);

// The user's pictures folder, else the home folder.
std::string DefaultExportFolder();
