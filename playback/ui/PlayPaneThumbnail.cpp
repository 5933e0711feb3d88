// The play pane's thumbnail-from-frame button: the frame on screen becomes the medium's thumbnail in the
// library and in the grid.
#include <algorithm>

#include "core/db/MediaTable.h"
#include "media/display/DDrawDisplay.h"
#include "media/image/BlockBlit.h"
#include "media/signature/ColourSignature.h"
#include "playback/FramePlayer.h"
#include "playback/VideoItem.h"
#include "playback/ui/PlayPane.h"
#include "shell/app/LibraryMode.h"

namespace {

constexpr int kLocalThumbnailBox = 320;
constexpr int kCloudThumbnailBox = 128;

}  // namespace

// Does nothing without both a player and an item. Playback is halted before the grab so that the
// picture does not move on while it is taken.
void CPlayPane::UpdateThumbnailFromFrame() {
    if (!m_player || !m_item) return;
    const bool cloud = IsCloudLibraryShown();
    const bool wasPlaying = IsPlaying();
    if (wasPlaying) {
        if (cloud)
            TogglePlay();
        else
            m_player->Pause(true);
    }
    std::unique_ptr<CImgBlock> frame = GrabCurrentFrame();
    // StoreThumbnail runs before the cloud test, so a cloud medium's item gets its new picture
    // too. The grid is told only after the library table took the thumbnail, and it receives the
    // JPEG that StoreThumbnail has just encoded into the item.
    if (frame && StoreThumbnail(frame.get()) && !cloud)
        m_host.UpdateShownThumbnail(m_item->mediaId, m_item->thumbnail.get(), m_item->thumbnailSize);
    // Only the local library resumes here; a cloud medium that was playing is not started again by
    // this method.
    if (wasPlaying && !cloud) m_player->Pause(false);
    UpdatePlayButton();
}

std::unique_ptr<CImgBlock> CPlayPane::GrabCurrentFrame() {
    if (m_playerKind != PlayerKind::DShow) return m_player->GrabFrame();
    // A player without frames of its own: what the video window shows.
    m_videoWindow.UpdateWindow();
    int width = 0, height = 0;
    m_player->GetFrameSize(&width, &height);
    // Without a usable size the picture is taken as 4:3, so that ShrinkToBox still has a shape to
    // fit into the client area.
    if (width <= 0 || height <= 0) {
        width = 320;
        height = 240;
    }
    CRect client;
    m_videoWindow.GetClientRect(&client);
    RECT picture;
    ShrinkToBox(client.Height(), client.Width(), width, height, &picture);
    CRect onScreen(picture);
    m_videoWindow.ClientToScreen(&onScreen);
    // Made on the first grab and kept for later ones.
    if (!m_screenGrabber) m_screenGrabber = std::make_unique<CScreenGrabber>();
    return CScreenGrabber::GrabWindow(m_videoWindow.m_hWnd, &onScreen, m_screenGrabber.get());
}

bool CPlayPane::StoreThumbnail(CImgBlock* frame) {
    if (frame->width <= 0 || frame->height <= 0) return false;
    const int box = IsCloudLibraryShown() ? kCloudThumbnailBox : kLocalThumbnailBox;
    RECT fitted;
    ShrinkToBox(box, box, frame->width, frame->height, &fitted);
    // A very long, thin frame could shrink to nothing on its short side; the bitmap keeps at least
    // one pixel each way.
    const int width = std::max(1, static_cast<int>(fitted.right - fitted.left));
    const int height = std::max(1, static_cast<int>(fitted.bottom - fitted.top));
    auto picture = std::make_unique<CDIB>(frame->bitsPerPixel, width, height, false);
    const RECT target{0, 0, width, height};
    const RECT source{0, 0, frame->width, frame->height};
    // The scaled picture is finished before the old thumbnails are freed, so a failed stretch
    // leaves the item as it was.
    if (!StretchBltBlock(picture.get(), &target, frame, &source)) return false;
    m_item->FreeThumbnails();
    m_item->decodedPicture = std::move(picture);
    if (!m_item->EncodeThumbnails()) return false;
    ComputeImageSignature(m_item->decodedPicture.get(), m_item.get());
    // The cloud library's thumbnail goes up through the transfer windows, which this pane does not have.
    if (IsCloudLibraryShown()) return false;
    CMediaTable* table = MediaTable();
    return table && table->UpdateThumbnail(m_item.get(), m_item->Thumbnails(), FALSE);
}
