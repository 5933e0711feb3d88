// What the removal of the program deletes once the user has confirmed it twice: only the folders the program
// made, each checked before anything in it is touched. A path that is empty, the root, the home folder or a
// folder above it, or whose last component is not the name the program gives that folder, is refused.
#pragma once

#include <string>

struct UninstallTargets {
    std::string libraryFolder;     // "<drive>/Vistrelle.dirs/.lib": its files, then the folder when empty
    std::string commonDataFolder;  // ".../Vistrelle": its *.ini, vistrelle.* and blank.htm, then the folder
    std::string userDataFolder;    // ".../Vistrelle": everything in it
    std::string driveDataFolder;   // "<drive>/Vistrelle.dirs": ".cache" and ".update", then itself when empty
};

// True when `path` is a folder the program may delete as the one named `expectedName`.
bool IsDeletableProgramFolder(const std::string& path, const std::string& expectedName);

// Deletes what the targets name, permanently. Refused targets are left alone. Returns how many of the four
// targets were refused.
int DeleteProgramFolders(const UninstallTargets& targets);
