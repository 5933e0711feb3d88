// The program's XDG autostart entry ($XDG_CONFIG_HOME/autostart/vistrelle.desktop), the Linux form of the
// "Run" registry value. The value is a Windows-style command line ("<program> /tray", the program optionally
// quoted); the entry's Exec line quotes it per the desktop-entry rules.
#pragma once

#include <optional>
#include <string>

namespace platform {

std::string AutostartEntryPath();
// Writes the entry for a command line; false (with the last error) when it cannot be written.
bool WriteAutostartEntry(const std::string& commandLine);
// The command line of an enabled entry, or nothing when there is none (or it is hidden or disabled).
std::optional<std::string> ReadAutostartEntry();
// True when an entry was removed.
bool DeleteAutostartEntry();

}  // namespace platform
