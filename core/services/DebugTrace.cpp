#include "core/services/DebugTrace.h"

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "core/services/FileStream.h"
#include "core/services/PathUtils.h"
#include "platform/base/Win32.h"

namespace {

constexpr int kSpacesPerLevel = 16;
constexpr int kMaxLevel = 50;
constexpr size_t kMaxLineLength = 2047;

std::mutex& TraceLock() {
    static std::mutex lock;
    return lock;
}

// The file this run has written to (guarded by TraceLock); the first line to a file starts it afresh.
std::string& StartedPath() {
    static std::string path;
    return path;
}

}  // namespace

std::string DebugTracePath() {
    return platform::StateHome() + "/Vistrelle/trace.txt";
}

void DebugTrace(int indentLevel, const char* format, ...) {
    const int level = std::clamp(indentLevel, 0, kMaxLevel);
    std::string line(static_cast<size_t>(level * kSpacesPerLevel), ' ');
    char text[kMaxLineLength + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    line += text;
    line.resize(platform::Utf8PrefixLength(line, kMaxLineLength));

    const std::string path = DebugTracePath();
    // One writer at a time, so lines of different threads do not interleave.
    std::lock_guard<std::mutex> guard(TraceLock());
    const std::string folder = path.substr(0, path.rfind('/'));
    CreateDirectoryChain(folder.c_str());
    const bool started = StartedPath() == path;
    CFileStream file(path.c_str(), started ? kFileOpenWriteKeep : kFileOpenWrite);
    if (!file.IsOpen()) return;
    StartedPath() = path;
    file.Seek(0, kSeekFromEnd);
    file.Write(line.data(), static_cast<int>(line.size()));
}
