// The play pane's tests' stand-ins: a player that plays nothing and logs what the pane asks of it, and the
// pane that makes it, reads a given library and notes its messages instead of showing them.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "cloud/worker/MediaDownloadWorker.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "media/image/ImgBlock.h"
#include "playback/FramePlayer.h"
#include "playback/ui/PlayPane.h"
#include "recording_play_pane_host.h"

namespace playpane_test {

// What the pane asked of its players, in order.
struct PlayerLog {
    std::vector<std::string> calls;
    std::vector<PlayerKind> made;
    bool failOpen[3] = {false, false, false};
    int frameWidth = 300;
    int frameHeight = 200;
    uint32_t frameColour = 0x3080C0;  // 0x00RRGGBB

    int Count(const std::string& prefix) const {
        int n = 0;
        for (const auto& call : calls)
            n += call.rfind(prefix, 0) == 0;
        return n;
    }
};

// A player that plays nothing: it keeps the state the pane gives it and logs every call.
class RecordingPlayer : public CFramePlayer {
  public:
    RecordingPlayer(PlayerKind kind, PlayerLog& log, HWND video, HWND notify, IFrameSource* source)
        : CFramePlayer(video, notify, source), m_kind(kind), m_log(log) {}
    ~RecordingPlayer() override = default;

    int Start(bool run) override {
        Log("Start " + std::to_string(run));
        m_state = run ? kStateRun : kStatePause;
        return 1;
    }
    int Pause(bool pause) override {
        Log("Pause " + std::to_string(pause));
        m_state = pause ? kStatePause : kStateRun;
        return 1;
    }
    int Seek(int ms, bool show) override {
        Log("Seek " + std::to_string(ms) + " " + std::to_string(show));
        SetPosition(ms);
        return 1;
    }
    int Close(bool rewind) override {
        Log("Close " + std::to_string(rewind));
        m_state = kStateStop;
        if (rewind) SetPosition(0);
        return 1;
    }
    void SetVolume(int volume) override { Log("SetVolume " + std::to_string(volume)); }
    int Open(int) override {
        Log("Open");
        return m_log.failOpen[static_cast<int>(m_kind)] ? 0 : 1;
    }
    int Paint(RECT*, bool) override { return 0; }
    std::unique_ptr<CImgBlock> GrabFrame() override {
        Log("GrabFrame");
        const int rgb[3] = {int(m_log.frameColour >> 16), int((m_log.frameColour >> 8) & 0xFF),
                            int(m_log.frameColour & 0xFF)};
        return CDIB::CreateFilled(rgb, m_log.frameWidth, m_log.frameHeight, 32);
    }
    int GetState() const override { return m_state; }
    bool IsRunning() const override { return m_state != kStateStop; }

    void ReportFrameSize() {
        frameWidth = m_log.frameWidth;
        frameHeight = m_log.frameHeight;
    }

  private:
    void Log(const std::string& call) { m_log.calls.push_back(call); }

    PlayerKind m_kind;
    PlayerLog& m_log;
    int m_state = kStateStop;
};

class TestPlayPane : public CPlayPane {
  public:
    TestPlayPane(IPlayPaneHost& host, PlayerLog& log, MediaDb* db, std::string ini)
        : CPlayPane(host, std::move(ini)), m_log(log), m_db(db) {}

  protected:
    std::unique_ptr<CFramePlayer> MakePlayer(PlayerKind kind) override {
        m_log.made.push_back(kind);
        auto player = std::make_unique<RecordingPlayer>(kind, m_log, VideoWindow().m_hWnd, m_hWnd, Item());
        player->ReportFrameSize();
        return player;
    }
    CMediaTable* MediaTable() override {
        return m_db ? dynamic_cast<CMediaTable*>(m_db->GetTable("Tbl_Media", FALSE)) : nullptr;
    }

  public:
    // The cloud side without a storage service: the worker is never started, the messages are noted.
    int StartDownload(cloud::CMediaDownloadWorker& worker) override {
        return startDownloads ? CPlayPane::StartDownload(worker) : 1;
    }
    bool IsPlayerStarved() override { return starved.load(); }
    bool startDownloads = false;
    std::atomic<bool> starved{false};
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
    // Each mark comes before the message it goes with: the message count at each mark.
    void MarkViewedMediaMissing() override { missingMarks.push_back(messages.size()); }
    std::vector<size_t> missingMarks;

  private:
    PlayerLog& m_log;
    MediaDb* m_db;
};

}  // namespace playpane_test
