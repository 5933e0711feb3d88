// The crash report folder: prepared at install, written in the crash path with async-signal-safe calls only,
// and completed with the user's text after the crash.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system/CrashHandler.h"

namespace platform::crash_report {

// Normal context: creates $XDG_STATE_HOME/Vistrelle/crashes (VISTRELLE_HOME/state when set), keeps its path
// and the XML-escaped application name and version, and loads the unwinder so the crash path need not.
// False when the texts do not fit the prepared buffers.
bool Prepare(const std::string& appName, const std::string& appVersion);

// Crash path: fills the state and writes the folder's files. `reason` is XML-escaped text.
void Write(CR_CRASH_STATE& state, int signal, void* faultAddress, std::int64_t threadId, const char* reason);

// Normal context, after a crash: adds the user's text to the description and rebuilds the single report file.
int AddUserInfo(CR_CRASH_STATE& state, const std::string& email, const std::string& description);

// Normal context, in another process than the one that crashed (the crash reporter): the state of the report
// in `folder` as the crash path filled it (files, report file); reportFailed is set when a file is missing.
// False when the folder's paths do not fit the state.
bool LoadState(const std::string& folder, CR_CRASH_STATE& state);

std::string XmlEscape(const std::string& text);
// The folder reports go to.
std::string CrashesFolder();

}  // namespace platform::crash_report
