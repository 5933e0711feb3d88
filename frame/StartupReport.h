// For the start-up benchmark: when VISTRELLE_STARTUP_REPORT names a file, the moment the main frame's first
// picture reached the display is written there as CLOCK_MONOTONIC nanoseconds (a clock every process shares).
#pragma once

void ReportFirstFramePresented();
