/*
 * Exercises the Win32 registry calls against a home folder below dir_ and checks both what reads
 * back and which file holds it. Ordinary values lead to config/Vistrelle/registry.ini, while the
 * program's value under the Run key becomes a desktop autostart entry instead. The string helpers
 * open and close a key of their own on every call, so a value they read back cannot come from a
 * handle still open from the write. Tests that care about handles, dispositions or sizes call the
 * API directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/base/Win32.h"
#include "platform/base/tests/TestSupport.h"

namespace {

using platform::testing::ReadText;
using platform::testing::WriteText;

// Used under both HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER: for this key the two roots lead to the
// same autostart entry, unlike ordinary keys.
constexpr const char* kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class RegistryTest : public platform::testing::IsolatedHomeTest {
  protected:
    std::string AutostartFile() const { return dir_ / "config/autostart/vistrelle.desktop"; }

    // Sets a REG_SZ the way the program's registry helper does: open, or create, then set with the null.
    static bool WriteString(HKEY root, const char* subKey, const char* name, const char* text) {
        HKEY key = nullptr;
        // The create is tried only when the open fails, and whichever call succeeds fills in key.
        // If both fail there is no handle to close, hence the plain return.
        if (RegOpenKeyExA(root, subKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS &&
            RegCreateKeyExA(root, subKey, 0, const_cast<char*>(""), REG_OPTION_NON_VOLATILE,
                            KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, nullptr, &key,
                            nullptr) != ERROR_SUCCESS) {
            return false;
        }
        // The size counts the terminating null, so "abc" is passed as 4 bytes; ReadString checks
        // for the same count.
        const LONG result = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                           static_cast<DWORD>(std::strlen(text) + 1));
        // Closed before the result is looked at, so a failed set does not leak the handle.
        RegCloseKey(key);
        return result == ERROR_SUCCESS;
    }

    // A missing key and a missing value both come back as nullopt, so a test that must tell them
    // apart has to call the API itself.
    static std::optional<std::string> ReadString(HKEY root, const char* subKey, const char* name) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(root, subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
        // Holds 260 characters and the null; a longer value makes the query fail and reads as
        // nullopt.
        char buffer[261] = {};
        DWORD size = sizeof buffer;
        DWORD type = 0;
        const LONG result =
            RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
        RegCloseKey(key);
        if (result != ERROR_SUCCESS) return std::nullopt;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(size, std::strlen(buffer) + 1);
        return std::string(buffer);
    }
};

TEST_F(RegistryTest, StringsAndNumbersPersistAcrossKeys) {
    // Backslashes, quotes, a line break and trailing spaces are what a store made of text lines
    // would lose first.
    const std::string tricky = "C:\\Pictures\\wall paper.bmp \"quoted\"\nline  ";
    ASSERT_TRUE(WriteString(HKEY_CURRENT_USER, "Control Panel\\Desktop", "Wallpaper", tricky.c_str()));
    // Key and value are asked for in another case than they were written in: names match
    // regardless of case.
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, "control panel\\desktop", "WALLPAPER").value_or("<none>"),
              tricky);
    EXPECT_FALSE(
        ReadString(HKEY_LOCAL_MACHINE, "Control Panel\\Desktop", "Wallpaper"));  // roots are separate

    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Vistrelle\\Settings", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    const DWORD number = 0xCAFE;
    ASSERT_EQ(RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
              ERROR_SUCCESS);
    DWORD read = 0, size = sizeof read, type = 0;
    ASSERT_EQ(RegQueryValueExA(key, "count", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(read, number);
    // Asking for the size first, then a buffer that is too small.
    ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("default"), 8),
              ERROR_SUCCESS);
    // With no buffer the call succeeds and reports the bytes needed: seven letters of "default"
    // and the null make 8.
    size = 0;
    ASSERT_EQ(RegQueryValueExA(key, nullptr, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 8u);
    char small[4];
    size = sizeof small;
    // The empty name means the same unnamed value as the null pointer above. On ERROR_MORE_DATA
    // size becomes the 8 bytes needed, not the 4 offered, so a caller can allocate and retry.
    EXPECT_EQ(RegQueryValueExA(key, "", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(RegDeleteValueA(key, "Count"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(key, "Count"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // Parents of a created key exist; unknown keys do not.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Vistrelle", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nobody", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // disposition still holds REG_CREATED_NEW_KEY from the first create, so the check below also
    // proves that this call writes it.
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Vistrelle", 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    RegCloseKey(key);
    // No key is opened between the two closes, so the handle value cannot have been given out
    // again.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "config/Vistrelle/registry.ini"));
}

TEST_F(RegistryTest, RunValueIsTheAutostartEntry) {
    EXPECT_FALSE(ReadString(HKEY_LOCAL_MACHINE, kRun, "Vistrelle"));
    const std::string program = "/opt/My Apps/vistrelle";
    // The path is written without quotes although it contains a space, so the program must be told
    // apart from its argument at " /tray", not at the first space.
    ASSERT_TRUE(WriteString(HKEY_LOCAL_MACHINE, kRun, "Vistrelle", (program + " /tray").c_str()));
    const std::string entry = ReadText(AutostartFile());
    EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(entry.find("Type=Application\n"), std::string::npos);
    EXPECT_NE(entry.find("Exec=\"/opt/My Apps/vistrelle\" /tray\n"), std::string::npos) << entry;
    // The text comes back in its quoted form, not as it was written; code comparing the two must
    // allow for that.
    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kRun, "Vistrelle").value_or("<none>"),
              "\"/opt/My Apps/vistrelle\" /tray");
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kRun, "vistrelle").value_or("<none>"),
              "\"/opt/My Apps/vistrelle\" /tray");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "config/Vistrelle/registry.ini"));  // not stored twice

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRun, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(key, "Vistrelle"), ERROR_SUCCESS);
    // Deleting the value removes the file itself, and the second delete then finds nothing.
    EXPECT_FALSE(std::filesystem::exists(AutostartFile()));
    EXPECT_EQ(RegDeleteValueA(key, "Vistrelle"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

// Each value replaces the entry of the case before. A plain path stays unquoted, a percent sign is
// doubled because it starts a field code, and a quote inside the path forces quoting. The dollar
// sign ends up behind two backslashes in the file: one from quoting the argument, doubled by the
// escaping of desktop entry strings.
TEST_F(RegistryTest, ExecLineQuotesReservedCharacters) {
    struct Case {
        const char* value;
        const char* exec;
        const char* readBack;
    };
    for (const Case& c :
         {Case{"/usr/bin/vistrelle /tray", "Exec=/usr/bin/vistrelle /tray", "/usr/bin/vistrelle /tray"},
          Case{"\"/opt/a b/v$x\" /tray", "Exec=\"/opt/a b/v\\\\$x\" /tray", "\"/opt/a b/v$x\" /tray"},
          Case{"/opt/100%/v /tray", "Exec=/opt/100%%/v /tray", "/opt/100%/v /tray"},
          Case{"/opt/q\"t/v /tray", "Exec=\"/opt/q\\\\\"t/v\" /tray", "/opt/q\"t/v /tray"}}) {
        ASSERT_TRUE(WriteString(HKEY_CURRENT_USER, kRun, "Vistrelle", c.value));
        const std::string entry = ReadText(AutostartFile());
        // The line break is part of the search, so anything extra at the end of the Exec line
        // fails the case.
        EXPECT_NE(entry.find(std::string(c.exec) + "\n"), std::string::npos) << c.value << "\n" << entry;
        EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kRun, "Vistrelle").value_or("<none>"), c.readBack);
    }
}

// Hidden=true is how a desktop entry is marked as deleted. The rest of the entry is well formed,
// so that line alone must make the value absent.
TEST_F(RegistryTest, DisabledAutostartEntryReadsAsAbsent) {
    std::filesystem::create_directories(dir_ / "config/autostart");
    WriteText(AutostartFile(),
              "[Desktop Entry]\nType=Application\nExec=/usr/bin/vistrelle /tray\nHidden=true\n");
    EXPECT_FALSE(ReadString(HKEY_LOCAL_MACHINE, kRun, "Vistrelle"));
}

}  // namespace
