// The program's crash callback. It runs on the crashing thread inside the signal handler, so it does only
// what is async-signal-safe: the file the crashing thread was importing goes on the black list, and a
// separate reporter process is started that shows the report dialogs and hands the report to the mail
// program. It then returns, so the crash handler ends the process by the crash's signal (a failure status).
// The library databases are not closed here: SQLite rolls back an unfinished transaction from its journal
// when the library is opened next.
#pragma once

#include <cstddef>
#include <string>

#include "platform/system/CrashHandler.h"

namespace crash {

// The reporter program's name in the program folder.
inline constexpr const char* kReporterProgramName = "vistrelle-crash-report";

// The import's look-up of the file a thread was importing: copies its path into `path` and answers true, or
// false when the thread imports nothing or the answer cannot be had safely while the process fails. A plain
// function, as it is called inside the signal handler.
using CrashingFileFinder = bool (*)(DWORD thread, char* path, std::size_t size);

// Prepared before a crash can happen (this may allocate): the path of BlackList.ini and of the reporter
// program, and the import's finder of the crashing thread's file. An empty path or a null finder leaves that
// step out.
void PrepareCrashCallback(const std::string& blackListPath, const std::string& reporterPath,
                          CrashingFileFinder findCrashingFile);

// The reporter's arguments: "--folder <report folder> --file <report file>", and "--plain" when the report
// could not be made or a drag was under way, so the reporter only shows the plain message.
BOOL CALLBACK ProgramCrashCallback(CR_CRASH_STATE* state);

}  // namespace crash
