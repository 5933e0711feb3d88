#include "playback/VideoParseScanner.h"

#include <strings.h>

#include <chrono>
#include <thread>

#include "playback/VideoSource.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

using namespace std::chrono_literals;

// Reads every packet of the open input once, recording the video stream's key frames unless the container
// is FLV (whose packets carry no usable key frame positions).
void ReadAllPackets(CVideoSource& source, const std::atomic<bool>& cancelled,
                    std::vector<cloud::layout::KeyFrame>& keyFrames) {
    AVFormatContext* input = source.Input();
    const bool recordKeyFrames = strcasecmp(input->iformat->name, "flv") != 0;
    const int64_t fileSize = input->pb ? avio_size(input->pb) : -1;
    AVPacket* packet = av_packet_alloc();
    if (!packet) return;
    int64_t lastFailure = 0;
    while (!cancelled.load()) {
        if (input->pb && input->pb->eof_reached) break;
        const int result = av_read_frame(input, packet);
        if (result >= 0) {
            lastFailure = 0;
            if (recordKeyFrames && packet->stream_index == source.VideoIndex() &&
                (packet->flags & AV_PKT_FLAG_KEY) && packet->pos != -1)
                keyFrames.push_back({packet->pos, packet->dts});
            av_packet_unref(packet);
            std::this_thread::sleep_for(1ms);
            continue;
        }
        if (result == AVERROR_EOF || (input->pb && input->pb->error)) break;
        // A damaged stretch: try again from a new position, give up where the reader stays or at the end.
        const int64_t position = input->pb ? avio_tell(input->pb) : -1;
        if (position < 0 || position >= fileSize || position == lastFailure) break;
        lastFailure = position;
        std::this_thread::sleep_for(10ms);
    }
    av_packet_free(&packet);
}

// The key frames of the video stream's index, when it has any.
std::vector<cloud::layout::KeyFrame> IndexedKeyFrames(AVStream* stream) {
    std::vector<cloud::layout::KeyFrame> frames;
    if (!stream) return frames;
    const int count = avformat_index_get_entries_count(stream);
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        if (entry && (entry->flags & AVINDEX_KEYFRAME)) frames.push_back({entry->pos, entry->timestamp});
    }
    return frames;
}

}  // namespace

std::optional<cloud::ParsedVideo> CVideoParseScanner::Scan(const std::string& path,
                                                           const std::atomic<bool>& cancelled) {
    cloud::ParsedVideo video;
    CVideoSource source;
    const auto record = [&video](int64_t position, int32_t bytes) {
        video.reads.push_back({position, bytes});
    };
    video.reads.reserve(1000);
    if (!source.Open(path, false, {}, record)) return std::nullopt;
    video.headerCount = static_cast<int32_t>(video.reads.size());
    video.fileSize = avio_size(source.Input()->pb);
    ReadAllPackets(source, cancelled, video.keyFrames);
    if (std::vector<cloud::layout::KeyFrame> indexed = IndexedKeyFrames(source.VideoStream());
        !indexed.empty())
        video.keyFrames = std::move(indexed);
    source.Close();
    if (cancelled.load() || video.fileSize <= 0) return std::nullopt;
    return video;
}
