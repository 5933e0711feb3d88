/*
 * Parses a list of videos on one thread and keeps each map text in the slot with its path's index.
 * Run posts a message before and after each file and one at the end, while a cancelled job falls
 * silent. The slots have no lock, so a result should be taken only once its file is done.
 */
#include "cloud/worker/VideoParseJob.h"

#include <utility>

#include "platform/ui/Messaging.h"

namespace cloud {

CParseVideoJob::CParseVideoJob(HWND window, std::unique_ptr<VideoScanner> scanner)
    : window_(window), scanner_(std::move(scanner)), results_(kMaxParsedVideos) {}

CParseVideoJob::~CParseVideoJob() {
    // Cancelling first keeps the wait from lasting through all remaining videos.
    Cancel();
    Stop();
}

bool CParseVideoJob::Start(std::vector<std::string> paths) {
    // A finished thread stays joinable, so Stop must be called before a second Start.
    if (thread_.joinable()) return false;
    if (paths.empty() || paths.size() > kMaxParsedVideos || !scanner_) {
        PostMessageA(window_, WM_PARSE_DONE, 1, 0);
        return false;
    }
    paths_ = std::move(paths);
    cancelled_.store(false);
    thread_ = std::thread([this] { Run(); });
    return true;
}

void CParseVideoJob::Stop() {
    if (thread_.joinable()) thread_.join();
}

std::string CParseVideoJob::TakeResult(size_t k) {
    if (k >= results_.size()) return {};
    return std::exchange(results_[k], std::string());
}

bool CParseVideoJob::ParseVideo(const std::string& path, size_t k) {
    if (k >= results_.size() || !scanner_) return false;
    const std::optional<ParsedVideo> video = scanner_->Scan(path, cancelled_);
    // A cancelled scan may hold only part of the file, so its result is dropped.
    if (!video || cancelled_.load()) return false;
    std::string text = BuildVideoMapText(*video);
    if (text.empty()) return false;
    results_[k] = std::move(text);
    return true;
}

void CParseVideoJob::Run() {
    for (size_t k = 0; k < paths_.size() && !cancelled_.load(); ++k) {
        const std::string& path = paths_[k];
        // Leaves the slot empty and posts nothing, so later paths keep their index.
        if (path.empty()) continue;
        platform::ui::PostOwned(window_, WM_PARSE_PROGRESS, static_cast<WPARAM>(-1),
                                std::make_unique<std::string>(path));
        const bool parsed = ParseVideo(path, k);
        if (!cancelled_.load())
            platform::ui::PostOwned(window_, WM_PARSE_PROGRESS, parsed ? 1 : 0,
                                    std::make_unique<std::string>(path));
    }
    if (!cancelled_.load()) PostMessageA(window_, WM_PARSE_DONE, 1, 0);
}

}  // namespace cloud
