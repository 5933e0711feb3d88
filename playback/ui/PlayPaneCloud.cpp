// The play pane in the cloud library: the medium downloads piece by piece while the FFmpeg player plays the
// part already there; reads wait in the stream (CloudStream.h), the pane shows a wait state while the stream
// is dry, and seeks run on a thread of their own.
#include <cstdlib>

#include "browse/model/MediaCacheFolder.h"
#include "cloud/client/S3Storage.h"
#include "core/db/AVInfoFields.h"
#include "core/db/WebMediaTable.h"
#include "media/files/MediaFileType.h"
#include "shell/app/LibraryFolder.h"
#include "shell/app/OptionConfig.h"
#include "shell/app/SharedLibrary.h"

#include "cloud/client/CloudTexts.h"
#include "cloud/worker/MediaDownloadWorker.h"
#include "cloud/worker/TransferMessages.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/Messaging.h"
#include "playback/DemuxWorker.h"
#include "playback/PlayerMessages.h"
#include "playback/VideoItem.h"
#include "playback/VideoPlayer.h"
#include "playback/ui/CloudStream.h"
#include "playback/ui/PlayPane.h"
#include "shell/popups/TipPopupWnd.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinSlider.h"

namespace {

constexpr const char* kTextStreamConnection = "Cloud server encountered an connection error.";
// Of 255, so the overlay is about 63 percent opaque and the picture still shows through.
constexpr BYTE kDimAlpha = 160;

// The statuses by which the cloud says the medium is gone or has lost pieces.
bool IsCloudMediumMissing(int status) {
    using cloud::s3::S3Status;
    // The worker's statuses travel through the pane as plain int and are turned back into the
    // enumeration here.
    const auto code = static_cast<S3Status>(status);
    return code == S3Status::InvalidBucketNameTooShort || code == S3Status::ErrorNoSuchKey;
}

}  // namespace

std::string CloudPlaybackErrorText(int status, const std::string& workerText) {
    using cloud::s3::S3Status;
    std::string text;
    if (status == 0) {
        text = workerText;
    } else {
        const auto code = static_cast<S3Status>(status);
        // Statuses outside this list share the one connection text instead of a text of their own.
        const bool known = code == S3Status::ErrorNoSuchKey || code == S3Status::InvalidBucketNameTooShort ||
                           cloud::IsNoConnection(code) || code == S3Status::ErrorUnknown;
        text = known ? cloud::MediaDownloadErrorText(code) : kTextStreamConnection;
    }
    // Covers both branches, so the user never gets an empty message.
    return text.empty() ? cloud::kTextLocalInternal : text;
}

// The callbacks keep a plain pointer to the worker, which must outlive their use. Pieces and key
// frames are copied as they stand at the call, so the worker has to have its chunk table by then.
DemuxStreaming CloudDemuxStreaming(cloud::CMediaDownloadWorker& worker) {
    DemuxStreaming streaming;
    cloud::CMediaDownloadWorker* downloads = &worker;
    streaming.pauseDownload = [downloads](bool pause) { downloads->Pause(pause); };
    streaming.selectPiece = [downloads](int piece) { downloads->SelectPiece(piece); };
    for (const auto& chunk : worker.Table().Chunks())
        streaming.pieces.push_back({chunk->start, static_cast<int32_t>(chunk->end - chunk->start)});
    for (const auto& frame : worker.KeyFrames())
        streaming.seekIndex.push_back({frame.offset, frame.time});
    return streaming;
}

bool CPlayPane::OpenCloudMedium() {
    const std::int64_t id = m_sceneSource ? m_sceneSource->mediaId : m_mediaId;
    SharedLibrary library;
    auto* web = dynamic_cast<CWebMediaTable*>(library.Library().GetTable("Tbl_Media", TRUE));
    std::string key;
    std::int64_t size = 0;
    // The stored size is needed to judge the cached copy, so a row without a positive size can't
    // be played.
    if (!web || !web->GetObjectKeyAndSize(id, key, nullptr, &size) || size <= 0) return false;
    std::string cache;
    if (!CreateDriveDataDir(kDriveCacheFolderName, cache, GetAppOptionConfig().m_driveLetter)) return false;
    // The cached copy counts only at the stored size (another size is a left-over and is deleted); a key not
    // of a stored medium's form names no file, since it comes from the library database.
    std::string path;
    const bool cached = FindInMediaCache(key, &path, cache, size);
    if (path.empty()) return false;
    auto item = std::make_unique<CVideoItem>(path.c_str());
    item->mediaId = id;
    // The row is loaded into the item before its type is tested, since the type comes from the
    // item.
    if (!web->LoadMediaItem(item.get()) || !IsVideoType(item->fileType)) return false;
    // A complete copy needs no network: it is played like a local file, with no worker and no
    // stream.
    if (cached) {
        m_item = std::move(item);
        return StartPlayerOnItem();
    }
    cloud::CS3Storage* storage = cloud::CS3Storage::Current();
    // EnsureInitialized returns 0 on success. This comes after the cache test, so cached media
    // play even when the storage can't be set up.
    if (!storage || storage->EnsureInitialized() != 0) return false;
    auto worker = std::make_unique<cloud::CMediaDownloadWorker>();
    // The item's file and the download's target are the same path; the player reads what the
    // worker writes there.
    worker->SetTarget(path, key);
    return StartCloudPlayback(std::move(item), std::move(worker));
}

