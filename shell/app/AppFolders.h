// Where the program's files live: the common data folder (settings files), the per-user data folder and the
// program folder. The application object will hold these paths; until it exists they come from here.
#pragma once

#include <string>

// "<settings folder>/Vistrelle" and "<per-user data folder>/Vistrelle".
std::string GetCommonDataFolder();
std::string GetUserDataFolder();

// The common (common = true) or per-user data folder joined with the file name, or the bare name when
// inFolder is false. The folder is created when missing and a read-only attribute of the file is cleared, so
// that the settings can be saved into it.
std::string GetIniPath(const char* fileName, bool common, bool inFolder);

// The program folder joined with the file name.
std::string GetProgramFilePath(const char* fileName);
