/*
 * Keeps a registry in an INI file: a handle stands for a full key path, a key is a section and a
 * value is one encoded line. A call on a key first resolves its handle in the key table, then
 * takes the store lock, loads the file and reads or edits it; a change is saved before the call
 * returns. One value of the Run key bypasses the store and goes to the autostart entry. The store
 * lock includes the mutex that the profile functions use, and the table's own mutex is not held
 * together with it.
 */
#include "platform/base/Registry.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/Autostart.h"
#include "platform/base/Errors.h"
#include "platform/base/Folders.h"
#include "platform/base/IniDocument.h"
#include "platform/base/Text.h"

namespace {

constexpr std::string_view kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr std::string_view kRunValue = "Vistrelle";

struct Root {
    HKEY key;
    const char* name;
};
const Root kRoots[] = {{HKEY_CLASSES_ROOT, "HKCR"},
                       {HKEY_CURRENT_USER, "HKCU"},
                       {HKEY_LOCAL_MACHINE, "HKLM"},
                       {HKEY_USERS, "HKU"}};

// Open keys: handle value -> full path ("HKCU\Software\...").
class KeyTable {
  public:
    // Handles count up from 0x1004 in steps of 4 and a closed one's number is not given out again,
    // so a stale handle is not found instead of meaning another key.
    HKEY Add(std::string path) {
        std::lock_guard lock(mutex_);
        next_ += 4;
        keys_.emplace(next_, std::move(path));
        return reinterpret_cast<HKEY>(next_);
    }
    // Roots are answered without the lock, as kRoots is constant. The path is returned as a copy,
    // so it stays valid when another thread closes the handle meanwhile.
    std::optional<std::string> Find(HKEY key) {
        for (const auto& root : kRoots) {
            if (root.key == key) return std::string(root.name);
        }
        std::lock_guard lock(mutex_);
        const auto it = keys_.find(reinterpret_cast<std::uintptr_t>(key));
        if (it == keys_.end()) return std::nullopt;
        return it->second;
    }
    bool Remove(HKEY key) {
        for (const auto& root : kRoots) {
            if (root.key == key) return true;
        }
        std::lock_guard lock(mutex_);
        return keys_.erase(reinterpret_cast<std::uintptr_t>(key)) > 0;
    }

