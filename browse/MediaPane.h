// The pane the single-media browser opens a medium in: the image edit pane for a photo, the play pane for a
// video. They live in the modules above browse, and the main frame makes them
// (IMediaBrowserHost::MakeMediaPane); without them the browser shows the picture itself (CPicturePane).
#pragma once

#include <cstdint>

#include "platform/base/Types.h"

class CWnd;

class ISingleMediaPane {
  public:
    virtual ~ISingleMediaPane() = default;
    // The pane's window, a child of the single-media browser.
    virtual CWnd* Window() = 0;
    // Opens the medium (scene 0 for the media of the library); 0 when it cannot be shown.
    virtual BOOL OpenMedia(std::int64_t mediaId, int scene) = 0;
    // Stops what the pane plays or loads.
    virtual void CloseMedia() {}
    // ---- editor rotate hook ----
    // The grid's rotate command for the medium the pane shows: true when the pane turned it itself (the
    // image edit pane rotates through its own steps and shows the result); false leaves it to the grid.
    virtual bool RotateShownImage(bool /*counterClockwise*/) { return false; }
};

// Media types of the library.
inline constexpr int kPhotoMedia = 0;
inline constexpr int kVideoMedia = 1;
