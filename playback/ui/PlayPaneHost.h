// What the play pane and its video window ask of the window that hosts the single-media viewer (the main
// frame): the frame's slider and status text, the viewer's split, and the thumbnail grid behind the viewer.
#pragma once

#include <cstdint>

#include "platform/base/Types.h"

class CMedia;

class IPlayPaneHost {
  public:
    virtual ~IPlayPaneHost() = default;

    // The thumbnail size slider is disabled while a play pane exists.
    virtual void EnableSizeSlider(BOOL enable) = 0;
    // Flag 2 rewrites the status text of the medium (its date and size) once it plays.
    virtual void UpdateStatusText(const CMedia* media, int flags) = 0;
    // The size-to-video buttons: the viewer's splitter gives the video pane that width.
    virtual void SizeViewerToVideo(int width) = 0;
    // A new thumbnail (JPEG) of the medium shown, for the grid's item.
    virtual void UpdateShownThumbnail(std::int64_t mediaId, const BYTE* jpeg, int size) = 0;
    // The cloud reported the shown medium missing or incomplete: the viewer's grid item is marked so.
    virtual void MarkViewedMediaMissing() = 0;
    // A media command (6000-6050) of the video window's menu, for the grid's handler of the shown medium.
    virtual void ForwardMediaCommand(UINT commandId) = 0;
    // Pauses (TRUE) or resumes the grid's thumbnail loader while the video window's menu is up.
    virtual void PauseGridThumbLoading(BOOL pause) = 0;
};
