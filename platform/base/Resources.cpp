/*
 * Loads language module folders and serves their strings and raw resources through Win32-style
 * calls. LoadLibraryExA resolves a name to a folder, has ReadModuleFolder read and parse it
 * completely, and enters the result in one process-wide registry under a counted handle. The
 * lookup functions get the contents through FindModule, which takes the registry lock only long
 * enough to copy a shared pointer; the contents are constant from then on, so they are read
 * without a lock. A raw resource must be found with FindResourceA before LoadResource or
 * SizeofResource can use it, and its pointers end with the module.
 */
#include "platform/base/Resources.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/base/Errors.h"
#include "platform/base/Paths.h"

namespace platform::resources {
namespace {

// 8 << 20 is 8,388,608 bytes; a file of exactly the limit is still accepted.
constexpr off_t kMaxTextFileBytes = 8 << 20;
constexpr off_t kMaxRawFileBytes = 64 << 20;

// kMissing is kept apart from kFailed so that the caller decides whether absence matters. ReadFile
// writes no error text for kMissing, so a caller that refuses it must supply its own.
enum class Read { kOk, kMissing, kFailed };

// Reads a whole regular file of at most `limit` bytes.
Read ReadFile(const std::string& path, off_t limit, std::vector<char>& bytes, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        if (errno == ENOENT) return Read::kMissing;
        error = path + ": cannot be opened";
        return Read::kFailed;
    }
    // The check uses the open file rather than the path, so the type and size belong to the very
    // file that is read next.
    struct stat info {};
    const bool regular = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
    if (!regular || info.st_size > limit) {
        std::fclose(file);
        error = path + (regular ? ": larger than " + std::to_string(limit) + " bytes" : ": not a file");
        return Read::kFailed;
    }
    bytes.resize(static_cast<std::size_t>(info.st_size));
    // An empty file skips fread, since data() of an empty vector may be null.
    const std::size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (got != bytes.size()) {
        error = path + ": read failed";
        return Read::kFailed;
    }
    return Read::kOk;
}

// Reads one text file of the module and hands it to its parser; a missing optional file parses as empty.
template <class Result, class Parser>
bool ReadPart(const std::string& folder, const char* name, bool required, Parser parse, Result& result,
              std::string& error) {
    const std::string path = folder + "/" + name;
    std::vector<char> bytes;
    switch (ReadFile(path, kMaxTextFileBytes, bytes, error)) {
        case Read::kFailed:
            return false;
        case Read::kMissing:
            if (required) {
                error = path + ": missing";
                return false;
            }
            // The result stays as the caller made it, so an absent optional file means an empty
            // table.
            return true;
        case Read::kOk:
            break;
    }
    ParseError fault;
    if (!parse(std::string_view(bytes.data(), bytes.size()), result, fault)) {
        // Gives texts such as "<folder>/dialogs.txt:12: <message>".
        error = path + ":" + std::to_string(fault.line) + ": " + fault.message;
        return false;
    }
    return true;
}

struct LoadedModule {
    std::string folder;
    // Shared with callers of FindModule, so contents being read outlive a FreeLibrary on another
    // thread.
    std::shared_ptr<const ModuleContents> contents;
    int references = 0;
};

// The mutex guards both the map and the handle counter.
struct Registry {
    std::mutex mutex;
    std::unordered_map<ULONG_PTR, LoadedModule> modules;
    ULONG_PTR next = 0x10000000;
};

Registry& Modules() {
    static Registry registry;
    return registry;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// "enRES" -> "<program folder>/enRES"; a name with a "/" is taken as a path.
std::string ResolveModuleFolder(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    char program[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
    // A length of MAX_PATH or more means the path did not fit. The empty result makes
    // LoadLibraryExA report ERROR_MOD_NOT_FOUND.
    if (length == 0 || length >= MAX_PATH) return {};
    PathRemoveFileSpecA(program);
    return std::string(program) + "/" + name;
}

// MAKEINTRESOURCE values and "#<number>" texts name numeric ids; nothing else exists in a module.
bool NumericId(LPCSTR value, WORD& id) {
    const auto raw = reinterpret_cast<ULONG_PTR>(value);
    // A pointer value below 0x10000 is the id itself and must not be dereferenced. Null would pass
    // here as id 0, so callers test for null first.
    if ((raw >> 16) == 0) {
        id = static_cast<WORD>(raw);
        return true;
    }
    if (value[0] != '#') return false;
    unsigned long n = 0;
    const char* p = value + 1;
    if (!*p) return false;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        n = n * 10 + static_cast<unsigned long>(*p - '0');
        // Checked after each digit, so n cannot overflow however long the text is: "#65535" is
        // accepted, "#65536" is refused at its last digit.
        if (n > 0xFFFF) return false;
    }
    id = static_cast<WORD>(n);
    return true;
}

// Compares addresses and never dereferences the handle, so a stale or foreign HRSRC is not
// followed. The search is linear in the number of raw resources.
const ModuleContents::Raw* FindRaw(const ModuleContents& contents, HRSRC resource) {
    for (const ModuleContents::Raw& raw : contents.raw)
        if (reinterpret_cast<HRSRC>(const_cast<ModuleContents::Raw*>(&raw)) == resource) return &raw;
    return nullptr;
}

}  // namespace

std::shared_ptr<const ModuleContents> ReadModuleFolder(const std::string& folder, std::string& error) {
    auto contents = std::make_shared<ModuleContents>();
    contents->folder = folder;
    std::vector<RawResourceEntry> index;
    // The parts are read in this order and the first failure stops the chain, leaving its error
    // text for the caller.
    if (!ReadPart(folder, "strings.txt", true, ParseStringTable, contents->strings, error) ||
        !ReadPart(folder, "accelerators.txt", false, ParseAccelerators, contents->accelerators, error) ||
        !ReadPart(folder, "dialogs.txt", false, ParseDialogs, contents->dialogs, error) ||
        !ReadPart(folder, "resources.txt", false, ParseRawIndex, index, error))
        return nullptr;
    for (RawResourceEntry& entry : index) {
        ModuleContents::Raw raw;
        const std::string path = folder + "/" + entry.file;
        const Read read = ReadFile(path, kMaxRawFileBytes, raw.bytes, error);
        if (read != Read::kOk) {
            if (read == Read::kMissing) error = path + ": missing (named in resources.txt)";
            return nullptr;
        }
        raw.bytes.push_back('\0');  // a terminator past the data, so texts can be read as C strings
        // Moved only after entry.file has served to build the path.
        raw.entry = std::move(entry);
        // Growing the vector may move its elements. FindResourceA hands out their addresses, so
        // nothing may be added once the contents are returned.
        contents->raw.push_back(std::move(raw));
    }
    return contents;
}

// Copies the shared pointer under the lock; the caller's copy keeps the contents alive after the
// lock is released.
std::shared_ptr<const ModuleContents> FindModule(HMODULE module) {
    Registry& r = Modules();
    std::lock_guard lock(r.mutex);
    auto it = r.modules.find(reinterpret_cast<ULONG_PTR>(module));
    return it == r.modules.end() ? nullptr : it->second.contents;
}

}  // namespace platform::resources

