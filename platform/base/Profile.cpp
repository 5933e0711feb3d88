/*
 * Serves the Windows INI profile calls from files on disk, with nothing kept between calls. A read
 * turns the file name into a path, parses the whole file under the process-wide lock and answers
 * from that private copy. A write checks its names, takes the same lock and then a folder lock,
 * loads the file again, edits the document and replaces the file's content. Results leave through
 * two copiers, one for single values and one for lists, which stay within the caller's size.
 */
#include "platform/base/Profile.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/Errors.h"
#include "platform/base/Files.h"
#include "platform/base/Folders.h"
#include "platform/base/IniDocument.h"
#include "platform/base/Text.h"

namespace {

constexpr std::string_view kBlanks = " \t";

// A bare file name lives in the settings folder, as Windows keeps such files in its own folder.
std::optional<std::string> ProfilePath(LPCSTR fileName) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    // A name is bare when it has neither separator nor drive: "app.ini" goes to the settings
    // folder, "./app.ini" and "C:app.ini" are converted as paths. EnsureSettingsFolder repeats
    // this test, so the two must change together.
    if (!std::strpbrk(fileName, "/\\") && !(fileName[0] && fileName[1] == ':')) {
        return platform::ConfigHome() + "/Vistrelle/" + fileName;
    }
    return platform::ToNativePath(fileName);
}

// The settings folder is made on the first write of a bare file name.
void EnsureSettingsFolder(LPCSTR fileName) {
    if (!std::strpbrk(fileName, "/\\") && !(fileName[0] && fileName[1] == ':')) {
        platform::CreateFolderChain(platform::ConfigHome() + "/Vistrelle");
    }
}

// Callers hold IniFileLock. A file that yields no content parses as an empty document: reads then
// give defaults or empty lists, and a write starts from nothing.
platform::IniDocument Load(const std::string& path) {
    const auto content = platform::ReadWholeFile(path);
    return platform::IniDocument::Parse(content ? *content : std::string());
}

