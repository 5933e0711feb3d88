// What the geotag popups ask of the window they run over (the main frame). The mini geotag pane needs only
// the popup host; the geotag window also works on the thumbnail grid's selection and the panes that show the
// places.
#pragma once

#include <cstdint>

#include "platform/base/Types.h"

class CWnd;

class IGeotagPopupHost {
  public:
    virtual ~IGeotagPopupHost() = default;
    // The window the popups run modally over.
    virtual CWnd* FrameWindow() = 0;
    // Set while a popup is up (the frame's border colour follows it).
    virtual void SetPopupActive(BOOL active) = 0;
};

class IGeotagHost : public IGeotagPopupHost {
  public:
    // How many media the thumbnail grid has selected.
    virtual int GridSelectionCount() = 0;
    // Attaches the grid's selected media to the place; false when the library did not take it.
    virtual bool AttachSelectionToPlace(std::int64_t placeId) = 0;
    // A place was added: the navigation list lays out its pages afresh and repaints.
    virtual void RefreshNavList() = 0;
    // The places changed: the earth pane's markers follow when it is visible.
    virtual void RefreshEarthMarkers() = 0;
};