using namespace platform::resources;

// The second and third arguments have no effect; a module is always loaded as data.
HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE, DWORD) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string folder = ResolveModuleFolder(fileName);
    // A module folder is one with a string table.
    if (folder.empty() || !IsFolder(folder) || !IsFile(folder + "/strings.txt")) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Resolves links and relative parts, so that different spellings of one folder share one
    // registry entry. If it fails, the unresolved path serves as the key.
    if (char* real = realpath(folder.c_str(), nullptr)) {
        folder = real;
        std::free(real);
    }
    Registry& r = Modules();
    {
        // The lock covers only this search and is released before the files are read, so a slow
        // load does not hold up lookups in other modules.
        std::lock_guard lock(r.mutex);
        for (auto& [handle, loaded] : r.modules)
            if (loaded.folder == folder) {
                ++loaded.references;
                return reinterpret_cast<HMODULE>(handle);
            }
    }
    std::string error;
    auto contents = ReadModuleFolder(folder, error);
    if (!contents) {
        std::fprintf(stderr, "vistrelle: module not loaded: %s\n", error.c_str());
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    // The search is repeated under the same lock as the insertion, so a folder never gets two
    // entries. The thread that comes second drops its own contents and counts up the existing
    // entry.
    std::lock_guard lock(r.mutex);
    // Another thread may have loaded the same folder meanwhile.
    for (auto& [handle, loaded] : r.modules)
        if (loaded.folder == folder) {
            ++loaded.references;
            return reinterpret_cast<HMODULE>(handle);
        }
    // The first module gets 0x10000000, the second 0x10010000.
    const ULONG_PTR handle = r.next;
    r.next += 0x10000;  // handles are never reused
    r.modules[handle] = LoadedModule{folder, std::move(contents), 1};
    return reinterpret_cast<HMODULE>(handle);
}

