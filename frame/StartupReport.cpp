/*
 * Flushes the display before marking the milestone, and only while tracing is enabled.
 */
#include "frame/StartupReport.h"

#include "platform/base/StartupTrace.h"
#include "platform/ui/Backend.h"

void ReportFirstFramePresented() {
    if (!startup_trace::Enabled()) return;
    platform::ui::FlushDisplay();
    startup_trace::Mark("frame-presented");
}
