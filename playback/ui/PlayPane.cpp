/*
 * Opens one medium in the viewer, builds an item and a player for it, and turns control bar input
 * into player calls. OpenMedia closes what was open, then either BuildPlayer fills the item from
 * the local table or the cloud path does; StartPlayerOnItem picks the player and starts it. The
 * player reports back by window messages, and OnPlayerPosition moves the slider and the clock from
 * them. m_busy mutes those reports while a start, seek, scene change or stop is under way. The
 * player reads from the item by plain pointer, so the player has to go before the item does.
 */
#include "playback/ui/PlayPane.h"

#include "cloud/worker/MediaDownloadWorker.h"
#include "cloud/worker/TransferMessages.h"
#include "core/db/MediaTable.h"
#include "media/display/DDrawDisplay.h"
#include "media/files/MediaFileType.h"
#include "platform/av/SoundDevice.h"
#include "playback/DShowPlayer.h"
#include "playback/FramePlayer.h"
#include "playback/PlayerMessages.h"
#include "playback/VideoItem.h"
#include "playback/VideoPlayer.h"
#include "playback/ui/CloudStream.h"
#include "shell/app/LibraryMode.h"
#include "shell/app/SharedLibrary.h"
#include "shell/popups/BalloonMsg.h"
#include "shell/popups/TipPopupWnd.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinClassTables.h"
#include "shell/skin/SkinSlider.h"

namespace {

// The wait cursor for the length of a scope.
class WaitCursor {
  public:
    WaitCursor() : m_previous(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(m_previous); }
    // Not copyable: a second destructor would restore the cursor again, perhaps over one set
    // since.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    HCURSOR m_previous;
};

// The pane's messages from players, streaming and transfers, drained when a medium closes.
constexpr UINT kPaneMessagesFirst = 0xAFF0;
constexpr UINT kPaneMessagesLast = 0xBFF6;

// These types are candidates for the frame player; ChoosePlayer still tests the file itself with
// IsMpegProgramStream.
constexpr bool IsMpegProgramType(MediaFileType code) {
    return code == kMediaTypeMpeg || code == kMediaTypeMod;
}

constexpr bool IsDShowType(MediaFileType code) {
    return code == kMediaTypeWmv || code == kMediaTypeWmv + 1;
}

}  // namespace