HMODULE LoadLibraryA(LPCSTR fileName) {
    return LoadLibraryExA(fileName, nullptr, 0);
}

BOOL FreeLibrary(HMODULE module) {
    Registry& r = Modules();
    std::lock_guard lock(r.mutex);
    auto it = r.modules.find(reinterpret_cast<ULONG_PTR>(module));
    if (it == r.modules.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // At zero the registry gives up its share of the contents. Pointers from FindResourceA and
    // LoadResource hold no share, so they must not be used after the last FreeLibrary.
    if (--it->second.references == 0) r.modules.erase(it);
    return TRUE;
}

// The returned handle is the address of the matching entry inside the module's contents. If the
// index names the same type and name twice, the first entry wins.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    const auto contents = FindModule(module);
    if (!contents) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    WORD nameId = 0, typeId = 0;
    if (!name || !type || !NumericId(type, typeId)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    if (!NumericId(name, nameId)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Tells a type the module lacks from a name missing within a known type, which set different
    // error codes.
    bool typeSeen = false;
    for (const ModuleContents::Raw& raw : contents->raw) {
        if (raw.entry.type != typeId) continue;
        typeSeen = true;
        if (raw.entry.name == nameId) return reinterpret_cast<HRSRC>(const_cast<ModuleContents::Raw*>(&raw));
    }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    const auto contents = FindModule(module);
    const ModuleContents::Raw* raw = contents ? FindRaw(*contents, resource) : nullptr;
    if (!raw) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    // Points into the module's own buffer, so the caller frees nothing and must not write to it.
    // For an empty file it points at the terminator.
    return const_cast<char*>(raw->bytes.data());
}

// LoadResource already returns the address of the bytes, so there is nothing to lock or unlock.
LPVOID LockResource(HGLOBAL data) {
    return data;
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
    const auto contents = FindModule(module);
    const ModuleContents::Raw* raw = contents ? FindRaw(*contents, resource) : nullptr;
    if (!raw) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return 0;
    }
    // Leaves out the terminator added by ReadModuleFolder: a 10-byte file is held as 11 bytes and
    // reported as 10.
    return static_cast<DWORD>(raw->bytes.size() - 1);
}

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferSize) {
    if (!buffer || bufferSize <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Emptied before the lookups, so a failure further down leaves a valid empty string.
    buffer[0] = '\0';
    const auto contents = FindModule(instance);
    if (!contents) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return 0;
    }
    auto it = contents->strings.find(id);
    if (it == contents->strings.end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // One byte is reserved for the terminator. With a 4-byte buffer and two 2-byte characters, 3
    // bytes are available, the prefix is 2, and the call returns 2.
    const std::size_t n = Utf8PrefixLength(it->second, static_cast<std::size_t>(bufferSize) - 1);
    std::memcpy(buffer, it->second.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}
