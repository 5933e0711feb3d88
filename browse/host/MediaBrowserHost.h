// What the media browser host and the windows it makes (the single-media browser, the earth pane and its
// marker browser) ask of the window that hosts them (the main frame): its window, status line, skin controls
// and size slider, and the panes that show a medium alone. The browser host receives it when it is made and
// hands it to what it makes.
#pragma once

#include <memory>

#include "browse/MediaPane.h"
#include "browse/model/ServedThumbnails.h"
#include "platform/base/Types.h"

class CMedia;
class CTagTree;
class CWnd;
class MediaObjectMaker;

// As IServedThumbnails: told when the earth pane's markers change what the map pages show.
class IMediaBrowserHost : public IServedThumbnails {
  public:
    virtual ~IMediaBrowserHost() = default;

    // The main window: the owner of the panes' messages (null: none).
    virtual CWnd* FrameWindow() = 0;
    // The program's maker of media objects (the picture a pane shows when no media pane is made).
    virtual const MediaObjectMaker& MediaObjects() = 0;
    // Flag 2 rewrites the date and size of the medium in the status line.
    virtual void UpdateStatusText(const CMedia* media, int flags) = 0;
    // Set while a popup of the panes is up.
    virtual void SetPopupActive(BOOL active) = 0;
    // The cloud library was changed here and is to be sent back to the cloud.
    virtual void SetWebDbDirty(BOOL dirty) = 0;
    // Whether the start-up splash still shows (the centre paints its plain background meanwhile).
    virtual BOOL IsSplashShown() = 0;
    // Enables or disables a skin control of the frame (106 attach tag, 107 geotag).
    virtual void EnableFrameControl(int id, BOOL enable) = 0;
    // The search bar's cue text follows the category shown.
    virtual void UpdateSearchCue() = 0;
    // The size slider at the position of a thumbnail size, or enabled and disabled.
    virtual void SetThumbSizeSlider(int thumbSize) = 0;
    virtual void EnableSizeSlider(BOOL enable) = 0;
    // The pane that shows a medium of the type (kPhotoMedia, kVideoMedia) in the single-media browser: a
    // visible child of parent at rect, or null when the host has none (the browser shows the picture itself).
    virtual std::unique_ptr<ISingleMediaPane> MakeMediaPane(int mediaType, CWnd* parent,
                                                            const RECT& rect) = 0;
    // Relocates a place node in the mini geotag pane (left of the mouse cursor, over the frame): -1
    // cancelled or failed, 0 nothing changed, 1 the node holds the new position.
    virtual int RelocatePlace(CTagTree* node) = 0;
};