bool CPlayPane::IsWaitShown() const {
    return m_waitShown;
}

bool CPlayPane::UserPaused() const {
    const CGraphButton* play = Button(kPlayButton);
    // Checked, the button offers to play, which here means the user wants a pause. Without a
    // button the answer is no pause.
    return play && play->IsChecked();
}

bool CPlayPane::StartCloudPlayback(std::unique_ptr<CVideoItem> item,
                                   std::unique_ptr<cloud::CMediaDownloadWorker> worker) {
    if (!item || item->mediaId <= 0 || !worker) return false;
    // A download still running is stopped before its worker is replaced below.
    StopCloudDownload();
    m_item = std::move(item);
    m_mediaId = m_item->mediaId;
    m_downloadWorker = std::move(worker);
    // Set before the start, so the worker's first message already has a window to go to.
    m_downloadWorker->SetWindow(m_hWnd);
    if (!StartDownload(*m_downloadWorker)) {
        // Status 0 makes ShowCloudError ask the worker for its own status and text.
        ShowCloudError(0);
        return false;
    }
    UpdatePlayButton();
    // No player exists yet. The wait state covers the time until OnDownloadStarted builds one.
    ShowWaitState(true);
    return true;
}

LRESULT CPlayPane::OnDownloadStarted(WPARAM, LPARAM mapTask) {
    // A message handled after the medium was closed finds no worker or item and is ignored.
    if (!m_downloadWorker || !m_item) return 0;
    ShowWaitState(false);
    const auto* task = reinterpret_cast<const cloud::CTransferTask*>(mapTask);  // stays the worker's
    // The metadata is parsed only when it has more entries than there are AV fields; otherwise the
    // item keeps the values loaded from the database.
    if (task && task->wantMetadata && task->metadata.size() > kAVInfoFieldCount)
        ParseAVInfoFields(
            task->metadata,
            [](const cloud::s3::S3MetaPair& pair) -> const std::string& { return pair.value; }, m_item->av);
    // Without a picture size and a duration the stream can't be set up or the slider scaled, so
    // the failure path closes the medium.
    if (m_item->width > 0 && m_item->height > 0 && m_item->av.duration > 0 && StartStreamingPlayer())
        return 0;
    ShowCloudError(0);
    return 0;
}

// Builds player and stream around the running download. On false the half built state is left as
// it is, and the caller's ShowCloudError clears it through CloseMedia.
bool CPlayPane::StartStreamingPlayer() {
    CCloudStream::Hooks hooks;
    cloud::CMediaDownloadWorker* worker = m_downloadWorker.get();
    hooks.requestChunk = [worker](cloud::CMediaChunk& chunk) { worker->RequestChunk(chunk); };
    m_playerKind = PlayerKind::FFmpeg;
    m_player = MakePlayer(m_playerKind);
    auto* player = dynamic_cast<CVideoPlayer*>(m_player.get());
    hooks.playerStarved = [this] { return IsPlayerStarved(); };
    // The stream stops before the player goes (StopCloudDownload), so the player outlives these calls.
    hooks.pausePlayer = [this] { m_player->Pause(true); };
    // Exists before the player opens, because opening already reads the file through the hook set
    // below.
    m_stream = std::make_unique<CCloudStream>(worker->Table(), m_hWnd, std::move(hooks));
    if (!RegisterCloudStream(m_stream.get())) return false;
    // The header chunks arrived before the stream existed.
    for (const cloud::CMediaChunk* chunk : m_chunksBeforeStream)
        m_stream->MarkDone(chunk);
    m_chunksBeforeStream.clear();

    m_busy = true;
    m_durationMs = static_cast<uint32_t>(m_item->GetDuration(0));
    // A player of another class gets no hook and no streaming data, and runs on the file directly.
    if (player) {
        CCloudStream* stream = m_stream.get();
        player->SetStreaming(true);
        player->SetReadHook(
            [stream](int64_t position, int64_t size) { return stream->Read(position, size); });
    }
    if (!m_player->Open(0)) return false;
    m_player->SetLength(static_cast<int>(m_durationMs));
    m_player->SetPosition(m_startPosition);
    m_player->SetVolume(m_volume.PlayerVolume());
    if (!m_player->Start(true)) return false;
    if (player) player->SetDemuxStreaming(CloudDemuxStreaming(*worker));
    m_seekDisabled = !IsSeekable();
    if (CSkinSlider* slider = SeekSlider()) slider->SetPos(0);
    m_busy = false;
    UpdatePlayButton();
    return true;
}