  private:
    std::mutex mutex_;
    std::uintptr_t next_ = 0x1000;
    std::unordered_map<std::uintptr_t, std::string> keys_;
};

KeyTable& Keys() {
    // The table is never destroyed, so keys can still be used by code that runs during static
    // destruction at exit.
    static auto* table = new KeyTable;
    return *table;
}

std::string StorePath() {
    return platform::ConfigHome() + "/Vistrelle/registry.ini";
}

// Serialises a read-modify-write of the store with other threads and processes.
struct StoreLock {
    // Members are initialised in this order and released in reverse, so keep it: the folder has to
    // be there before a file in it is locked or written. The mutex is not recursive: code holding
    // a StoreLock must not call a registry or profile function that takes it again.
    std::lock_guard<std::mutex> threads{platform::IniFileLock()};
    bool folderMade = platform::CreateFolderChain(platform::ConfigHome() + "/Vistrelle");
    platform::FolderLock processes{StorePath()};
};

platform::IniDocument LoadStore() {
    const auto content = platform::ReadWholeFile(StorePath());
    return platform::IniDocument::Parse(content ? *content : std::string());
}

LONG SaveStore(const platform::IniDocument& doc) {
    return platform::ReplaceFileContent(StorePath(), doc.Serialize()) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

// "a\\b\" -> "a\b": single separators, none at the ends.
std::string NormalizeSubKey(std::string_view subKey) {
    std::string out;
    for (const char c : subKey) {
        // "/" counts as a separator too, so "/Software//Foo\" becomes "Software\Foo" and both
        // spellings reach the same section.
        const char sep = c == '/' ? '\\' : c;
        if (sep == '\\' && (out.empty() || out.back() == '\\')) continue;
        out += sep;
    }
    while (!out.empty() && out.back() == '\\')
        out.pop_back();
    return out;
}

// A null or empty sub-key gives the parent itself, which lets a caller open a second handle to the
// same key.
std::string Join(const std::string& parent, LPCSTR subKey) {
    const std::string sub = NormalizeSubKey(subKey ? subKey : "");
    return sub.empty() ? parent : parent + "\\" + sub;
}

// The path below the root ("Software\..."), for matching the Run key.
std::string_view BelowRoot(std::string_view path) {
    const auto slash = path.find('\\');
    return slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
}

bool IsRunKey(const std::string& path) {
    const std::string_view root = std::string_view(path).substr(0, path.find('\\'));
    return (root == "HKCU" || root == "HKLM") && platform::EqualsIgnoreCase(BelowRoot(path), kRunKey);
}

bool IsRunValue(const std::string& path, LPCSTR name) {
    return IsRunKey(path) && name && platform::EqualsIgnoreCase(name, kRunValue);
}

bool KeyExists(const platform::IniDocument& doc, const std::string& path) {
    if (path.find('\\') == std::string::npos || IsRunKey(path))
        return true;  // roots and the Run key always exist
    // A section below the path also proves that the key exists: "HKCU\Software\A\B" is enough for
    // "HKCU\Software\A". The closing backslash keeps "HKCU\Software\AB" from counting as such a
    // section.
    const std::string prefix = platform::ToLowerAscii(path) + "\\";
    for (const auto& section : doc.SectionNames()) {
        if (platform::EqualsIgnoreCase(section, path)) return true;
        if (platform::ToLowerAscii(section).rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// Stored values: "sz:<escaped text>", "dword:<8 hex digits>", "hex(<type>):<hex bytes>".
std::string EscapeText(std::string_view text) {
    // Only blanks at the end are escaped, since reading an INI value strips them: "C:\Temp "
    // becomes "C:\\Temp\s". Blanks at the start are shielded by the "sz:" or "expand:" tag in
    // front of them.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool trailingBlank =
            (c == ' ' || c == '\t') && text.find_first_not_of(" \t", i) == std::string_view::npos;
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (trailingBlank) {
            out += c == ' ' ? "\\s" : "\\t";
        } else {
            out += c;
        }
    }
    return out;
}

std::string UnescapeText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the end is kept. An escape without a meaning of its own gives the
        // character after the backslash, which is also how a doubled backslash becomes a single
        // one.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 's' ? ' ' : c == 't' ? '\t' : c;
    }
    return out;
}

struct Value {
    DWORD type = REG_NONE;
    std::string bytes;  // REG_SZ without its terminating null
};

// The tag chosen here is what DecodeValue goes by. A REG_DWORD of 26 gives "dword:0000001a"; types
// without a form of their own keep their number, so the REG_BINARY bytes 01 ff give "hex(3):01ff".
std::string EncodeValue(const Value& value) {
    if (value.type == REG_SZ || value.type == REG_EXPAND_SZ) {
        return std::string(value.type == REG_SZ ? "sz:" : "expand:") + EscapeText(value.bytes);
    }
    if (value.type == REG_DWORD && value.bytes.size() == 4) {
        DWORD number = 0;
        std::memcpy(&number, value.bytes.data(), 4);
        char text[16];
        std::snprintf(text, sizeof text, "dword:%08x", number);
        return text;
    }
    std::string out = "hex(" + std::to_string(value.type) + "):";
    char hex[3];
    for (const char c : value.bytes) {
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
        out += hex;
    }
    return out;
}

std::optional<Value> DecodeValue(const std::string& text) {
    Value value;
    if (text.rfind("sz:", 0) == 0) return Value{REG_SZ, UnescapeText(text.substr(3))};
    if (text.rfind("expand:", 0) == 0) return Value{REG_EXPAND_SZ, UnescapeText(text.substr(7))};
    if (text.rfind("dword:", 0) == 0) {
        const auto number = static_cast<DWORD>(std::strtoul(text.c_str() + 6, nullptr, 16));
        value.type = REG_DWORD;
        value.bytes.assign(reinterpret_cast<const char*>(&number), 4);
        return value;
    }
    if (text.rfind("hex(", 0) == 0) {
        const auto close = text.find("):");
        if (close == std::string::npos) return std::nullopt;
        value.type = static_cast<DWORD>(std::strtoul(text.c_str() + 4, nullptr, 10));
        // For "hex(3):01ff" close is 5, so the digit pairs start at 7. A last digit without a
        // partner is dropped.
        for (std::size_t i = close + 2; i + 1 < text.size(); i += 2) {
            value.bytes += static_cast<char>(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16));
        }
        return value;
    }
    // RegQueryValueExA reports text without a known tag, such as a line edited by hand, as a
    // missing value.
    return std::nullopt;
}

std::string ValueKeyName(LPCSTR name) {
    return name && *name ? std::string(name) : std::string("@");
}

LONG CopyOutValue(const Value& value, LPDWORD type, LPBYTE data, LPDWORD size) {
    const bool isText = value.type == REG_SZ || value.type == REG_EXPAND_SZ;
    // Text is held without its null, so its size counts one more: "abc" needs 4 bytes. Type and
    // size are also set when the buffer is too short, so the caller can retry with a larger one.
    const auto needed = static_cast<DWORD>(value.bytes.size() + (isText ? 1 : 0));
    if (type) *type = value.type;
    if (!data) {
        if (size) *size = needed;
        return ERROR_SUCCESS;
    }
    if (!size) return ERROR_INVALID_PARAMETER;
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, value.bytes.data(), value.bytes.size());
    if (isText) data[value.bytes.size()] = 0;
    *size = needed;
    return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    const auto parent = Keys().Find(key);
    if (!parent) return ERROR_INVALID_HANDLE;
    const std::string path = Join(*parent, subKey);
    {
        // Existence is checked only here. The handle keeps just the path, so options and access
        // play no part later, and it stays in the table when its key is deleted.
        std::lock_guard lock(platform::IniFileLock());
        if (!KeyExists(LoadStore(), path)) return ERROR_FILE_NOT_FOUND;
    }
    *result = Keys().Add(path);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR className, DWORD options, REGSAM access,
                     SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    const auto parent = Keys().Find(key);
    if (!parent) return ERROR_INVALID_HANDLE;
    const std::string path = Join(*parent, subKey);
    {
        // Check and creation share one lock, so no other writer that takes it can slip in between.
        // The empty section is what makes a key without values exist; its parents need none, as
        // KeyExists finds them by prefix.
        const StoreLock lock;
        platform::IniDocument doc = LoadStore();
        const bool exists = KeyExists(doc, path);
        if (disposition) *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
        if (!exists) {
            doc.ReplaceSection(path, {});
            if (const LONG saved = SaveStore(doc); saved != ERROR_SUCCESS) return saved;
        }
    }
    *result = Keys().Add(path);
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
    const auto path = Keys().Find(key);
    if (!path) return ERROR_INVALID_HANDLE;
    std::optional<Value> value;
    std::lock_guard lock(platform::IniFileLock());
    // The Run value comes from the autostart entry alone, with no fall-back to the store, and is
    // returned as REG_SZ even if it was set as REG_EXPAND_SZ.
    if (IsRunValue(*path, valueName)) {
        if (const auto text = platform::ReadAutostartEntry()) value = Value{REG_SZ, *text};
    } else if (const auto stored = LoadStore().Get(*path, ValueKeyName(valueName))) {
        value = DecodeValue(*stored);
    }
    if (!value) return ERROR_FILE_NOT_FOUND;
    return CopyOutValue(*value, type, data, size);
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
    const auto path = Keys().Find(key);
    if (!path) return ERROR_INVALID_HANDLE;
    // These characters would split the INI line in the wrong place or pass for a section header.
    if (valueName && std::strpbrk(valueName, "=\r\n[]")) return ERROR_INVALID_PARAMETER;
    if (!data && size > 0) return ERROR_INVALID_PARAMETER;
    Value value{type, std::string(reinterpret_cast<const char*>(data), data ? size : 0)};
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        value.bytes.resize(strnlen(value.bytes.c_str(), value.bytes.size()));  // up to the first null
    } else if (type == REG_DWORD && size != 4) {
        return ERROR_INVALID_PARAMETER;
    }
    const StoreLock lock;
    if (IsRunValue(*path, valueName)) {
        if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_PARAMETER;
        return platform::WriteAutostartEntry(value.bytes) ? ERROR_SUCCESS : ERROR_CANTWRITE;
    }
    platform::IniDocument doc = LoadStore();
    doc.Set(*path, ValueKeyName(valueName), EncodeValue(value));
    return SaveStore(doc);
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName) {
    const auto path = Keys().Find(key);
    if (!path) return ERROR_INVALID_HANDLE;
    const StoreLock lock;
    if (IsRunValue(*path, valueName))
        return platform::DeleteAutostartEntry() ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    platform::IniDocument doc = LoadStore();
    if (!doc.DeleteKey(*path, ValueKeyName(valueName))) return ERROR_FILE_NOT_FOUND;
    return SaveStore(doc);
}

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    const auto parent = Keys().Find(key);
    if (!parent) return ERROR_INVALID_HANDLE;
    if (!subKey || !*subKey) return ERROR_INVALID_PARAMETER;
    const std::string path = Join(*parent, subKey);
    const StoreLock lock;
    platform::IniDocument doc = LoadStore();
    // Sub-keys are looked for before anything is deleted: while a section "HKCU\Software\A\B"
    // exists, deleting "HKCU\Software\A" is denied. A key that has only values goes together with
    // them.
    const std::string prefix = platform::ToLowerAscii(path) + "\\";
    for (const auto& section : doc.SectionNames()) {
        if (platform::ToLowerAscii(section).rfind(prefix, 0) == 0)
            return ERROR_ACCESS_DENIED;  // has sub-keys
    }
    if (!doc.DeleteSection(path)) return ERROR_FILE_NOT_FOUND;
    return SaveStore(doc);
}

// Only the table entry goes; there is nothing to flush, as changes are saved before the call that
// makes them returns. Closing a root succeeds and changes nothing.
LONG RegCloseKey(HKEY key) {
    return Keys().Remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
