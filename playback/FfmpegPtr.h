// Owning pointers for the FFmpeg objects the players allocate.
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
}

struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