LRESULT CPlayPane::OnPieceDone(WPARAM fromCache, LPARAM taskParam) {
    // Ownership is taken before any test, so a late message without a worker still frees its task.
    auto task = taskParam ? platform::ui::AdoptPayload<cloud::CTransferTask>(taskParam) : nullptr;
    if (!m_downloadWorker) return 0;
    if (!task) {
        // (1, 0): the medium was complete in the cache; (0, 0): the worker ended after a failure.
        if (!fromCache) ShowCloudError(0);
        return 0;
    }
    // The chunk is borrowed from the worker, so pointers kept for later are cleared before the
    // worker is destroyed.
    const auto* chunk = static_cast<const cloud::CMediaChunk*>(task->borrowedContext);
    if (m_stream)
        m_stream->MarkDone(chunk);
    else if (chunk)
        m_chunksBeforeStream.push_back(chunk);
    // ShowCloudError closes the medium and destroys worker and stream, so nothing after it may
    // touch them or the chunk.
    if (task->status != cloud::s3::S3Status::OK) ShowCloudError(static_cast<int>(task->status));
    return 0;
}

LRESULT CPlayPane::OnBuffering(WPARAM dry, LPARAM) {
    const bool isDry = dry != 0;
    // During a seek the player is left alone and just the wait display follows the message;
    // OnStreamSeeked relies on this.
    if (m_stream && !m_stream->seeking.load()) {
        // A repeated report changes nothing, so the player isn't paused or resumed twice.
        if (m_stream->waitingForData.load() == isDry) return 0;
        m_stream->waitingForData.store(isDry);
        auto* player = dynamic_cast<CVideoPlayer*>(m_player.get());
        if (CDemuxWorker* demux = player ? player->Demuxer() : nullptr) demux->SetWaitingForData(isDry);
        if (m_player) {
            if (isDry)
                m_player->Pause(true);
            else if (!UserPaused())
                m_player->Pause(false);
        }
    }
    ShowWaitState(isDry);
    return 0;
}

void CPlayPane::CloudSeek(int targetMs) {
    // One seek at a time, and none while the pane waits for data. m_busy is cleared because
    // OnHScroll set it and no seek will do so.
    if (!m_stream || m_waitShown || m_stream->seeking.load()) {
        m_busy = false;
        return;
    }
    m_player->Pause(true);
    // Also joins an earlier seek thread, since assigning to a joinable std::thread ends the
    // program. It clears the seeking flag when it joins, so the flag is set after it.
    StopStreaming();
    m_stream->waitingForData.store(false);
    ShowWaitState(true);
    m_stream->seeking.store(true);
    m_cloudSeekTarget = targetMs;
    CFramePlayer* player = m_player.get();
    const HWND pane = m_hWnd;
    CCloudStream* stream = m_stream.get();
    // Set before the thread starts: StopStreaming waits on this flag while taking sent messages,
    // and seeing it false too early would leave it in the join, where it takes none.
    m_seekRunning.store(true);
    m_seekThread = std::thread([this, player, pane, stream, targetMs] {
        player->Seek(targetMs, true);
        // StopStreaming clears the flag to cancel; the thread then sends nothing. The seek runs
        // here so that its reads, which may wait for pieces, don't block the window.
        if (stream->seeking.load()) PlayerSendTimeout(pane, WM_PLAYER_STREAM_SEEKED, 0, 0);
        m_seekRunning.store(false);
    });
}

LRESULT CPlayPane::OnStreamSeeked(WPARAM, LPARAM) {
    // A seek that streaming's stop overtook ends without resuming anything.
    if (!m_stream || !m_player || !m_stream->seeking.load()) return 0;
    m_player->Pause(false);
    UpdatePlayButton();
    // Sent while the seeking flag is still set, so OnBuffering hides the wait state and skips its
    // player part. Clearing the flag first would change that.
    SendMessage(WM_PLAYER_BUFFERING, 0, 0);
    m_stream->seeking.store(false);
    m_busy = false;
    // CloudSeek stopped the stream's reads; they are allowed again once the seek counts as
    // finished.
    m_stream->Resume();
    if (auto* player = dynamic_cast<CVideoPlayer*>(m_player.get()); player && player->Demuxer())
        player->Demuxer()->Pause(false);
    return 0;
}

