// LibRaw reads a file's sizes in open_file, which has no way to be cancelled, and some damaged files make it
// loop for minutes. So the sizes are read in a child process that is ended when it takes longer than a time
// limit; the file then counts as one LibRaw cannot read, like a file that made it crash, and is reported so
// that the program can put it on its black list. Files that hung or crashed are remembered for the rest of
// the process and refused at once after that.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "media/files/raw/RawDecoder.h"

namespace rawdecode {

enum class OpenOutcome {
    Read,      // the sizes were read
    Refused,   // LibRaw could not read the file
    TimedOut,  // the child took longer than the limit and was ended
    Crashed,   // the child ended without an answer
};

// How the guard runs: the time limit, and who hears of a file that hung or crashed (called once per file, on
// the thread that opened it).
struct OpenGuardSettings {
    std::chrono::milliseconds timeLimit{20000};
    std::function<void(const std::string& path)> onUnreadableFile;
};

// Replaces the process's settings (the program sets them once at start; tests and fuzzers set their own).
void SetOpenGuardSettings(OpenGuardSettings settings);

// ReadInfo in a child process ended after `timeLimit`. Does not consult or change the remembered files.
OpenOutcome ReadInfoInChild(const char* path, RawInfo* info, std::chrono::milliseconds timeLimit);

// ReadInfo under the process's guard: false for a file LibRaw refuses, one that hung or crashed now (reported
// and remembered) or one remembered from before.
bool ReadInfoGuarded(const char* path, RawInfo* info);

}  // namespace rawdecode
