/*
 * Turns a crash into a folder of plain files and later adds the user's words to it. Prepare must
 * run first, in normal context: it fills the static buffers from which Write, on the crashing
 * thread, builds its paths and texts. Write makes the folder, then passes the three files through
 * WriteFile, which also gives each a section in the single report. FillPaths derives the paths
 * from the folder name alone, so LoadState can find them again in another process. AddUserInfo
 * edits the description and puts the single report together anew from the files.
 */
#include "platform/system/CrashReport.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/base/Folders.h"
#include "platform/base/ReplaceFile.h"
#include "platform/system/SignalSafeText.h"

namespace platform::crash_report {
namespace {

using signal_safe::CopyText;
using signal_safe::Text;
using signal_safe::WriteAll;

constexpr int kMaxFrames = 128;
// FormatDescription ends the file with this exact text and AddUserInfo searches for it to find its
// insertion point, so the two must share it.
constexpr const char* kDescriptionEnd = "</CrashDescription>\n";

// Everything the crash path needs, prepared at install: no allocation happens after the crash.
struct Prepared {
    char crashesFolder[PATH_MAX];
    char appName[512];
    char appVersion[512];
};
Prepared g_prepared;
char g_description[16384];
char g_copyBuffer[4096];
void* g_frames[kMaxFrames];

struct FileSpec {
    const char* name;
    const char* description;
};
// The order is fixed: Write puts the description at index 0, the frames at 1 and the memory map at
// 2, and AddUserInfo edits index 0.
constexpr FileSpec kFiles[kCrMaxReportFiles] = {
    {"crash_description.xml", "Crash description"},
    {"backtrace.txt", "Stack trace of the crashing thread"},
    {"maps.txt", "Memory map of the process"},
};
constexpr const char* kReportName = "crash_report.txt";

const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "signal";
    }
}

// The line that starts a file's section in the single report file.
void FormatSectionHeader(Text& text, const CR_REPORT_FILE& file) {
    // Only the part after the last slash is shown: a path ending in /maps.txt gives "=====
    // maps.txt (Memory map of the process) =====".
    const char* name = file.path;
    for (const char* p = file.path; *p; ++p)
        if (*p == '/') name = p + 1;
    text.Add("===== ").Add(name).Add(" (").Add(file.description).Add(") =====\n");
}

bool WriteSectionHeader(int fd, const CR_REPORT_FILE& file) {
    char buffer[PATH_MAX + 128];
    Text header(buffer, sizeof buffer);
    FormatSectionHeader(header, file);
    return WriteAll(fd, header.Data(), header.Size());
}

