/*
 * Converts between slider and thumbnail sizes and works out the saved window size, status text and
 * border without touching a window. The results depend on the arguments alone; values outside the
 * slider's range are not clamped.
 */
#include "frame/FrameMetrics.h"

#include <cstdio>

int ThumbSizeToSliderPosition(int thumbSize) {
    // Each half covers 50 positions: size 104 gives 56 / 112 * 50 = 25, size 240 gives 80 / 160 *
    // 50 + 50 = 75.
    const double position =
        thumbSize <= 160 ? (thumbSize - 48) / 112.0 * 50.0 : (thumbSize - 160) / 160.0 * 50.0 + 50.0;
    return static_cast<int>(position);
}

int SliderPositionToThumbSize(int position) {
    // Truncation both ways can lose a step: position 1 gives size 50, which maps back to position
    // 0.
    const double size =
        position <= 50 ? position * 112.0 / 50.0 + 48.0 : (position - 50) * 160.0 / 50.0 + 160.0;
    return static_cast<int>(size);
}

CSize SavedWindowSize(const CRect& window) {
    return CSize(window.Width() - (window.left < 0 ? 4 : 0), window.Height() - (window.top < 0 ? 3 : 0));
}

std::string FormatLibraryStatus(const LibraryTotals& totals) {
    char counts[128];
    if (totals.category == 1) {
        std::snprintf(counts, sizeof counts, "%d tags %d photos %d videos", totals.categoryCount,
                      totals.photos, totals.videos);
    } else if (totals.category == 2) {
        std::snprintf(counts, sizeof counts, "%d geotags %d photos %d videos", totals.categoryCount,
                      totals.photos, totals.videos);
    } else {
        std::snprintf(counts, sizeof counts, "%d photos %d videos", totals.photos, totals.videos);
    }
    const double gigabytes = static_cast<double>(totals.totalSize) / (1ull << 30);
    const char* where = totals.cloud ? "cloud" : "disk";
    char text[192];
    // Sizes under 1 GB are shown in MB: 512 MB is 0.5 GB, truncated to 0, and prints as 512.0MB.
    if (static_cast<std::int64_t>(gigabytes) < 1) {
        std::snprintf(text, sizeof text, "%s %.1fMB on %s", counts,
                      static_cast<double>(totals.totalSize) / (1 << 20), where);
    } else {
        std::snprintf(text, sizeof text, "%s %.1fGB on %s", counts, gigabytes, where);
    }
    return text;
}

COLORREF FrameBorderColour(bool active, bool popupActive) {
    return active || popupActive ? kFrameBorderActive : kFrameBorderInactive;
}

FrameBorder FrameBorderRects(int width, int height) {
    return FrameBorder{CRect(0, 0, width, 1), CRect(0, 0, 2, height), CRect(width - 2, 0, width, height),
                       CRect(0, height - 2, width, height)};
}
