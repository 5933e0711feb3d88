/*
 * Reads the autostart value and writes registry texts, with each opened key held by a ScopedKey so
 * that every return path closes it. Reading opens the key for queries alone and tells a missing
 * value from one too long for the buffer. Writing tries to open the key first and creates it when
 * that fails.
 */
#include "core/services/RegistryUtils.h"

#include <cstring>

#include "platform/base/Win32.h"

namespace {
constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kRunValueName = "Vistrelle";

// Closes the key when the scope ends.
class ScopedKey {
  public:
    ScopedKey() = default;
    ~ScopedKey() {
        if (key) RegCloseKey(key);
    }
    ScopedKey(const ScopedKey&) = delete;
    ScopedKey& operator=(const ScopedKey&) = delete;
    // Receives the handle from an open or create call. Use it again only while no key is held,
    // since overwriting a held handle would lose it unclosed.
    HKEY* Out() { return &key; }
    HKEY Get() const { return key; }

  private:
    HKEY key = nullptr;
};

}  // namespace

bool ReadRunAtStartup(char* buffer) {
    if (buffer) buffer[0] = '\0';
    ScopedKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_QUERY_VALUE, key.Out()) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    // With a null buffer the size is 0 and the query merely tests whether the value exists.
    DWORD size = buffer ? kRunValueBufferSize : 0;
    const LONG result =
        RegQueryValueExA(key.Get(), kRunValueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    // A stored registry text need not end in a null, so the last byte is forced to one.
    if (buffer) buffer[kRunValueBufferSize - 1] = '\0';
    // A value longer than the buffer still exists; the buffer then holds nothing useful, so leave it empty.
    if (result == ERROR_MORE_DATA) {
        if (buffer) buffer[0] = '\0';
        return true;
    }
    return result == ERROR_SUCCESS;
}

bool WriteRegistryString(HKEY root, const char* subKey, const char* valueName, const char* text) {
    if (!text) return false;
    ScopedKey key;
    if (RegOpenKeyExA(root, subKey, 0, KEY_SET_VALUE, key.Out()) != ERROR_SUCCESS) {
        DWORD disposition = 0;
        char emptyClass[] = "";
        if (RegCreateKeyExA(root, subKey, 0, emptyClass, REG_OPTION_NON_VOLATILE,
                            KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, nullptr, key.Out(),
                            &disposition) != ERROR_SUCCESS) {
            return false;
        }
    }
    // REG_SZ data includes the terminator in its size: "abc" is written as 4 bytes.
    const auto size = static_cast<DWORD>(std::strlen(text) + 1);
    return RegSetValueExA(key.Get(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size) ==
           ERROR_SUCCESS;
}
