// After the download: the package checked against its detached signature and unpacked into a private folder,
// then the updater it brought started with an argument vector. The package is read for the check and for
// the unpacking through one descriptor, so the bytes unpacked are the bytes checked; the folders belong to
// this user alone, so nobody can put another updater in place between the unpacking and its start.
#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

#include "platform/system/Process.h"

// The folder in the download folder that the package is unpacked into, and the updater program inside it.
inline constexpr const char* kUnpackFolderName = "vistrelle-ecupdata";
inline constexpr const char* kUpdaterName = "Updater";

enum class PatchStep {
    Done,
    NoPackage,     // package or signature missing, or not a file of this user's
    BadSignature,  // the signature does not match the package under the program's key
    UnpackFailed,  // the folder could not be made or the archive not unpacked
    NoUpdater,     // the package brought no updater (or not as a plain executable file)
    StartFailed,   // the updater could not be started
};

// Makes `path` a folder that only this user can reach: created with mode 0700 when missing; an existing one
// must be a real folder (not a link) owned by this user and loses every permission of others.
bool MakePrivateFolder(const std::string& path);

// Checks the package in the download folder against its signature and the public key, then unpacks it into
// the unpack folder (an earlier one is removed first).
PatchStep UnpackVerifiedPackage(const std::string& downloadFolder, const std::string& publicKeyPath);

// The updater's arguments: its path, this process's id, the single-instance socket it reports to, the own
// version and the program folder, each one argument whatever it holds.
std::vector<std::string> UpdaterArguments(const std::string& updaterPath, pid_t programId,
                                          const std::string& notifySocket, const std::string& programFolder);

// Starts the unpacked updater in the program folder without waiting for it.
PatchStep StartUpdater(const std::string& downloadFolder, const std::string& notifySocket,
                       const std::string& programFolder, platform::StartedProcess& started);
