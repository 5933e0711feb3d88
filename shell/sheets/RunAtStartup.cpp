/*
 * Turns the log-in autostart entry on or off, and confirms a removal by looking for the entry
 * again.
 */
#include "shell/sheets/RunAtStartup.h"

#include "platform/base/Autostart.h"

bool ReadRunAtStartup() {
    return platform::ReadAutostartEntry().has_value();
}

bool SetRunAtStartup(bool on, const std::string& commandLine) {
    if (!on) {
        platform::DeleteAutostartEntry();
        return !ReadRunAtStartup();
    }
    return ReadRunAtStartup() || platform::WriteAutostartEntry(commandLine);
}
