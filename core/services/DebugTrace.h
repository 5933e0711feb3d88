// The trace file of display failures: "trace.txt" in the per-user state folder ($XDG_STATE_HOME/Vistrelle,
// or $VISTRELLE_HOME/state/Vistrelle). The first line of a run starts the file afresh; later lines append.
#pragma once
#include <string>

// Appends one line: 16 spaces per indent level (at most 50 levels), then the formatted text; the line is cut
// at 2047 characters. Failures are ignored.
void DebugTrace(int indentLevel, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The trace file's path.
std::string DebugTracePath();
