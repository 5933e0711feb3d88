#include "shell/crash/RawBlackList.h"

#include <mutex>

#include "media/files/raw/RawOpenGuard.h"
#include "shell/crash/CrashBlackList.h"

namespace crash {

void BlackListUnreadableRawFiles(const std::string& iniPath, std::chrono::milliseconds timeLimit) {
    rawdecode::OpenGuardSettings settings;
    settings.timeLimit = timeLimit;
    settings.onUnreadableFile = [iniPath](const std::string& path) {
        // The file is rewritten whole for each entry: one writer at a time.
        static std::mutex writing;
        std::lock_guard lock(writing);
        AddToBlackListFile(iniPath.c_str(), path.c_str());
    };
    rawdecode::SetOpenGuardSettings(std::move(settings));
}

}  // namespace crash