void CPlayPane::StopStreaming() {
    if (!m_stream) return;
    m_stream->Stop();
    if (!m_seekThread.joinable()) return;
    // The seek thread's last word may be a send to this thread: it is taken (and ignored, the seek being
    // over) while waiting, so the thread never waits for a thread that waits for it.
    m_stream->seeking.store(false);
    MSG msg;
    while (m_seekRunning.load()) {
        // PeekMessage delivers messages sent from other threads even though PM_NOREMOVE leaves the
        // posted ones in the queue, and that is the purpose of the call.
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        std::this_thread::sleep_for(std::chrono::milliseconds(CCloudStream::kPollMs));
    }
    m_seekThread.join();
}

// The stream object itself stays, since the player's read hook still points to it; CloseMedia
// destroys it after the player.
void CPlayPane::StopCloudDownload() {
    if (m_stream) {
        StopStreaming();
        UnregisterCloudStream(m_stream.get());
    }
    ShowWaitState(false);
    m_chunksBeforeStream.clear();
    if (m_downloadWorker) m_downloadWorker->Stop();
    m_downloadWorker.reset();
    if (m_hWnd) {
        MSG msg;
        // With the worker gone, the handlers for what is still queued return early, and
        // OnPieceDone frees the task it was sent.
        while (PeekMessageA(&msg, m_hWnd, cloud::WM_TRANSFER_PROGRESS, cloud::WM_DOWNLOAD_STARTED + 1,
                            PM_REMOVE))
            DispatchMessageA(&msg);
    }
}

void CPlayPane::ShowWaitState(bool on) {
    m_waitShown = on;
    // The stream keeps its own atomic copy of the state, besides the pane's plain flag.
    if (m_stream) m_stream->waitShown.store(on);
    if (!m_hWnd) return;
    if (!on) {
        // The overlay is made anew for each wait, while the popup is just hidden and used again.
        m_dimOverlay.reset();
        if (m_waitPopup && m_waitPopup->m_hWnd) m_waitPopup->ShowWindow(SW_HIDE);
        EnableWindow(TRUE);
        return;
    }
    // Blocks the pane's controls during the wait, so no further seek or stop can be clicked.
    EnableWindow(FALSE);
    CRect area;
    GetWindowRect(&area);
    if (!m_dimOverlay) {
        m_dimOverlay = std::make_unique<CWnd>();
        // The overlay takes neither input nor activation; it just darkens the pane's area, which
        // is given in screen coordinates.
        m_dimOverlay->CreateEx(WS_EX_LAYERED | WS_EX_NOACTIVATE, AfxRegisterWndClass(0), "",
                               WS_POPUP | WS_DISABLED, area, this, 0);
        ::SetLayeredWindowAttributes(m_dimOverlay->m_hWnd, 0, kDimAlpha, LWA_ALPHA);
        m_dimOverlay->ShowWindow(SW_SHOWNOACTIVATE);
    }
    if (!m_waitPopup) {
        m_waitPopup = std::make_unique<CTipPopupWnd>();
        m_waitPopup->LoadImage("zemwait");
        m_waitPopup->Create(-1, -1, this, m_hWnd, 0, 0, FALSE);
    }
    if (m_waitPopup->m_hWnd) {
        m_waitPopup->Reposition(-1, -1);
        ::SetWindowPos(m_waitPopup->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
}

void CPlayPane::ShowCloudError(int status) {
    std::string workerText;
    int code = status;
    // Status and text are fetched now, because CloseMedia below destroys the worker that holds
    // them.
    if (code == 0 && m_downloadWorker) {
        code = static_cast<int>(m_downloadWorker->ErrorStatus());
        workerText = m_downloadWorker->ErrorText();
    }
    if (IsCloudMediumMissing(code)) MarkViewedMediaMissing();
    ShowMessage(CloudPlaybackErrorText(code, workerText));
    CloseMedia();
    // Comes last, when the pane holds no medium any more; the request is posted, so the caller's
    // handler can still finish.
    CloseViewer();
}

bool CPlayPane::IsPlayerStarved() {
    // Starved: the decoder has no video packet left, or no audio packet while there is sound.
    const auto* player = dynamic_cast<const CVideoPlayer*>(m_player.get());
    const CDemuxWorker* demux = player ? player->Demuxer() : nullptr;
    // Before the demultiplexer exists there is nothing to call empty, so no wait is reported.
    if (!demux) return false;
    const CPacketQueue* video = demux->VideoQueue();
    const CPacketQueue* audio = demux->AudioQueue();
    // A missing queue is skipped, so a video without sound is judged by its picture packets alone.
    return (video && video->Count() == 0) || (audio && audio->Count() == 0);
}

void CPlayPane::MarkViewedMediaMissing() {
    m_host.MarkViewedMediaMissing();
}

int CPlayPane::StartDownload(cloud::CMediaDownloadWorker& worker) {
    return worker.Start();
}

void CPlayPane::ShowMessage(const std::string& text) {
    ::MessageBoxA(m_hWnd, text.c_str(), "Vistrelle", MB_OK);
}
