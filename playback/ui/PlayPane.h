// The play pane of the single-media viewer (skin container "VideoPlayer"): builds the video item of one
// medium, picks its player by the item's type code and drives it from the control bar: the seek slider,
// play/pause, stop, the volume popup, the thumbnail-from-frame button and the two size-to-video buttons. The
// picture goes into the video window, the position into the time display.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "browse/MediaPane.h"
#include "core/db/SceneTable.h"
#include "playback/DemuxStreaming.h"
#include "playback/ui/PlayPaneHost.h"
#include "playback/ui/TimeDisplay.h"
#include "playback/ui/VideoWnd.h"
#include "playback/ui/VolumeCtrl.h"
#include "shell/skin/SkinWnd.h"

namespace cloud {
class CMediaDownloadWorker;
struct CMediaChunk;
class CTransferTask;
}  // namespace cloud
class CCloudStream;
class CFramePlayer;
class CTipPopupWnd;
class CGraphButton;
class CImgBlock;
class CScreenGrabber;
class CSkinSlider;
class CVideoItem;
class CMediaTable;

enum class PlayerKind { Frame = 0, FFmpeg = 1, DShow = 2 };

// A scene of a video the viewer asks for instead of the whole medium.
struct PlaySceneSource {
    std::int64_t mediaId = 0;
    // The scene is played as a clip of its own, not as a start position.
    bool clipMode = false;
};

class CPlayPane : public CSkinWnd, public ISingleMediaPane, public IVolumeOwner, public IVideoWndHost {
  public:
    // Control ids of the skin.
    static constexpr UINT kSeekSlider = 101;
    static constexpr UINT kVolumeButton = 105;
    static constexpr const char* kNoSoundText = "No sound device could be opened: videos play without sound.";
    static constexpr UINT kPlayButton = 106;
    static constexpr UINT kStopButton = 107;
    static constexpr UINT kActualSize = 110;
    static constexpr UINT kDoubleSize = 111;
    static constexpr UINT kThumbnailFromFrame = 112;
    // The viewer's command that closes it and goes back to the grid.
    static constexpr UINT kCloseViewerCommand = 103;
    static constexpr int kSeekRange = 65535;
    // Height of the control bar under the video.
    static constexpr int kControlBarHeight = 35;
    // Seeks closer together than this are dropped.
    static constexpr uint32_t kMinSeekIntervalMs = 100;

    // host: the viewer's host (the main frame), handed on to the video window. The volume setting comes
    // from the file (by default Option.ini of the common settings folder).
    explicit CPlayPane(IPlayPaneHost& host, std::string volumeIniPath = DefaultVolumeIniPath());
    ~CPlayPane() override;
    CPlayPane(const CPlayPane&) = delete;
    CPlayPane& operator=(const CPlayPane&) = delete;

    // A visible child of the viewer at the rectangle.
    BOOL Create(CWnd* parent, const RECT& rect);

    // Opens the medium (or, with a scene of the medium already open, moves to the scene) and starts
    // playing. false leaves the pane without a medium.
    bool OpenMedia(std::int64_t mediaId, const PlaySceneSource* scene);
    void CloseMedia() override;

    // ---- ISingleMediaPane: the single-media browser's view of the pane ----
    CWnd* Window() override { return this; }
    // The whole medium (scene 0); the library keeps no scenes, so another scene is not shown.
    BOOL OpenMedia(std::int64_t mediaId, int scene) override {
        return scene == 0 && OpenMedia(mediaId, nullptr);
    }

    // ---- state for the viewer and the tests ----
    std::int64_t MediaId() const { return m_mediaId; }
    CFramePlayer* Player() const { return m_player.get(); }
    CVideoItem* Item() const { return m_item.get(); }
    PlayerKind Kind() const { return m_playerKind; }
    uint32_t DurationMs() const { return m_durationMs; }
    bool IsSeekDisabled() const { return m_seekDisabled; }
    CSkinSlider* SeekSlider() const;
    CGraphButton* Button(UINT id) const;
    CVideoWnd& VideoWindow() { return m_videoWindow; }
    CTimeDisplay& TimeDisplay() { return m_timeDisplay; }
    CVolumeCtrl& VolumePopup() { return m_volume; }

    // ---- cloud streaming ----
    // Plays a cloud medium while the worker (already set up for the medium's object) downloads it into the
    // item's file; the player starts once the worker announces the start.
    bool StartCloudPlayback(std::unique_ptr<CVideoItem> item,
                            std::unique_ptr<cloud::CMediaDownloadWorker> worker);
    CCloudStream* Stream() const { return m_stream.get(); }
    bool IsWaitShown() const;

    // ---- IVolumeOwner ----
    void ApplyPlayerVolume(int volume) override;
    void ShowMuted(bool muted) override;
    // ---- IVideoWndHost ----
    bool PaintVideo(RECT* picture) override;
    void CloseViewer() override;