// O_EXCL makes the call fail when the name already exists, so it cannot write over a file, and
// mode 0600 keeps the content to the owner.
int CreateFile(const char* path) {
    return open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

void FormatDescription(Text& text, const CR_CRASH_STATE& state, std::int64_t now, const char* reason) {
    text.Add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CrashDescription>\n");
    // The name and version go in as they are because Prepare has already escaped them; reason must
    // arrive escaped too.
    text.Add("  <Application>").Add(g_prepared.appName).Add("</Application>\n");
    text.Add("  <Version>").Add(g_prepared.appVersion).Add("</Version>\n");
    text.Add("  <Time>").AddUtcTime(now, false).Add("</Time>\n");
    text.Add("  <ProcessId>").AddDecimal(getpid()).Add("</ProcessId>\n");
    text.Add("  <ThreadId>").AddDecimal(state.threadId).Add("</ThreadId>\n");
    text.Add("  <Signal number=\"").AddDecimal(state.signal).Add("\">").Add(SignalName(state.signal));
    text.Add("</Signal>\n");
    text.Add("  <FaultAddress>").AddHex(reinterpret_cast<std::uintptr_t>(state.faultAddress));
    text.Add("</FaultAddress>\n");
    text.Add("  <Reason>").Add(reason).Add("</Reason>\n");
    text.Add(kDescriptionEnd);
}

// The paths of the report's files in the state's folder, with their descriptions. False when one does not
// fit.
bool FillPaths(CR_CRASH_STATE& state) {
    state.fileCount = kCrMaxReportFiles;
    bool fits = true;
    for (UINT i = 0; i < kCrMaxReportFiles; ++i) {
        Text path(state.files[i].path, sizeof state.files[i].path);
        path.Add(state.folder).Add("/").Add(kFiles[i].name);
        CopyText(state.files[i].description, sizeof state.files[i].description, kFiles[i].description);
        fits = fits && !path.Truncated();
    }
    Text report(state.reportFile, sizeof state.reportFile);
    report.Add(state.folder).Add("/").Add(kReportName);
    return fits && !report.Truncated();
}

// Makes the report folder "<crashes>/<UTC time>-<pid>" and the paths of its files in the state.
bool MakeFolder(CR_CRASH_STATE& state, std::int64_t now) {
    Text folder(state.folder, sizeof state.folder);
    folder.Add(g_prepared.crashesFolder).Add("/").AddUtcTime(now, true).Add("-").AddDecimal(getpid());
    // The result is ignored, as mkdir normally fails here because the folder exists. Only the last
    // level is made, so a missing parent shows up as a failure of the next mkdir.
    mkdir(g_prepared.crashesFolder, 0700);  // in case it went since install
    // mkdir also fails when the folder exists, so a second report of the same process in the same
    // second cannot mix with the first. The emptied text then says that there is no folder.
    if (folder.Truncated() || mkdir(state.folder, 0700) != 0) {
        state.folder[0] = '\0';
        return false;
    }
    return FillPaths(state);
}

// Writes the bytes to the file and to the single report file.
bool WriteBoth(int fd, int reportFd, const char* data, std::size_t size) {
    // Both writes are tried before the results are joined, so when one target fails the other
    // still gets the data.
    const bool file = WriteAll(fd, data, size);
    return WriteAll(reportFd, data, size) && file;
}

bool CopyMaps(int fd, int reportFd) {
    const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0) return false;
    bool ok = true;
    for (;;) {
        const ssize_t got = read(maps, g_copyBuffer, sizeof g_copyBuffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        ok = WriteBoth(fd, reportFd, g_copyBuffer, static_cast<std::size_t>(got)) && ok;
    }
    close(maps);
    return ok;
}

// Writes one of the three files with its section of the single report file.
template <typename Body>
bool WriteFile(const CR_REPORT_FILE& file, int reportFd, Body body) {
    const int fd = CreateFile(file.path);
    if (fd < 0) return false;
    bool ok = WriteSectionHeader(reportFd, file);
    // The new step stands left of && so that it runs even after an earlier failure; swapped, a
    // failed header would drop the whole content. Write joins its files the same way.
    ok = body(fd) && ok;
    ok = WriteAll(reportFd, "\n", 1) && ok;
    return close(fd) == 0 && ok;
}

std::string ReadWhole(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    if (in.is_open()) content << in.rdbuf();
    // ok is only ever lowered, so one flag can collect several reads. An empty file still counts
    // as read, since inserting nothing sets the failure on content, not on in.
    ok = ok && in.is_open() && !in.bad();
    return content.str();
}

}  // namespace

std::string CrashesFolder() {
    return platform::StateHome() + "/Vistrelle/crashes";
}

