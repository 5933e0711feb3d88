// Accelerator tables: loaded tables are cached per module and table id, made ones live until destroyed.
#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/ui/Resources.h"

namespace {

// Keeps accelerator tables behind integer handles and turns key-down messages into WM_COMMAND.
// Loading and creating both end in AddTableLocked, which stores the entries under a new handle;
// copying, translating and destroying look that handle up again. The one Tables object is shared
// by all threads, so its maps and counter are touched only while its mutex is held.
struct Tables {
    std::mutex mutex;
    std::unordered_map<ULONG_PTR, std::vector<ACCEL>> tables;
    std::map<std::pair<ULONG_PTR, UINT>, ULONG_PTR> loaded;  // (module, table id) -> handle
    ULONG_PTR next = 0x1000;
};

Tables& AllTables() {
    static Tables tables;
    return tables;
}

// The caller must hold t.mutex. Handles count up by 4 (0x1000, 0x1004, 0x1008) and a destroyed one
// is not handed out again, so a stale handle finds no table.
HACCEL AddTableLocked(Tables& t, std::vector<ACCEL> entries) {
    const ULONG_PTR handle = t.next;
    t.next += 4;
    t.tables.emplace(handle, std::move(entries));
    return reinterpret_cast<HACCEL>(handle);
}

bool KeyIsDown(int vk) {
    // GetKeyState reports a held key in the high bit; the low bit is only the toggle state.
    return (GetKeyState(vk) & 0x8000) != 0;
}

}  // namespace

HACCEL LoadAcceleratorsA(HINSTANCE module, LPCSTR name) {
    const auto contents = platform::resources::FindModule(module);
    if (!contents) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    // Only integer ids can match: a name given as a string pointer fails here.
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
    std::vector<ACCEL> entries;
    for (const auto& e : contents->accelerators)
        if (e.table == id)
            entries.push_back(ACCEL{static_cast<BYTE>(FVIRTKEY | (e.control ? FCONTROL : 0) |
                                                      (e.shift ? FSHIFT : 0) | (e.alt ? FALT : 0)),
                                    e.key, e.command});
    if (entries.empty()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    Tables& t = AllTables();
    std::lock_guard lock(t.mutex);
    const auto key = std::make_pair(reinterpret_cast<ULONG_PTR>(module), id);
    // A repeated load returns the handle of the first one, and the entries just collected are
    // dropped.
    if (auto it = t.loaded.find(key); it != t.loaded.end() && t.tables.count(it->second))
        return reinterpret_cast<HACCEL>(it->second);
    HACCEL handle = AddTableLocked(t, std::move(entries));
    t.loaded[key] = reinterpret_cast<ULONG_PTR>(handle);
    return handle;
}

HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count) {
    if (!entries || count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Tables& t = AllTables();
    std::lock_guard lock(t.mutex);
    return AddTableLocked(t, std::vector<ACCEL>(entries, entries + count));
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    Tables& t = AllTables();
    std::lock_guard lock(t.mutex);
    const auto handle = reinterpret_cast<ULONG_PTR>(table);
    if (!t.tables.erase(handle)) return FALSE;
    // The cache entry goes with the table, so the next load of that id builds a new one.
    std::erase_if(t.loaded, [&](const auto& entry) { return entry.second == handle; });
    return TRUE;
}

int CopyAcceleratorTableA(HACCEL table, LPACCEL entries, int count) {
    Tables& t = AllTables();
    std::lock_guard lock(t.mutex);
    auto it = t.tables.find(reinterpret_cast<ULONG_PTR>(table));
    if (it == t.tables.end()) return 0;
    const int size = static_cast<int>(it->second.size());
    // A null buffer asks for the size. Otherwise a table of 5 entries with count 3 copies 3 and
    // returns 3.
    if (!entries) return size;
    const int n = std::min(size, count);
    for (int i = 0; i < n; ++i)
        entries[i] = it->second[i];
    return n;
}

int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg) {
    if (!hwnd || !msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return 0;
    const BYTE state =
        static_cast<BYTE>((KeyIsDown(VK_CONTROL) ? FCONTROL : 0) | (KeyIsDown(VK_SHIFT) ? FSHIFT : 0) |
                          (KeyIsDown(VK_MENU) ? FALT : 0));
    WORD command = 0;
    {
        Tables& t = AllTables();
        std::lock_guard lock(t.mutex);
        auto it = t.tables.find(reinterpret_cast<ULONG_PTR>(table));
        if (it == t.tables.end()) return 0;
        bool found = false;
        for (const ACCEL& a : it->second) {
            if (!(a.fVirt & FVIRTKEY) || a.key != msg->wParam) continue;
            // Modifiers must match exactly: with Ctrl and Shift both down, an entry for Ctrl alone
            // is passed over. Among equal entries the first wins.
            if ((a.fVirt & (FCONTROL | FSHIFT | FALT)) != state) continue;
            command = a.cmd;
            found = true;
            break;
        }
        if (!found) return 0;
    }
    // The window procedure runs without the table lock.
    SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(command, 1), 0);
    return 1;
}
