// libavcodec as the in-process peer of our decoders: packets made once from the same bytes our decoder
// reads, decoded by a fresh decoder context per run whose frames are received into memory and dropped, as
// our pictures and samples stay in our decoders' buffers.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace libavpeer {

struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct ContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct ParserFree {
    void operator()(AVCodecParserContext* p) const { av_parser_close(p); }
};
using Packet = std::unique_ptr<AVPacket, PacketFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Context = std::unique_ptr<AVCodecContext, ContextFree>;
using Parser = std::unique_ptr<AVCodecParserContext, ParserFree>;

// A reference-counted, padded packet holding a copy of the bytes: sending it only adds a reference.
inline Packet MakePacket(const uint8_t* data, size_t size) {
    Packet packet(av_packet_alloc());
    if (!packet || av_new_packet(packet.get(), static_cast<int>(size)) < 0) return nullptr;
    std::copy(data, data + size, packet->data);
    return packet;
}

// One packet per unit (an access unit, a frame), in decoding order.
inline std::vector<Packet> MakePackets(const std::vector<std::vector<uint8_t>>& units) {
    std::vector<Packet> packets;
    for (const auto& unit : units)
        packets.push_back(MakePacket(unit.data(), unit.size()));
    return packets;
}

// A decoder's own options ("downmix" ...) as key and value.
using Options = std::vector<std::pair<std::string, std::string>>;

// A decoder of the codec with `threads` threads (frame threading when more than one), set up from a
// container's stream parameters when given. Null when it does not open or leaves an option unused.
inline Context OpenDecoder(AVCodecID id, int threads, const Options& options = {},
                           const AVCodecParameters* parameters = nullptr) {
    const AVCodec* codec = avcodec_find_decoder(id);
    if (!codec) return nullptr;
    Context context(avcodec_alloc_context3(codec));
    if (!context || (parameters && avcodec_parameters_to_context(context.get(), parameters) < 0))
        return nullptr;
    context->thread_count = threads;
    context->thread_type = FF_THREAD_FRAME;
    AVDictionary* dictionary = nullptr;
    for (const auto& [key, value] : options)
        av_dict_set(&dictionary, key.c_str(), value.c_str(), 0);
    const int opened = avcodec_open2(context.get(), codec, &dictionary);
    const bool unused = av_dict_count(dictionary) != 0;
    av_dict_free(&dictionary);
    return opened < 0 || unused ? nullptr : std::move(context);
}

// Sends one packet (null drains) and receives every frame it gives; adds the pictures (or, for audio, the
// samples per channel) received to `count`. False on a decoding error.
inline bool SendAndReceive(AVCodecContext* context, const AVPacket* packet, AVFrame* frame,
                           long long& count) {
    if (const int sent = avcodec_send_packet(context, packet); sent < 0 && sent != AVERROR_EOF) return false;
    for (;;) {
        const int received = avcodec_receive_frame(context, frame);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
        if (received < 0) return false;
        count += context->codec_type == AVMEDIA_TYPE_AUDIO ? frame->nb_samples : 1;
        av_frame_unref(frame);
    }
}

// Decodes the packets with a fresh decoder, draining at the end: pictures (video) or samples per channel
// (audio) received, -1 on an error.
inline long long DecodePackets(AVCodecID id, int threads, const std::vector<Packet>& packets,
                               const Options& options = {}) {
    const Context context = OpenDecoder(id, threads, options);
    const Frame frame(av_frame_alloc());
    if (!context || !frame) return -1;
    long long count = 0;
    for (const Packet& packet : packets)
        if (!SendAndReceive(context.get(), packet.get(), frame.get(), count)) return -1;
    return SendAndReceive(context.get(), nullptr, frame.get(), count) ? count : -1;
}

// Decodes an elementary stream as it stands: libavcodec's parser finds the frames (as our decoders find
// them in the same bytes) and a fresh decoder decodes them. Pictures or samples per channel, -1 on an error.
inline long long DecodeStream(AVCodecID id, int threads, const std::vector<uint8_t>& bytes,
                              const Options& options = {}) {
    const Context context = OpenDecoder(id, threads, options);
    const Parser parser(av_parser_init(id));
    const Frame frame(av_frame_alloc());
    const Packet packet(av_packet_alloc());
    if (!context || !parser || !frame || !packet) return -1;
    // The parser reads up to AV_INPUT_BUFFER_PADDING_SIZE bytes past its input.
    std::vector<uint8_t> padded(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::copy(bytes.begin(), bytes.end(), padded.begin());
    long long count = 0;
    const uint8_t* data = padded.data();
    int left = static_cast<int>(bytes.size());
    for (bool flushed = false; !flushed;) {
        flushed = left == 0;  // an empty input flushes the parser's last frame
        const int used = av_parser_parse2(parser.get(), context.get(), &packet->data, &packet->size, data,
                                          left, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (used < 0) return -1;
        data += used;
        left -= used;
        if (packet->size > 0 && !SendAndReceive(context.get(), packet.get(), frame.get(), count)) return -1;
    }
    return SendAndReceive(context.get(), nullptr, frame.get(), count) ? count : -1;
}

}  // namespace libavpeer
