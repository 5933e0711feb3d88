// The main frame as the host of the media browser and of what it makes: forwards to the frame.
#pragma once

#include "browse/host/MediaBrowserHost.h"

// Lets code that knows only the host interface reach the main frame and the geotag popup host.
// Both are just declared here, so including this header does not pull in the frame's own. The
// object holds no other state.
class CMyFrameWnd;
class IGeotagPopupHost;

class CFrameBrowserHost final : public IMediaBrowserHost {
  public:
    CFrameBrowserHost(CMyFrameWnd& frame, IGeotagPopupHost& geotagHost)
        : m_frame(frame), m_geotagHost(geotagHost) {}

    void ServedThumbnailsChanged() override;
    CWnd* FrameWindow() override;
    const MediaObjectMaker& MediaObjects() override;
    void UpdateStatusText(const CMedia* media, int flags) override;
    void SetPopupActive(BOOL active) override;
    void SetWebDbDirty(BOOL dirty) override;
    BOOL IsSplashShown() override;
    void EnableFrameControl(int id, BOOL enable) override;
    void UpdateSearchCue() override;
    void SetThumbSizeSlider(int thumbSize) override;
    void EnableSizeSlider(BOOL enable) override;
    std::unique_ptr<ISingleMediaPane> MakeMediaPane(int mediaType, CWnd* parent, const RECT& rect) override;
    int RelocatePlace(CTagTree* node) override;

  private:
    // Neither object is owned: both must outlive this host, as the references cannot be rebound.
    CMyFrameWnd& m_frame;
    IGeotagPopupHost& m_geotagHost;
};
