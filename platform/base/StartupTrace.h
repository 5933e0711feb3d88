// Start-up milestones for the cold-start benchmark and traces of a slow start: when VISTRELLE_STARTUP_REPORT
// names a file, each milestone is appended to it as a line "<CLOCK_MONOTONIC nanoseconds> <name> <processor
// nanoseconds>": the first a clock every process shares, so the benchmark can subtract the moment it started
// the process; the last the processor time of the whole process so far, which tells work from waiting on a
// busy machine. Without the variable a milestone costs one check of a cached flag.
#pragma once

namespace startup_trace {

// True when milestones are being written.
bool Enabled();
// Appends the milestone now (one line, written through at once so a reader polling the file sees it).
void Mark(const char* milestone);

}  // namespace startup_trace
