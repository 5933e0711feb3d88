// A host of the media browser that answers as a frame without panes of its own does (no splash, no media
// panes) and does nothing but give its window and tell the process's web server of served-thumbnail changes;
// tests override what they watch or steer.
#pragma once

#include <functional>

#include "browse/host/MediaBrowserHost.h"
#include "browse/web/ServedThumbnails.h"
#include "media/items/MediaObjectMaker.h"

namespace browsetest {

class FakeMediaBrowserHost : public IMediaBrowserHost {
  public:
    explicit FakeMediaBrowserHost(CWnd* window = nullptr) : window(window) {}
    void ServedThumbnailsChanged() override { ForgetServedThumbnails(); }
    CWnd* FrameWindow() override { return window; }
    // Browse is below the players: its tests make no video objects.
    const MediaObjectMaker& MediaObjects() override { return mediaObjects; }
    void UpdateStatusText(const CMedia*, int) override {}
    void SetPopupActive(BOOL) override {}
    void SetWebDbDirty(BOOL) override {}
    BOOL IsSplashShown() override { return FALSE; }
    void EnableFrameControl(int, BOOL) override {}
    void UpdateSearchCue() override {}
    void SetThumbSizeSlider(int) override {}
    void EnableSizeSlider(BOOL) override {}
    std::unique_ptr<ISingleMediaPane> MakeMediaPane(int, CWnd*, const RECT&) override { return nullptr; }
    int RelocatePlace(CTagTree* node) override { return relocate ? relocate(node) : -1; }

    CWnd* window;
    MediaObjectMaker mediaObjects = MediaObjectMaker::WithoutVideo();
    std::function<int(CTagTree* node)> relocate;  // none: every relocation is cancelled
};

}  // namespace browsetest