// Works in one pass over the input, so the ampersands it produces are not escaped again: a&b
// becomes a&amp;b. Bytes of multi-byte UTF-8 characters match no case and pass unchanged.
std::string XmlEscape(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '&':
                escaped += "&amp;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&apos;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

bool Prepare(const std::string& appName, const std::string& appVersion) {
    const std::string folder = CrashesFolder();
    const std::string name = XmlEscape(appName);
    const std::string version = XmlEscape(appVersion);
    // Sizes are checked after escaping and before anything is stored, so a refusal leaves
    // g_prepared as it was. An equal size is refused because of the closing null: 85 quotation
    // marks grow to 510 bytes and fit in 512, 86 grow to 516 and do not.
    if (folder.size() >= sizeof g_prepared.crashesFolder || name.size() >= sizeof g_prepared.appName ||
        version.size() >= sizeof g_prepared.appVersion) {
        return false;
    }
    // A folder that cannot be made now is tried again in the crash path, which reports the failure.
    platform::CreateFolderChain(folder);
    CopyText(g_prepared.crashesFolder, sizeof g_prepared.crashesFolder, folder.c_str());
    CopyText(g_prepared.appName, sizeof g_prepared.appName, name.c_str());
    CopyText(g_prepared.appVersion, sizeof g_prepared.appVersion, version.c_str());
    // The first backtrace loads the unwinder library, which the crash path must not do.
    backtrace(g_frames, kMaxFrames);
    return true;
}

void Write(CR_CRASH_STATE& state, int signal, void* faultAddress, std::int64_t threadId, const char* reason) {
    state.signal = signal;
    state.faultAddress = faultAddress;
    state.threadId = static_cast<pid_t>(threadId);
    const int frameCount = backtrace(g_frames, kMaxFrames);
    timespec now{};
    // One clock reading serves both the folder name and the Time element, so the two agree.
    clock_gettime(CLOCK_REALTIME, &now);
    if (!MakeFolder(state, now.tv_sec)) {
        state.reportFailed = TRUE;
        return;
    }
    const int reportFd = CreateFile(state.reportFile);
    bool ok = reportFd >= 0;
    Text description(g_description, sizeof g_description);
    FormatDescription(description, state, now.tv_sec, reason);
    ok = WriteFile(state.files[0], reportFd,
                   [&](int fd) { return WriteBoth(fd, reportFd, description.Data(), description.Size()); }) &&
         ok;
    ok = WriteFile(state.files[1], reportFd,
                   [&](int fd) {
                       backtrace_symbols_fd(g_frames, frameCount, fd);
                       backtrace_symbols_fd(g_frames, frameCount, reportFd);
                       return true;
                   }) &&
         ok;
    ok = WriteFile(state.files[2], reportFd, [&](int fd) { return CopyMaps(fd, reportFd); }) && ok;
    if (reportFd >= 0) ok = close(reportFd) == 0 && ok;
    state.reportFailed = ok ? FALSE : TRUE;
}

bool LoadState(const std::string& folder, CR_CRASH_STATE& state) {
    state = CR_CRASH_STATE{};
    CopyText(state.folder, sizeof state.folder, folder.c_str());
    // A folder text that is too long skips FillPaths, so fileCount stays 0 and reportFile empty;
    // access then fails and reportFailed is set too.
    const bool fits = folder.size() < sizeof state.folder && FillPaths(state);
    bool complete = access(state.reportFile, R_OK) == 0;
    for (UINT i = 0; i < state.fileCount; ++i)
        complete = complete && access(state.files[i].path, R_OK) == 0;
    state.reportFailed = complete ? FALSE : TRUE;
    return fits;
}

int AddUserInfo(CR_CRASH_STATE& state, const std::string& email, const std::string& description) {
    if (state.fileCount == 0) return 1;
    bool ok = true;
    std::string xml = ReadWhole(state.files[0].path, ok);
    // The closing tag inside earlier user text cannot match, because XmlEscape has replaced its
    // angle brackets. A second call adds another pair of elements after the first.
    const auto end = xml.rfind(kDescriptionEnd);
    if (!ok || end == std::string::npos) return 1;
    xml.insert(end, "  <UserEmail>" + XmlEscape(email) + "</UserEmail>\n  <ProblemDescription>" +
                        XmlEscape(description) + "</ProblemDescription>\n");
    // The description is replaced first and read back below, so a later failure returns 1 with the
    // description already changed.
    if (platform::ReplaceFile(state.files[0].path, xml) != 0) return 1;

    std::string report;
    for (UINT i = 0; i < state.fileCount; ++i) {
        char buffer[PATH_MAX + 128];
        Text header(buffer, sizeof buffer);
        FormatSectionHeader(header, state.files[i]);
        report += header.Data();
        report += ReadWhole(state.files[i].path, ok);
        report += "\n";
    }
    if (!ok) return 1;
    return platform::ReplaceFile(state.reportFile, report) == 0 ? 0 : 1;
}

}  // namespace platform::crash_report