std::string TrimRight(std::string text) {
    const auto end = text.find_last_not_of(kBlanks);
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

// Copies a value into the caller's buffer: a cut keeps whole UTF-8 sequences. Returns the bytes copied.
DWORD CopyValue(const std::string& value, LPSTR buffer, DWORD size) {
    // The size must be at least 1, or size - 1 would wrap round. With size 4, "abcdef" is stored
    // as "abc" and 3 is returned.
    const std::size_t length = platform::Utf8PrefixLength(value, size - 1);
    std::memcpy(buffer, value.data(), length);
    buffer[length] = '\0';
    return static_cast<DWORD>(length);
}

// Copies a list as "a\0b\0\0". When it does not fit, the last item that fits is cut and the list still ends
// with two nulls; the result is then size - 2, as Windows reports it.
DWORD CopyList(const std::vector<std::string>& items, LPSTR buffer, DWORD size) {
    if (size < 2) {
        if (size == 1) buffer[0] = '\0';
        return 0;
    }
    std::size_t pos = 0;
    for (const auto& item : items) {
        // The 2 covers the item's own null and the list's final one. With "ab", "cd" and size 6,
        // the first item moves pos to 3; the second would need 7, so room is 1, the buffer becomes
        // "ab\0c\0\0" and 4 is returned.
        if (pos + item.size() + 2 > size) {
            // An item that ended at size - 1 leaves no room: only the second null goes in.
            const std::size_t room = pos + 2 < size ? size - 2 - pos : 0;
            const std::size_t length = platform::Utf8PrefixLength(item, room);
            std::memcpy(buffer + pos, item.data(), length);
            std::memset(buffer + pos + length, 0, size - pos - length);
            return size - 2;
        }
        std::memcpy(buffer + pos, item.data(), item.size());
        pos += item.size();
        buffer[pos++] = '\0';
    }
    buffer[pos] = '\0';
    if (pos == 0 && size > 1) buffer[1] = '\0';
    return static_cast<DWORD>(pos);
}

// Names and values written must not be able to change the file's structure.
bool IsValidName(LPCSTR name) {
    return name && !std::strpbrk(name, "\r\n") && !std::strchr(name, '=');
}
// A "]" would end the section header early. Null is refused here, so a write without a section
// fails unless it is the all-null flush.
bool IsValidSection(LPCSTR name) {
    return name && !std::strpbrk(name, "\r\n]");
}

// The rest of a broken value would be read as a line of its own, so "a\nb" is stored as "a b".
std::string SingleLine(std::string_view value) {
    std::string out(value);
    for (char& c : out) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return out;
}

// Parsing stops at the first character that does not fit, and no digits give 0: "-12abc" gives
// 4294967284, the unsigned form of -12, and "0x1F" gives 31.
UINT ParseProfileInt(const std::string& text) {
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    unsigned long long value = 0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        for (p += 2; std::isxdigit(static_cast<unsigned char>(*p)); ++p) {
            value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(*p))
                                                           ? *p - '0'
                                                           : (*p | 0x20) - 'a' + 10);
            // Keeping the low 32 bits at each step stops long input from overflowing the
            // accumulator; the decimal loop does the same, so "4294967297" gives 1.
            value &= 0xFFFFFFFFull;
        }
    } else {
        for (; *p >= '0' && *p <= '9'; ++p)
            value = (value * 10 + static_cast<unsigned>(*p - '0')) & 0xFFFFFFFFull;
    }
    const auto result = static_cast<UINT>(value);
    return negative ? 0u - result : result;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName) {
    if (!buffer || size == 0) return 0;
    const auto path = ProfilePath(fileName);
    // Without a usable path this document stays empty, so lists come back empty and a key gives
    // its default.
    platform::IniDocument doc;
    if (path) {
        std::lock_guard lock(platform::IniFileLock());
        doc = Load(*path);
    }
    if (!section) return CopyList(doc.SectionNames(), buffer, size);
    if (!key) {
        std::vector<std::string> keys;
        for (const auto& entry : doc.Entries(section))
            keys.push_back(entry.first);
        return CopyList(keys, buffer, size);
    }
    const auto value = doc.Get(section, key);
    if (value) {
        // The last error tells an empty stored value from a missing one, which a caller cannot see
        // in the buffer.
        SetLastError(ERROR_SUCCESS);
        return CopyValue(*value, buffer, size);
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return CopyValue(TrimRight(defaultValue ? defaultValue : ""), buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
    if (!section || !key) return static_cast<UINT>(defaultValue);
    const auto path = ProfilePath(fileName);
    if (!path) return static_cast<UINT>(defaultValue);
    std::optional<std::string> value;
    {
        std::lock_guard lock(platform::IniFileLock());
        value = Load(*path).Get(section, key);
    }
    // A key that exists but holds no number gives 0, not the default.
    return value ? ParseProfileInt(*value) : static_cast<UINT>(defaultValue);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    if (!section && !key && !value) return TRUE;  // a cache flush: nothing is cached
    if (!IsValidSection(section) || (key && !IsValidName(key))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto path = ProfilePath(fileName);
    if (!path) return FALSE;
    // Both locks come before the load, so the edit is applied to the newest content; loading
    // earlier could drop a change another writer makes in between. The folder is made first
    // because a file cannot be written into a missing one.
    std::lock_guard lock(platform::IniFileLock());
    EnsureSettingsFolder(fileName);
    const platform::FolderLock folderLock(*path);
    platform::IniDocument doc = Load(*path);
    bool changed = true;
    if (!key) {
        changed = doc.DeleteSection(section);
    } else if (!value) {
        changed = doc.DeleteKey(section, key);
    } else {
        doc.Set(section, key, SingleLine(value));
    }
    if (!changed) return TRUE;  // deleting what is not there leaves the file (or its absence) alone
    return platform::ReplaceFileContent(*path, doc.Serialize()) ? TRUE : FALSE;
}

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName) {
    if (!buffer || size == 0) return 0;
    const auto path = ProfilePath(fileName);
    platform::IniDocument doc;
    if (path && section) {
        std::lock_guard lock(platform::IniFileLock());
        doc = Load(*path);
    }
    return CopyList(section ? doc.SectionLines(section) : std::vector<std::string>{}, buffer, size);
}

BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR lines, LPCSTR fileName) {
    if (!IsValidSection(section)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto path = ProfilePath(fileName);
    if (!path) return FALSE;
    std::lock_guard lock(platform::IniFileLock());
    EnsureSettingsFolder(fileName);
    const platform::FolderLock folderLock(*path);
    platform::IniDocument doc = Load(*path);
    if (!lines) {
        if (!doc.DeleteSection(section)) return TRUE;
    } else {
        std::vector<std::string> items;
        // Each step skips one item and its null, and the empty string at the end stops the walk:
        // "a=1\0b=2\0\0" gives two items.
        for (const char* p = lines; *p; p += std::strlen(p) + 1)
            items.push_back(SingleLine(p));
        doc.ReplaceSection(section, items);
    }
    return platform::ReplaceFileContent(*path, doc.Serialize()) ? TRUE : FALSE;
}

DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName) {
    // The null section selects the list of names, and the other nulls are not looked at on that
    // path.
    return GetPrivateProfileStringA(nullptr, nullptr, nullptr, buffer, size, fileName);
}

UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue) {
    return GetPrivateProfileIntA(section, key, defaultValue, "win.ini");
}

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size) {
    return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, "win.ini");
}

BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value) {
    return WritePrivateProfileStringA(section, key, value, "win.ini");
}
