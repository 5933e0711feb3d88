// The play pane's host in the tests: it notes what the pane and its video window ask of it.
#pragma once

#include <cstdint>
#include <vector>

#include "playback/ui/PlayPaneHost.h"

namespace playpane_test {

struct RecordingPlayPaneHost : IPlayPaneHost {
    std::vector<BOOL> sizeSlider;
    std::vector<int> statusFlags;
    std::vector<int> viewerWidths;
    std::vector<std::int64_t> thumbnailsShown;
    int missingMarks = 0;
    std::vector<UINT> commands;
    std::vector<BOOL> pauses;

    void EnableSizeSlider(BOOL enable) override { sizeSlider.push_back(enable); }
    void UpdateStatusText(const CMedia*, int flags) override { statusFlags.push_back(flags); }
    void SizeViewerToVideo(int width) override { viewerWidths.push_back(width); }
    void UpdateShownThumbnail(std::int64_t id, const BYTE* jpeg, int size) override {
        if (jpeg && size > 0) thumbnailsShown.push_back(id);
    }
    void MarkViewedMediaMissing() override { ++missingMarks; }
    void ForwardMediaCommand(UINT id) override { commands.push_back(id); }
    void PauseGridThumbLoading(BOOL pause) override { pauses.push_back(pause); }
};

}  // namespace playpane_test
