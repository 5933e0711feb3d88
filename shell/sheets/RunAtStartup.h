// Starting the program when the user logs in: the user's XDG autostart entry (never a machine-wide one).
#pragma once

#include <string>

// Whether the user's entry exists (and is enabled).
bool ReadRunAtStartup();
// On writes the entry for the command line unless one exists already; off removes it. False when the
// change could not be made.
bool SetRunAtStartup(bool on, const std::string& commandLine);
