// The video parse job: reads each video of an upload batch once through the FFmpeg video source, recording
// every read of that open, and makes each video's map text (VideoParseMap.h). The reading itself is a
// VideoScanner that the playback module provides; each scan opens its own input with its own recorder, so
// no other reader's bytes ever reach a job and no process-wide hook is installed.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cloud/worker/VideoParseMap.h"
#include "platform/ui/WinUser.h"

namespace cloud {

// (-1 before a file, 1 after a parsed file, 0 after a failed one; the file's path, a std::string the message
// owns).
inline constexpr UINT WM_PARSE_PROGRESS = WM_USER + 1180;
// (1, 0) after the last file.
inline constexpr UINT WM_PARSE_DONE = WM_USER + 1181;

// A window parses at most this many videos at once.
inline constexpr size_t kMaxParsedVideos = 100;

class VideoScanner {
  public:
    virtual ~VideoScanner() = default;
    // Opens the video, reads every packet (1 ms apart) until the end or `cancelled`, and returns what was
    // read; nothing when the file cannot be opened as a video.
    virtual std::optional<ParsedVideo> Scan(const std::string& path, const std::atomic<bool>& cancelled) = 0;
};

class CParseVideoJob {
  public:
    CParseVideoJob(HWND window, std::unique_ptr<VideoScanner> scanner);
    // Cancels and waits for the thread.
    ~CParseVideoJob();
    CParseVideoJob(const CParseVideoJob&) = delete;
    CParseVideoJob& operator=(const CParseVideoJob&) = delete;

    // true when the thread started; an empty list posts WM_PARSE_DONE (1, 0) and returns false, and so does a
    // list longer than kMaxParsedVideos (nothing is parsed).
    bool Start(std::vector<std::string> paths);
    // Asks the thread to end after the current packet.
    void Cancel() { cancelled_.store(true); }
    bool Cancelled() const { return cancelled_.load(); }
    // Waits for the thread to end.
    void Stop();

    // The map text of path k (moved out); empty when it failed or was taken.
    std::string TakeResult(size_t k);
    // Parses one file on the calling thread into slot k; true when the slot received a map text.
    bool ParseVideo(const std::string& path, size_t k);

  private:
    void Run();

    HWND window_;
    std::unique_ptr<VideoScanner> scanner_;
    std::vector<std::string> paths_;
    std::vector<std::string> results_;
    std::atomic<bool> cancelled_{false};
    std::thread thread_;
};

}  // namespace cloud