  protected:
    // The player of a kind on the item; the FFmpeg player when `kind` has no player here. Tests substitute
    // their own.
    virtual std::unique_ptr<CFramePlayer> MakePlayer(PlayerKind kind);
    // The local library's media table; null while no library is open.
    virtual CMediaTable* MediaTable();
    // Shows a failure to the user (the system message box).
    virtual void ShowMessage(const std::string& text);
    // Starts the download worker's thread; 1 when it runs.
    virtual int StartDownload(cloud::CMediaDownloadWorker& worker);
    // The streaming player has nothing left to decode, so a wait for data shows (demultiplexer thread).
    virtual bool IsPlayerStarved();
    // The cloud reported the shown medium missing or incomplete: the viewer's grid item is marked so (by the
    // host).
    virtual void MarkViewedMediaMissing();

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int width, int height);
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg LRESULT OnPlayerPosition(WPARAM position, LPARAM frameMs);
    afx_msg void ShowVolumeControl();
    afx_msg void TogglePlay();
    afx_msg void Stop();
    afx_msg void ResizeToVideo(UINT id);
    afx_msg void UpdateThumbnailFromFrame();
    afx_msg LRESULT OnBuffering(WPARAM dry, LPARAM);
    afx_msg LRESULT OnStreamSeeked(WPARAM, LPARAM);
    afx_msg LRESULT OnTransferProgress(WPARAM, LPARAM) { return 0; }
    afx_msg LRESULT OnPieceDone(WPARAM fromCache, LPARAM task);
    afx_msg LRESULT OnDownloadStarted(WPARAM, LPARAM mapTask);
    DECLARE_MESSAGE_MAP()

  private:
    bool BuildPlayer();
    // Steps shared by local and cached cloud media: the player for the item's file, started.
    bool StartPlayerOnItem();
    // A cloud medium: played at once when its file is complete in the media cache, else streamed while it
    // downloads into the cache.
    bool OpenCloudMedium();
    // Starts the player of the item's type, falling back to the FFmpeg player when another cannot open.
    void ChoosePlayer(const char* path);
    bool IsSeekable() const;
    bool SelectScene();
    bool IsPlaying() const;
    // Pauses a playing player for a seek or a scene change (the FFmpeg player pauses; others stop).
    void HoldForSeek();
    void SeekTo(int targetMs);
    void UpdatePlayButton();
    // The current frame: the player's own, or a copy of the video window for a player that has none.
    std::unique_ptr<CImgBlock> GrabCurrentFrame();
    bool StoreThumbnail(CImgBlock* frame);
    // Removes the pane's pending player and transfer messages and handles them now.
    void DrainPlayerMessages();

    // ---- cloud streaming ----
    bool StartStreamingPlayer();
    // Stops the reads of the stream and waits for a cloud seek under way.
    void StopStreaming();
    // Ends the download and the streaming of a closing medium.
    void StopCloudDownload();
    void CloudSeek(int targetMs);
    void ShowWaitState(bool on);
    // The failure's text, then the medium closes and the viewer with it.
    void ShowCloudError(int status);
    bool UserPaused() const;

    IPlayPaneHost& m_host;
    std::int64_t m_mediaId = 0;
    const PlaySceneSource* m_sceneSource = nullptr;
    std::vector<SceneRecord> m_scenes;
    bool m_sceneClipMode = false;
    int m_startPosition = 0;
    std::unique_ptr<CVideoItem> m_item;
    PlayerKind m_playerKind = PlayerKind::FFmpeg;
    std::unique_ptr<CFramePlayer> m_player;
    uint32_t m_durationMs = 0;
    uint32_t m_lastSeekTick = 0;
    double m_frameRate = 25.0;
    bool m_seekDisabled = false;
    bool m_busy = false;
    CVideoWnd m_videoWindow{this, m_host};
    CTimeDisplay m_timeDisplay;
    CVolumeCtrl m_volume;
    std::unique_ptr<CScreenGrabber> m_screenGrabber;

    std::unique_ptr<cloud::CMediaDownloadWorker> m_downloadWorker;
    std::unique_ptr<CCloudStream> m_stream;
    std::vector<const cloud::CMediaChunk*> m_chunksBeforeStream;
    std::unique_ptr<CTipPopupWnd> m_waitPopup;
    std::unique_ptr<CWnd> m_dimOverlay;
    int m_cloudSeekTarget = 0;
    bool m_waitShown = false;
    std::thread m_seekThread;
    std::atomic<bool> m_seekRunning{false};
};

// The text the pane shows for a failed cloud download: the medium missing or incomplete, no connection,
// access disabled, or the connection error for any other status; the worker's own text for status 0 (the
// local failure text when it has none).
std::string CloudPlaybackErrorText(int status, const std::string& workerText);
// What the streaming player's demultiplexer is given: the worker's chunks as its pieces, the key frames as
// its seek index, and the callbacks that pause the download and move its read-ahead to the piece a seek
// needs.
DemuxStreaming CloudDemuxStreaming(cloud::CMediaDownloadWorker& worker);
