// For the start-up benchmark: the moment the main frame's first picture reached the display is a milestone
// of the start-up trace (platform/base/StartupTrace.h).
#pragma once

void ReportFirstFramePresented();
