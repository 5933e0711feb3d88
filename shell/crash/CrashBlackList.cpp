#include "shell/crash/CrashBlackList.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

#include "core/db/BlackList.h"
#include "platform/system/SignalSafeText.h"

namespace crash {
namespace {

namespace safe = platform::signal_safe;

constexpr std::size_t kMaxFile = 256 * 1024;
constexpr int kMaxKeys = 8192;
constexpr const char* kSection = "BlackName";

// Static: the crash path has no heap and its stack may be small.
char g_file[kMaxFile + 1];
bool g_keyUsed[kMaxKeys];
char g_tempPath[PATH_MAX];
char g_value[2 * PATH_MAX + 8];  // the path as the INI line holds it (EncodeBlackListValue)
char g_entry[2 * PATH_MAX + 64];

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// [begin, end) with blanks at both ends taken off.
void Trim(const char*& begin, const char*& end) {
    while (begin < end && IsBlank(*begin))
        ++begin;
    while (end > begin && IsBlank(end[-1]))
        --end;
}

bool EqualsIgnoringCase(const char* begin, const char* end, const char* text) {
    for (; begin < end; ++begin, ++text)
        if (!*text || Lower(*begin) != Lower(*text)) return false;
    return !*text;
}

bool Equals(const char* begin, const char* end, const char* text) {
    for (; begin < end; ++begin, ++text)
        if (!*text || *begin != *text) return false;
    return !*text;
}

// What the section holds, and where a new line goes.
struct SectionScan {
    bool found = false;
    bool listed = false;
    std::size_t insertAt = 0;  // after the section's last non-blank line (or the file's end)
    bool crlf = false;
};

void ScanKeyLine(const char* begin, const char* end, const char* path, SectionScan& scan) {
    const char* equals = begin;
    while (equals < end && *equals != '=')
        ++equals;
    if (equals == end) return;
    const char* keyBegin = begin;
    const char* keyEnd = equals;
    Trim(keyBegin, keyEnd);
    int key = 0;
    bool number = keyBegin < keyEnd;
    for (const char* c = keyBegin; c < keyEnd && number; ++c) {
        number = *c >= '0' && *c <= '9' && key < kMaxKeys;
        key = key * 10 + (*c - '0');
    }
    if (number && key < kMaxKeys) g_keyUsed[key] = true;
    const char* valueBegin = equals + 1;
    const char* valueEnd = end;
    Trim(valueBegin, valueEnd);
    if (valueEnd - valueBegin >= 2 && *valueBegin == '"' && valueEnd[-1] == '"') {
        ++valueBegin;
        --valueEnd;
    }
    if (Equals(valueBegin, valueEnd, path)) scan.listed = true;
}

SectionScan Scan(std::size_t size, const char* path) {
    SectionScan scan;
    scan.insertAt = size;
    bool inSection = false;
    for (std::size_t start = 0; start < size;) {
        std::size_t stop = start;
        while (stop < size && g_file[stop] != '\n')
            ++stop;
        if (stop < size && stop > start && g_file[stop - 1] == '\r') scan.crlf = true;
        const std::size_t next = stop < size ? stop + 1 : size;
        const char* begin = g_file + start;
        const char* end = g_file + stop;
        Trim(begin, end);
        if (begin < end && *begin == '[') {
            const char* close = begin;
            while (close < end && *close != ']')
                ++close;
            // Only the first section of the name counts, as the reader has it.
            inSection = !scan.found && EqualsIgnoringCase(begin + 1, close, kSection);
            if (inSection) {
                scan.found = true;
                scan.insertAt = next;
            }
        } else if (inSection && begin < end && *begin != ';') {
            ScanKeyLine(begin, end, path, scan);
            scan.insertAt = next;
        }
        start = next;
    }
    return scan;
}

// Reads the whole file into g_file; its size, or -1 when it is too large or unreadable (a missing file is
// empty).
long ReadFile(const char* iniPath) {
    const int fd = open(iniPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? 0 : -1;
    std::size_t size = 0;
    for (;;) {
        const ssize_t n = read(fd, g_file + size, kMaxFile + 1 - size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        size += static_cast<std::size_t>(n);
        if (size > kMaxFile) break;
    }
    close(fd);
    return size > kMaxFile ? -1 : static_cast<long>(size);
}

}  // namespace

bool AddToBlackListFile(const char* iniPath, const char* path) {
    if (!iniPath || !*iniPath || !path || !*path) return false;
    for (bool& used : g_keyUsed)
        used = false;
    const long read = ReadFile(iniPath);
    if (read < 0) return false;
    const auto size = static_cast<std::size_t>(read);
    if (!EncodeBlackListValue(path, g_value, sizeof g_value)) return false;
    // A quoted value is compared without its quotes, as the scan reads it; an encoded one as it stands.
    const SectionScan scan = Scan(size, g_value[0] == '"' ? path : g_value);
    if (scan.listed) return true;
    int key = 0;
    while (key < kMaxKeys && g_keyUsed[key])
        ++key;
    if (key == kMaxKeys) return false;

    const char* eol = scan.crlf ? "\r\n" : "\n";
    safe::Text entry(g_entry, sizeof g_entry);
    // A last line without its end gets one before anything follows it.
    if (scan.insertAt > 0 && g_file[scan.insertAt - 1] != '\n') entry.Add(eol);
    if (!scan.found) entry.Add("[").Add(kSection).Add("]").Add(eol);
    entry.Add("").AddDecimal(key).Add("=").Add(g_value).Add(eol);
    safe::Text temp(g_tempPath, sizeof g_tempPath);
    temp.Add(iniPath).Add(".crash");
    if (entry.Truncated() || temp.Truncated()) return false;

    const int fd = open(g_tempPath, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = safe::WriteAll(fd, g_file, scan.insertAt) &&
                         safe::WriteAll(fd, entry.Data(), entry.Size()) &&
                         safe::WriteAll(fd, g_file + scan.insertAt, size - scan.insertAt) && fsync(fd) == 0;
    close(fd);
    if (!written || rename(g_tempPath, iniPath) != 0) {
        unlink(g_tempPath);
        return false;
    }
    return true;
}

}  // namespace crash