// The command range covers ids 110 and 111, so both size buttons reach ResizeToVideo, which tells
// them apart by the id.
BEGIN_MESSAGE_MAP(CPlayPane, CSkinWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_HSCROLL()
ON_MESSAGE(WM_PLAYER_POSITION, OnPlayerPosition)
ON_COMMAND(CPlayPane::kVolumeButton, ShowVolumeControl)
ON_COMMAND(CPlayPane::kPlayButton, TogglePlay)
ON_COMMAND(CPlayPane::kStopButton, Stop)
ON_COMMAND_RANGE(CPlayPane::kActualSize, CPlayPane::kDoubleSize, ResizeToVideo)
ON_COMMAND(CPlayPane::kThumbnailFromFrame, UpdateThumbnailFromFrame)
ON_MESSAGE(WM_PLAYER_BUFFERING, OnBuffering)
ON_MESSAGE(WM_PLAYER_STREAM_SEEKED, OnStreamSeeked)
ON_MESSAGE(cloud::WM_TRANSFER_PROGRESS, OnTransferProgress)
ON_MESSAGE(cloud::WM_TRANSFER_ITEM_DONE, OnPieceDone)
ON_MESSAGE(cloud::WM_DOWNLOAD_STARTED, OnDownloadStarted)
END_MESSAGE_MAP()

CPlayPane::CPlayPane(IPlayPaneHost& host, std::string volumeIniPath)
    : CSkinWnd("VideoPlayer", kPlayPaneClasses), m_host(host), m_volume(this, std::move(volumeIniPath)) {
    // The size slider is off while the pane exists; the destructor turns it on again unless the
    // cloud library is shown.
    m_host.EnableSizeSlider(FALSE);
}

// The order matters. Streaming and its seek thread end first, then the player closes, then the
// item it reads from goes, and last the windows whose handles the player was given.
CPlayPane::~CPlayPane() {
    StopCloudDownload();
    m_waitPopup.reset();
    m_dimOverlay.reset();
    if (m_player) m_player->Close(false);
    m_player.reset();
    m_item.reset();
    m_videoWindow.DestroyWindow();
    m_timeDisplay.Destroy();
    m_volume.DestroyWindow();
    DestroyWindow();
    if (!IsCloudLibraryShown()) m_host.EnableSizeSlider(TRUE);
}

BOOL CPlayPane::Create(CWnd* parent, const RECT& rect) {
    return CreateChild(WS_VISIBLE, &rect, parent);
}

CSkinSlider* CPlayPane::SeekSlider() const {
    return dynamic_cast<CSkinSlider*>(m_layout->GetControl(kSeekSlider));
}

CGraphButton* CPlayPane::Button(UINT id) const {
    return dynamic_cast<CGraphButton*>(m_layout->GetControl(static_cast<int>(id)));
}

CMediaTable* CPlayPane::MediaTable() {
    return SharedLibrary().LocalMedia();
}

// Returning -1 makes window creation fail. A skin without "PlayRect" or "Rect_Time" is accepted,
// and the pane then has no video window or clock, which is why later code tests the video window's
// handle.
int CPlayPane::OnCreate(LPCREATESTRUCT cs) {
    if (CSkinWnd::OnCreate(cs) == -1) return -1;
    // The range is fixed at 0 to 65535 whatever the medium's length; positions are scaled to it as
    // a share of the duration.
    if (CSkinSlider* slider = SeekSlider()) slider->SetRange(0, kSeekRange);
    RECT area{0, 0, 0, 0};
    if (m_layout->GetItemRect("PlayRect", &area, nullptr) && !m_videoWindow.Create(this, area)) return -1;
    RECT time{0, 0, 0, 0};
    if (m_layout->GetItemRect("Rect_Time", &time, nullptr)) m_timeDisplay.Create(time.left, time.top, this);
    if (m_volume.CreateLayeredPopup(this)) ::SetLayeredWindowAttributes(m_volume.m_hWnd, 0, 128, LWA_ALPHA);
    if (CGraphButton* sound = Button(kVolumeButton)) sound->SetCheck(m_volume.Settings().muted);
    UpdatePlayButton();
    return 0;
}

void CPlayPane::OnSize(UINT type, int width, int height) {
    CSkinWnd::OnSize(type, width, height);
    // The video keeps its top left corner and takes the full width above the control bar: a height
    // of 600 leaves 565 for the picture, and a height below 35 gives 0 instead of a negative size.
    if (m_videoWindow.m_hWnd) {
        CRect area;
        m_videoWindow.GetWindowRect(&area);
        ScreenToClient(&area);
        m_videoWindow.SetWindowPos(nullptr, area.left, area.top, width,
                                   std::max(0, height - kControlBarHeight), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    m_timeDisplay.Move(width - 90, height - 21);
    // The overlay is a popup in screen coordinates, so it doesn't follow the pane by itself and is
    // moved here.
    if (m_dimOverlay && m_dimOverlay->m_hWnd) {
        CRect area;
        GetWindowRect(&area);
        m_dimOverlay->MoveWindow(&area);
    }
    if (m_waitPopup && m_waitPopup->m_hWnd) m_waitPopup->Reposition(-1, -1);
}

// ---- opening and closing ----

bool CPlayPane::OpenMedia(std::int64_t mediaId, const PlaySceneSource* scene) {
    if (mediaId < 0) return false;
    // With a scene, mediaId is an index into the medium's scene list and scene->mediaId names the
    // medium: mediaId 2 with scene->mediaId 40 means the third scene of medium 40. If medium 40 is
    // already open by scene, its player is kept and moved.
    if (scene && m_item && m_sceneSource && scene->mediaId == m_sceneSource->mediaId) {
        m_mediaId = mediaId;
        m_sceneSource = scene;
        if (SelectScene()) return true;
        CloseMedia();
        return false;
    }
    // Asking for the medium already open succeeds without restarting it.
    if (!scene && m_item && mediaId == m_mediaId) return true;
    WaitCursor wait;
    // Closing resets m_mediaId and m_sceneSource, so both are set after it, and before the build
    // steps that read them.
    CloseMedia();
    m_mediaId = mediaId;
    m_sceneSource = scene;
    const bool opened = IsCloudLibraryShown() ? OpenCloudMedium() : BuildPlayer();
    if (!opened) CloseMedia();
    return opened;
}

bool CPlayPane::BuildPlayer() {
    CMediaTable* table = MediaTable();
    if (!table) return false;
    const std::int64_t id = m_sceneSource ? m_sceneSource->mediaId : m_mediaId;
    std::string path;
    if (!table->GetFilePath(id, path)) return false;
    // The general extension lookup goes first; a negative result means it didn't know the
    // extension, and the video lookup gets a try.
    MediaFileType code = MediaTypeFromExtension(path.c_str());
    if (code < 0) code = VideoTypeFromExtension(path.c_str());
    if (!IsVideoType(code)) return false;  // the pane plays videos only
    m_item = std::make_unique<CVideoItem>(path.c_str());
    m_item->fileType = code;
    if (!table->LoadMediaItemById(id, m_item.get())) return false;

    if (m_sceneSource) {
        auto* scenes = dynamic_cast<CSceneTable*>(SharedLibrary().Library().GetTable("Tbl_Scene", FALSE));
        m_scenes.clear();
        GetScenes(scenes, id, &m_scenes);
        // OpenMedia has refused negative values, so the upper bound is all that needs checking
        // before the index is used.
        if (m_mediaId >= static_cast<std::int64_t>(m_scenes.size())) return false;
        const SceneRecord& chosen = m_scenes[static_cast<std::size_t>(m_mediaId)];
        m_sceneClipMode = m_sceneSource->clipMode;
        // A clip replaces the item's data with the scene's, so duration and playback are the
        // scene's own. Otherwise the whole medium is opened and playback begins at the scene's
        // start time.
        if (m_sceneClipMode)
            LoadSceneIntoItem(scenes, chosen.sceneId, m_item.get());
        else
            m_startPosition = chosen.startTime;
    }

    return StartPlayerOnItem();
}

bool CPlayPane::StartPlayerOnItem() {
    const std::string path = m_item->path;
    // While this is set OnPlayerPosition ignores reports, which would otherwise be measured
    // against a half prepared player and duration.
    m_busy = true;
    m_durationMs = static_cast<uint32_t>(m_item->GetDuration(0));
    ChoosePlayer(path.c_str());
    // For this player the length comes from the opened player and replaces the item's duration.
    if (m_playerKind == PlayerKind::DShow) m_durationMs = static_cast<uint32_t>(m_player->GetLength());
    // Length, start position and volume are handed over before Start. m_startPosition is 0 unless
    // a scene without clip mode set it.
    m_player->SetLength(static_cast<int>(m_durationMs));
    m_player->SetPosition(m_startPosition);
    m_player->SetVolume(m_volume.PlayerVolume());
    m_player->Start(true);

    // Worked out once the player and duration are known, and kept for OnHScroll, which drops seeks
    // when it is set.
    m_seekDisabled = !IsSeekable();
    if (CSkinSlider* slider = SeekSlider()) slider->SetPos(0);
    UpdatePlayButton();
    m_busy = false;
    const CMedia shown(m_item->mediaId, m_item->mediaType, m_item->status);
    m_host.UpdateStatusText(&shown, 2);
    return true;
}

// A type with no special player leaves m_player null and goes straight to FFmpeg. An MPEG type
// whose file is no program stream takes the same way, and so does a special player that fails to
// open, after it is closed.
void CPlayPane::ChoosePlayer(const char* path) {
    const MediaFileType code = m_item->fileType;
    m_player.reset();
    if (IsMpegProgramType(code) && IsMpegProgramStream(path)) {
        m_playerKind = PlayerKind::Frame;
        m_player = MakePlayer(m_playerKind);
    } else if (IsDShowType(code)) {
        m_playerKind = PlayerKind::DShow;
        m_player = MakePlayer(m_playerKind);
    }
    if (m_player && m_player->Open(0)) return;
    if (m_player) m_player->Close(false);
    m_playerKind = PlayerKind::FFmpeg;
    m_player = MakePlayer(m_playerKind);
    // The FFmpeg player is the last resort: its open result changes nothing.
    m_player->Open(0);
}

std::unique_ptr<CFramePlayer> CPlayPane::MakePlayer(PlayerKind kind) {
    // The player gets a plain pointer to the item and doesn't own it, so the item must stay alive
    // until the player is gone.
    IFrameSource* source = m_item.get();
    switch (kind) {
        case PlayerKind::Frame:
            return std::make_unique<CFramePlayer>(m_videoWindow.m_hWnd, m_hWnd, source);
        case PlayerKind::DShow:
            return std::make_unique<CDShowPlayer>(m_videoWindow.m_hWnd, m_hWnd, source);
        case PlayerKind::FFmpeg:
            break;
    }
    return std::make_unique<CVideoPlayer>(m_videoWindow.m_hWnd, m_hWnd, source);
}

bool CPlayPane::IsSeekable() const {
    // A duration of 0 or of 0xFFFFFFFF, which is -1 stored unsigned, counts as unknown, and a
    // slider position can't be turned into a time without one.
    if (!m_item || !m_player || m_durationMs == 0 || m_durationMs == 0xFFFFFFFFu) return false;
    if (m_item->av.fps <= 0) return false;
    switch (m_playerKind) {
        case PlayerKind::FFmpeg:
            // The FFmpeg player decides for itself; a substitute of another class falls through
            // and counts as seekable.
            if (auto* player = dynamic_cast<CVideoPlayer*>(m_player.get())) return player->IsSeekable();
            return true;
        case PlayerKind::DShow:
            // The stand-in of the Windows Media player never opens, so it never plays here.
            return false;
        case PlayerKind::Frame:
            break;
    }
    return true;
}

bool CPlayPane::SelectScene() {
    if (m_mediaId < 0 || m_mediaId >= static_cast<std::int64_t>(m_scenes.size()) || !m_player) return false;
    WaitCursor wait;
    m_busy = true;
    // Read before HoldForSeek, after which a playing player no longer counts as playing.
    const bool wasPlaying = IsPlaying();
    HoldForSeek();
    MSG msg;
    // Position reports of the old scene are thrown away once the player is held. One left in the
    // queue could lie past the new scene's duration and make OnPlayerPosition stop the player.
    while (PeekMessageA(&msg, m_hWnd, WM_PLAYER_POSITION, WM_PLAYER_POSITION, PM_REMOVE)) {
    }
    const SceneRecord& scene = m_scenes[static_cast<std::size_t>(m_mediaId)];
    CSkinSlider* slider = SeekSlider();
    if (!m_sceneClipMode) {
        m_player->Seek(scene.startTime, true);
    } else {
        auto* scenes = dynamic_cast<CSceneTable*>(SharedLibrary().Library().GetTable("Tbl_Scene", FALSE));
        LoadSceneIntoItem(scenes, scene.sceneId, m_item.get());
        m_durationMs = static_cast<uint32_t>(m_item->GetDuration(0));
        const bool known = m_durationMs != 0 && m_durationMs != 0xFFFFFFFFu;
        if (slider) slider->SetRange(0, known ? static_cast<int>(m_durationMs / m_frameRate) - 1 : 500);
        m_player->SetLength(static_cast<int>(m_durationMs));
        m_player->SeekToStart();
    }
    // A paused player stays paused on the new scene, unlike SeekTo, which resumes playback.
    if (wasPlaying) m_player->Pause(false);
    UpdatePlayButton();
    m_busy = false;
    return true;
}

// The order is deliberate: streaming ends first, the player closes before its item goes, and the
// stream object goes after the player, whose read hook points to it. It also runs with nothing
// open, since OpenMedia calls it before each new medium.
void CPlayPane::CloseMedia() {
    StopCloudDownload();
    if (m_player) {
        m_player->Close(false);
        m_player.reset();
    }
    m_item.reset();
    // The queue is emptied after player and item are gone, so a late position report finds no
    // player and ends at once.
    DrainPlayerMessages();
    m_mediaId = 0;
    m_sceneSource = nullptr;
    m_durationMs = 0;
    m_startPosition = 0;
    m_scenes.clear();
    m_stream.reset();
    if (m_videoWindow.m_hWnd) m_videoWindow.Invalidate(FALSE);
    UpdatePlayButton();
}

void CPlayPane::DrainPlayerMessages() {
    if (!m_hWnd) return;
    MSG msg;
    // Messages are dispatched instead of dropped because some carry an object that their handler
    // takes over; dropping them would leak it.
    while (PeekMessageA(&msg, m_hWnd, kPaneMessagesFirst, kPaneMessagesLast, PM_REMOVE))
        DispatchMessageA(&msg);
}

// ---- the controls ----

bool CPlayPane::IsPlaying() const {
    // Both must hold: the player's thread is in its run state and the player itself says it is
    // running.
    return m_player && m_player->GetState() == CWorkerThread::kStateRun && m_player->IsRunning();
}

void CPlayPane::HoldForSeek() {
    if (!IsPlaying()) return;
    if (m_playerKind == PlayerKind::FFmpeg)
        m_player->Pause(true);
    else
        m_player->Close(false);
}

void CPlayPane::OnHScroll(UINT code, UINT, CScrollBar* bar) {
    CSkinSlider* slider = SeekSlider();
    // Scroll messages of other controls, or with no player open, are ignored.
    if (!slider || !bar || bar->m_hWnd != slider->m_hWnd || !m_player) return;
    // Stays set during a drag, so position reports don't pull the slider back from under the
    // mouse; the seek on release clears it.
    m_busy = true;
    const auto targetOf = [this](int sliderPosition) {
        // Position 32768 in a medium of 60000 ms gives 30000 ms. Dividing as double keeps the
        // fraction, where integer division would give 0 for each position below the end.
        return static_cast<int>(static_cast<double>(sliderPosition) / kSeekRange * m_durationMs);
    };
    switch (code) {
        case SB_THUMBTRACK:
            // Dragging shows where the seek will land; the seek itself waits for the release.
            m_timeDisplay.SetTime(static_cast<uint32_t>(targetOf(slider->Position())));
            return;
        case SB_THUMBPOSITION:
        case SB_ENDSCROLL: {
            const uint32_t now = GetTickCount();
            // If both codes arrive for one release, the second falls within 100 ms and is dropped.
            // The unsigned difference survives the wrap of the tick count: from 0xFFFFFFF0 to 0x10
            // is 32 ms.
            if (m_seekDisabled || now - m_lastSeekTick < kMinSeekIntervalMs) {
                m_busy = false;
                return;
            }
            WaitCursor wait;
            if (m_stream)
                CloudSeek(targetOf(slider->Position()));
            else
                SeekTo(targetOf(slider->Position()));
            UpdatePlayButton();
            // Taken after the seek, so the time a slow seek needs doesn't use up the interval.
            m_lastSeekTick = GetTickCount();
            return;
        }
        default:
            return;
    }
}

void CPlayPane::SeekTo(int targetMs) {
    HoldForSeek();
    m_busy = false;
    m_player->Seek(targetMs, true);
    // A seek always leaves the video playing.
    if (m_playerKind == PlayerKind::FFmpeg || m_player->GetPosition() < static_cast<int>(m_durationMs))
        m_player->Pause(false);
}

LRESULT CPlayPane::OnPlayerPosition(WPARAM position, LPARAM) {
    if (!m_player || m_busy) return 0;
    // The player found no sound card and plays silently: said once, over the picture (the controls stay
    // free); the balloon goes at the first click or key.
    if (CSoundDevice::TakeNoDeviceNotice() && m_videoWindow.m_hWnd)
        CBalloonMsg::Show(nullptr, kNoSoundText, "Sound", m_videoWindow.m_hWnd, m_hWnd, kBalloonIconWarning);
    CSkinSlider* slider = SeekSlider();
    const auto ms = static_cast<uint32_t>(position);
    // Either the player's end mark or a position at or past the duration ends playback; the slider
    // then rests at its maximum.
    if (position == kPlayerPositionEnd || ms >= m_durationMs) {
        Stop();
        if (slider) slider->SetPos(slider->Maximum());
        return 0;
    }
    if (!slider || !slider->IsWindowEnabled()) return 0;
    // At 15000 ms of 60000 and a maximum of 65535 the slider goes to 16383, the fraction being cut
    // off.
    const int at =
        m_durationMs ? static_cast<int>(static_cast<double>(ms) / m_durationMs * slider->Maximum()) : 0;
    slider->SetPos(at);
    m_timeDisplay.SetTime(ms);
    return 0;
}

void CPlayPane::TogglePlay() {
    // The player is already paused for lack of data, so only the button flips; UserPaused reads it
    // when data returns.
    if (m_stream && m_stream->waitingForData.load()) {
        // The stream is dry: the wish waits in the button until data comes (OnBuffering).
        if (CGraphButton* play = Button(kPlayButton)) play->SetCheck(!play->IsChecked());
        return;
    }
    if (m_player) {
        if (IsPlaying())
            m_player->Pause(true);
        else
            m_player->Pause(false);
    }
    UpdatePlayButton();
}

void CPlayPane::Stop() {
    m_busy = true;
    const CSkinSlider* slider = SeekSlider();
    // A stopped player with the slider at 0 needs no second close. After playing to the end the
    // slider is at its maximum, so Stop still acts.
    const bool atRest =
        m_player && m_player->GetState() == CWorkerThread::kStateStop && slider && slider->Position() == 0;
    if (m_player && !atRest) {
        WaitCursor wait;
        // The stream's reads end before the player closes, so that the close doesn't wait on a
        // read that waits for data.
        StopStreaming();
        m_player->Close(true);
    }
    UpdatePlayButton();
    m_busy = false;
}

void CPlayPane::UpdatePlayButton() {
    CGraphButton* play = Button(kPlayButton);
    if (!play) return;
    // Checked, the button offers to play.
    const BOOL offersPlay = !IsPlaying();
    if (play->IsChecked() != offersPlay) play->SetCheck(offersPlay);
}

void CPlayPane::ShowVolumeControl() {
    CGraphButton* sound = Button(kVolumeButton);
    if (!sound || !m_volume.m_hWnd) return;
    CRect button;
    sound->GetWindowRect(&button);
    CRect popup;
    m_volume.GetWindowRect(&popup);
    // The popup's lower edge meets the button's top: with the button at 500 and a popup 120 high,
    // it goes to 380. The zero sizes are ignored because of SWP_NOSIZE.
    m_volume.SetWindowPos(nullptr, button.left, button.top - popup.Height(), 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    m_volume.SetFocus();
}

void CPlayPane::ResizeToVideo(UINT id) {
    if (!m_player) return;
    int width = 0, height = 0;
    m_player->GetFrameSize(&width, &height);
    // A frame 352 wide becomes 704, while anything narrower than 320 becomes 640, so 160 also
    // gives 640. The host is given the width alone.
    if (id == kDoubleSize) width = width < 320 ? 640 : 2 * width;
    m_host.SizeViewerToVideo(width);
}

void CPlayPane::ApplyPlayerVolume(int volume) {
    if (m_player) m_player->SetVolume(volume);
}

void CPlayPane::ShowMuted(bool muted) {
    if (CGraphButton* sound = Button(kVolumeButton)) sound->SetCheck(muted);
}

bool CPlayPane::PaintVideo(RECT* picture) {
    return m_player && m_player->Paint(picture, true);
}

void CPlayPane::CloseViewer() {
    // Posted, not sent, so the viewer handles it after the pane's current handler has returned;
    // ShowCloudError calls this from inside such handlers.
    if (CWnd* viewer = GetParent()) viewer->PostMessage(WM_COMMAND, kCloseViewerCommand, 0);
}
