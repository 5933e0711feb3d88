/*
 * Opens one video file through FFmpeg with a private byte reader, picks a video and an audio
 * stream, and opens decoders either to grab a key frame or to play. Bytes go from the reader's
 * descriptor into the format context; a grab decodes packets from there and scales a picture into
 * an image block, while playback starts a demultiplexer worker on the same source. The order is
 * input, stream choice, decoders, then playback, and closing goes the other way, because streams
 * belong to the input and the input reads through the reader. Methods here call one another while
 * holding the lock, so it has to be recursive.
 */
#include "playback/VideoSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "media/image/ImgBlock.h"
#include "playback/Deinterlace.h"
#include "playback/DemuxWorker.h"
#include "playback/FfmpegPtr.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {
// The size the buffer starts with. FFmpeg may replace the buffer, so a read request, and with it
// the size the hook sees, need not equal this number.
constexpr int kReaderBufferBytes = 32768;
// Bicubic scaling for frame conversion.
constexpr int kScalerFlags = SWS_BICUBIC;
// Frame rates a stream's own rate is checked against when several video streams compete.
constexpr std::array<double, 12> kStandardRates = {23.98, 24, 25, 29.97, 30, 50, 59.94, 60, 15, 5, 10, 12};

// Relies on FFmpeg numbering its codec ids in blocks: the PCM ids start the audio range and the
// ADPCM ids follow, so the upper bound is exclusive.
bool IsPcmCodec(AVCodecID id) {
    return id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT;
}

// Planar formats are first mapped to their packed twin, so planar float counts as 32 bits just
// like packed float. Formats not listed, such as double or an unknown one, give 0.
int BitsOfSampleFormat(int format) {
    switch (av_get_packed_sample_fmt(static_cast<AVSampleFormat>(format))) {
        case AV_SAMPLE_FMT_U8:
            return 8;
        case AV_SAMPLE_FMT_S16:
            return 16;
        case AV_SAMPLE_FMT_S32:
        case AV_SAMPLE_FMT_FLT:
            return 32;
        default:
            return 0;
    }
}

// The decoder's name, else what the stream itself tells of its codec.
std::string CodecName(const AVCodecParameters* parameters, const AVCodecContext* context) {
    if (const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id)) return decoder->name;
    if (parameters->codec_id == AV_CODEC_ID_MPEG2TS) return "mpeg2ts";
    if (const char* name = avcodec_get_name(parameters->codec_id);
        name && parameters->codec_id != AV_CODEC_ID_NONE && *name)
        return name;
    // Reached when the codec id is NONE. The tag holds its first character in the lowest byte:
    // 0x31637661 gives 'a', 'v', 'c', '1' and so the text "avc1 / 0x31637661". If one of the four
    // bytes is unprintable, the number stands alone.
    const uint32_t tag = parameters->codec_tag;
    char text[33];
    const auto byteAt = [tag](int i) { return static_cast<unsigned char>((tag >> (8 * i)) & 0xFF); };
    if (std::isprint(byteAt(0)) && std::isprint(byteAt(1)) && std::isprint(byteAt(2)) &&
        std::isprint(byteAt(3)))
        std::snprintf(text, sizeof text, "%c%c%c%c / 0x%04X", byteAt(0), byteAt(1), byteAt(2), byteAt(3),
                      tag);
    else
        std::snprintf(text, sizeof text, "0x%04x", tag);
    (void)context;
    return text;
}

// Whole kilobits, rounded down: 1411200 gives "1411 Kbps" and 999 gives "0 Kbps". An unknown rate
// (zero or negative) gives an empty text rather than a zero.
std::string Kbps(int64_t bitRate) {
    return bitRate > 0 ? std::to_string(bitRate / 1000) + " Kbps" : std::string();
}
}  // namespace

// The input's byte reader: reads the file through its own descriptor, each read seen first by the hook.
class CVideoSource::Reader {
  public:
    // Takes ownership of the descriptor: from here on the destructor closes it, also when Make
    // fails.
    Reader(int fdIn, VideoReadHook hookIn, VideoReadRecorder recorderIn)
        : fd(fdIn), hook(std::move(hookIn)), recorder(std::move(recorderIn)) {}
    // The format context does not free an I/O context it was given, so that is done here. It must
    // be closed before this runs, since it still points at the I/O context.
    ~Reader() {
        if (context) {
            av_freep(&context->buffer);  // the context may have replaced the buffer it was given
            avio_context_free(&context);
        }
        if (fd >= 0) ::close(fd);
    }
    // A copy would close the descriptor twice, and the I/O context holds the address of this very
    // object.
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Must succeed before the reader is used. The buffer is freed by hand only if no I/O context
    // could be made; otherwise it goes with the context in the destructor.
    bool Make() {
        auto* buffer = static_cast<unsigned char*>(av_malloc(kReaderBufferBytes));
        if (!buffer) return false;
        // The object's own address is the callbacks' opaque pointer, so the reader must not move
        // in memory; the source therefore keeps it behind a unique_ptr. The 0 makes the context
        // read-only.
        context =
            avio_alloc_context(buffer, kReaderBufferBytes, 0, this, &Reader::Read, nullptr, &Reader::Seek);
        if (!context) av_free(buffer);
        return context != nullptr;
    }

    AVIOContext* context = nullptr;

  private:
    static int Read(void* opaque, uint8_t* buffer, int size) {
        auto* self = static_cast<Reader*>(opaque);
        // The position is asked of the descriptor instead of being counted here, so it stays right
        // after Seek has moved it.
        const off_t position = ::lseek(self->fd, 0, SEEK_CUR);
        // The hook runs before the read, so a wait for missing bytes happens here. During Open and
        // DecodeKeyFrame the source's lock is held meanwhile: whatever ends the wait must not need
        // that lock.
        if (self->hook && !self->hook(position, size)) return AVERROR_EOF;
        const ssize_t got = ::read(self->fd, buffer, static_cast<size_t>(size));
        if (got < 0) return AVERROR(errno);
        // Reports the bytes really read, which may be fewer than were asked for; failed and empty
        // reads are not recorded.
        if (got > 0 && self->recorder) self->recorder(position, static_cast<int32_t>(got));
        // FFmpeg expects the end of data as AVERROR_EOF, not as a count of 0.
        return got == 0 ? AVERROR_EOF : static_cast<int>(got);
    }
    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* self = static_cast<Reader*>(opaque);
        // A size query, not a seek: it answers with the file's present size and leaves the read
        // position alone.
        if (whence & AVSEEK_SIZE) {
            struct stat info {};
            return ::fstat(self->fd, &info) == 0 ? info.st_size : -1;
        }
        // AVSEEK_FORCE is FFmpeg's own flag and is masked out, because lseek knows only the plain
        // whence values.
        const off_t at = ::lseek(self->fd, offset, whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : at;
    }

    int fd = -1;
    VideoReadHook hook;
    VideoReadRecorder recorder;
};

CVideoSource::CVideoSource() = default;

// The scaler is kept across Close, so a source that opens another file can reuse it; it is freed
// only here.
CVideoSource::~CVideoSource() {
    Close();
    sws_freeContext(scaler);
}

// Reopening the held path returns before grab, hook and recorder are looked at, so these take
// effect only on the open that really opens the file.
bool CVideoSource::Open(const std::string& filePath, bool grab, VideoReadHook hook,
                        VideoReadRecorder recorder) {
    std::lock_guard guard(lock);
    if (filePath.empty()) return false;
    // One source holds one file: the path it holds is open already, another one is refused.
    if (input) return filePath == path;
    if (!OpenInput(filePath, hook, recorder)) return false;
    // Streams are chosen first because OpenCodecs works from their indices. Calling Close with the
    // lock held cannot deadlock here: a demultiplexer is created only by StartPlayback, which
    // needs an open input.
    if (!ChooseStreams() || (grab && !OpenCodecs(true))) {
        Close();
        return false;
    }
    return true;
}

bool CVideoSource::OpenInput(const std::string& filePath, const VideoReadHook& hook,
                             const VideoReadRecorder& recorder) {
    const int fd = ::open(filePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // From here the reader owns the descriptor, so the early returns below close it.
    auto newReader = std::make_unique<Reader>(fd, hook, recorder);
    if (!newReader->Make()) return false;
    AVFormatContext* context = avformat_alloc_context();
    if (!context) return false;
    context->pb = newReader->context;
    // The bytes come through the reader set as pb; the path serves FFmpeg as the input's name. On
    // failure the format context is gone, but the reader still frees its own I/O context.
    if (avformat_open_input(&context, filePath.c_str(), nullptr, nullptr) < 0) return false;  // frees context
    // The members are set only once the input is open; failures after this point must go through
    // Close.
    input = context;
    reader = std::move(newReader);
    path = filePath;
    inputEnd.store(false);
    // Some formats, MPEG transport streams among them, may list no stream until packets have been
    // read, so an empty list passes for now. A list that names streams but no video is refused
    // before the probing below reads further.
    bool hasVideo = input->nb_streams == 0;
    for (unsigned i = 0; i < input->nb_streams; ++i)
        hasVideo = hasVideo || input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    if (!hasVideo || avformat_find_stream_info(input, nullptr) < 0) {
        Close();
        return false;
    }
    // A missing start time becomes 0, so that it can be used in arithmetic without a check.
    if (input->start_time == AV_NOPTS_VALUE) input->start_time = 0;
    // Probing a short file may have run to its end; the flag is cleared so that it does not linger
    // into the reads that follow.
    reader->context->eof_reached = 0;
    return true;
}

// Sound is optional, video is not: the result is false without a video stream whose codec and
// pixel format are both known.
bool CVideoSource::ChooseStreams() {
    videoIndex = audioIndex = -1;
    // From the last stream to the first: the highest index of each kind wins.
    for (int i = static_cast<int>(input->nb_streams) - 1; i >= 0; --i) {
        const AVCodecParameters* parameters = input->streams[i]->codecpar;
        if (parameters->codec_id == AV_CODEC_ID_NONE) continue;
        if (videoIndex < 0 && parameters->codec_type == AVMEDIA_TYPE_VIDEO &&
            parameters->format != AV_PIX_FMT_NONE)
            videoIndex = i;
        if (audioIndex < 0 && parameters->codec_type == AVMEDIA_TYPE_AUDIO) audioIndex = i;
    }
    return videoIndex >= 0;
}

void CVideoSource::Close() {
    // The demultiplexer's thread reads under the lock: it is stopped with the lock free, or it would wait for
    // the lock while we wait for it to end.
    std::unique_ptr<CDemuxWorker> stopping;
    {
        std::lock_guard guard(lock);
        // Moved out under the lock, so other callers no longer find the worker, and destroyed
        // below after the lock is released. As the lock is recursive, a caller that holds it
        // itself would still hold it there, so Close must not be called that way while a worker
        // runs.
        stopping = std::move(demuxer);
    }
    stopping.reset();
    std::lock_guard guard(lock);
    // Goes before the input is closed, because CloseCodecs returns at once when there is no input.
    CloseCodecs();
    // The input goes before the reader, since closing it may still use the reader's I/O context.
    if (input) avformat_close_input(&input);
    reader.reset();
    path.clear();
    // CloseCodecs resets only the indices of streams whose decoders it closed, so both are reset
    // here.
    videoIndex = audioIndex = -1;
    frameRate = 0.0;
}

bool CVideoSource::IsOpen() const {
    std::lock_guard guard(lock);
    return input != nullptr;
}

// Writes to out only on success; a context that fails on the way is freed here.
bool CVideoSource::OpenDecoder(int index, bool grab, AVCodecContext** out) {
    AVStream* stream = input->streams[index];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder || decoder->type != stream->codecpar->codec_type) return false;
    AVCodecContext* context = avcodec_alloc_context3(decoder);
    if (!context) return false;
    if (avcodec_parameters_to_context(context, stream->codecpar) < 0) {
        avcodec_free_context(&context);
        return false;
    }
    // Tells the decoder the unit of the packets' timestamps.
    context->pkt_timebase = stream->time_base;
    context->workaround_bugs = FF_BUG_AUTODETECT;
    context->error_concealment = 3;
    // With one thread the decoder adds no frame-threading delay, so pictures come out after fewer
    // packets.
    context->thread_count = 1;
    (void)grab;
    if (avcodec_open2(context, decoder, nullptr) < 0) {
        avcodec_free_context(&context);
        return false;
    }
    *out = context;
    return true;
}

bool CVideoSource::OpenCodecs(bool grab) {
    std::lock_guard guard(lock);
    // Decoders that are already open are kept in the mode they were opened in, whatever grab says
    // now; StartPlayback closes them first for this reason.
    if (codecsOpen) return true;
    if (!input) return false;
    if (audioIndex >= 0 && audioIndex < static_cast<int>(input->nb_streams)) {
        // A sound decoder that fails does not fail the call. For a grab the index stays, so a
        // later StartPlayback tries the stream again.
        if (OpenDecoder(audioIndex, grab, &audioCodec)) {
            audioStream = input->streams[audioIndex];
            if (audioStream->start_time == AV_NOPTS_VALUE) audioStream->start_time = 0;
        } else if (!grab) {
            audioIndex = -1;  // plays without sound
        }
    }
    if (videoIndex >= 0 && videoIndex < static_cast<int>(input->nb_streams)) {
        AVStream* stream = input->streams[videoIndex];
        h264Decoder.reset();
        // H.264 in a transport stream plays through the system's own decoder (one access unit per packet,
        // worker threads); thumbnails and frame grabs, and every other file, use FFmpeg's decoders.
        const bool own = !grab && stream->codecpar->codec_id == AV_CODEC_ID_H264 && input->iformat &&
                         strcasecmp(input->iformat->name, "mpegts") == 0;
        // On this path videoCodec stays null, so DecodeKeyFrame and ConvertFrame refuse to work
        // until FallBackToFfmpegVideoDecoder has run.
        if (own) {
            IVideoDecoder* decoder = nullptr;
            if (CreateH264Decoder(&decoder) != 0 || !decoder) return false;
            h264Decoder.reset(decoder);
            VideoDecConfig config;
            config.flags = kDecodeOneAccessUnit | kDecodeWorkerThreads;
            if (decoder->Configure(&config) != 0) {
                h264Decoder.reset();
                return false;
            }
        } else if (!OpenDecoder(videoIndex, grab, &videoCodec)) {
            return false;
        }
        videoStream = stream;
    }
    codecsOpen = true;
    return true;
}

bool CVideoSource::FallBackToFfmpegVideoDecoder() {
    std::lock_guard guard(lock);
    if (!input || !h264Decoder || videoIndex < 0) return false;
    AVCodecContext* context = nullptr;
    // FFmpeg's decoder is opened before the own one is released, so a failure leaves the source as
    // it was. codecsOpen stays set, and CloseCodecs later frees the new decoder.
    if (!OpenDecoder(videoIndex, false, &context)) return false;
    videoCodec = context;
    h264Decoder.reset();
    return true;
}

void CVideoSource::CloseCodecs() {
    std::lock_guard guard(lock);
    if (!input || !codecsOpen) return;
    if (audioCodec) {
        avcodec_free_context(&audioCodec);
        audioStream = nullptr;
        // The index is forgotten along with the decoder. A caller that wants to reopen the same
        // streams must save both indices first, as StartPlayback does.
        audioIndex = -1;
    }
    if (videoCodec || h264Decoder) {
        // Only one of the two video decoders need exist; freeing a null context does nothing.
        avcodec_free_context(&videoCodec);
        h264Decoder.reset();
        videoStream = nullptr;
        videoIndex = -1;
    }
    codecsOpen = false;
}

bool CVideoSource::StartPlayback() {
    std::lock_guard guard(lock);
    if (!input) return false;
    if (codecsOpen) {
        // Reopen the decoders of a grab in playback mode, on the same streams.
        const int video = videoIndex, audio = audioIndex;
        CloseCodecs();
        videoIndex = video;
        audioIndex = audio;
    }
    if (!OpenCodecs(false)) return false;
    // Cleared before the worker starts, so an end reached in an earlier playback does not count
    // for this one.
    endReached.store(false);
    if (!demuxer) demuxer = std::make_unique<CDemuxWorker>(this);
    return demuxer->Start(true) != 0;
}

// Reads on from the input's current position without seeking, so repeated calls move forward
// through the file.
bool CVideoSource::DecodeKeyFrame(CImgBlock* block) {
    std::lock_guard guard(lock);
    if (!block || !input || !codecsOpen || !videoCodec) return false;
    FramePtr frame(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    if (!frame || !packet) return false;
    const auto accept = [&]() -> int {  // 1 took a picture, 0 none yet, -1 error
        for (;;) {
            const int result = avcodec_receive_frame(videoCodec, frame.get());
            // Neither is a failure: the decoder wants another packet, or it is fully drained.
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return 0;
            if (result < 0) return -1;
            // A picture whose type the decoder does not tell is taken too; otherwise such a stream
            // would never give a thumbnail.
            if (frame->key_frame || frame->pict_type == AV_PICTURE_TYPE_NONE)
                return ConvertFrame(block, frame.get()) ? 1 : -1;
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(input, packet.get()) >= 0) {
        // Noted before the packet is released, because av_packet_unref also resets its stream
        // index.
        const bool isVideo = packet->stream_index == videoIndex;
        const int sent = isVideo ? avcodec_send_packet(videoCodec, packet.get()) : 0;
        av_packet_unref(packet.get());
        if (sent < 0 && sent != AVERROR(EAGAIN)) return false;
        if (!isVideo) continue;
        // Taking pictures until the decoder has none left makes room for the next packet. A
        // picture that cannot be converted ends the search with false.
        if (const int got = accept(); got != 0) return got > 0;
    }
    // Decoders hold pictures back: the end of the file drains them.
    avcodec_send_packet(videoCodec, nullptr);
    const int got = accept();
    // After the null packet the decoder refuses further input until it is flushed; without this a
    // later grab on the same decoder would fail.
    avcodec_flush_buffers(videoCodec);
    return got > 0;
}

bool CVideoSource::ConvertFrame(CImgBlock* block, const AVFrame* frame) {
    std::lock_guard guard(lock);
    if (!block || !frame || !videoCodec) return false;
    // Refused only when both sides differ; the scaler fits the other one. A 1920x1088 frame goes
    // into a 1920x1080 block, but not into a 1280x720 one.
    if (block->width != frame->width && block->height != frame->height) return false;
    if (block->kind != kBlockDib && block->kind != kBlockDibSurface) return false;
    const AVPixelFormat target = block->bitsPerPixel == 32 ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_BGR24;
    if (block->bitsPerPixel != 32 && block->bitsPerPixel != 24) return false;
    // Returns the same scaler while sizes and formats are unchanged; otherwise it frees the old
    // one and makes a new one, so the result must replace the member, even when null.
    scaler =
        sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                             block->width, block->height, target, kScalerFlags, nullptr, nullptr, nullptr);
    if (!scaler) return false;
    uint8_t* pixels = nullptr;
    if (block->Lock(&pixels) != 0 || !pixels) return false;
    // The target formats are packed, so just the first plane and stride are used.
    uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
    int strides[4] = {block->stride, 0, 0, 0};
    const int rows = sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    // Interlaced fields are blended after scaling, on the block's own rows, and so before Unlock.
    if (frame->interlaced_frame)
        BlendInterlacedRows(pixels, block->stride, block->width * block->BytesPerPixel(), block->height);
    block->Unlock();
    return rows > 0;
}

bool CVideoSource::GetFrameSize(int* width, int* height) {
    std::lock_guard guard(lock);
    if (!input || videoIndex < 0) return false;
    const AVCodecParameters* parameters = input->streams[videoIndex]->codecpar;
    if (width) *width = parameters->width;
    if (height) *height = parameters->height;
    return true;
}

bool CVideoSource::GetFrameRate(double* fps) {
    std::lock_guard guard(lock);
    if (!input) return false;
    if (frameRate <= 0.0) {
        for (int i = static_cast<int>(input->nb_streams) - 1; i >= 0; --i) {
            const AVStream* stream = input->streams[i];
            if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
            // Counted frames are preferred: with the duration in microseconds, 1500 frames over
            // 60000000 give 1500 / 60 = 25.
            if (stream->nb_frames > 0 && input->duration > 0) {
                frameRate = stream->nb_frames / (input->duration / 1e6);
                break;
            }
            const AVRational rate = stream->r_frame_rate;
            if (rate.num == 0 || rate.den == 0 || av_q2d(rate) <= 0) continue;
            frameRate = av_q2d(rate);
            // Rates are compared by their whole part, so 23.976 matches the entry 23.98 through
            // 23. With several streams a rate that matches none is kept, but the search goes on
            // and a later stream may replace it.
            const int whole = static_cast<int>(frameRate);
            bool standard = input->nb_streams == 1;
            for (const double candidate : kStandardRates)
                standard = standard || whole == static_cast<int>(candidate);
            if (standard) break;
        }
    }
    // The call succeeds for any open input, so a caller must check for a rate of 0.
    if (fps) *fps = frameRate;
    return true;
}

bool CVideoSource::GetAudioInfo(VideoAudioInfo* info) {
    std::lock_guard guard(lock);
    if (!input || audioIndex < 0 || !info) return false;
    const AVCodecParameters* parameters = input->streams[audioIndex]->codecpar;
    info->codecId = parameters->codec_id;
    info->channels = parameters->ch_layout.nb_channels;
    // The mask is meaningful only in native channel order; other layouts report 0.
    info->channelLayout = parameters->ch_layout.order == AV_CHANNEL_ORDER_NATIVE
                              ? static_cast<int64_t>(parameters->ch_layout.u.mask)
                              : 0;
    info->sampleRate = parameters->sample_rate;
    // The opened decoder's format is preferred, as that is what it delivers; the stream's own
    // format stands in when no decoder is open.
    info->bitsPerSample = BitsOfSampleFormat(audioCodec ? audioCodec->sample_fmt : parameters->format);
    if (IsPcmCodec(parameters->codec_id) && parameters->codec_id != AV_CODEC_ID_PCM_DVD) {
        int bits = av_get_bits_per_sample(parameters->codec_id);
        if (bits <= 0) bits = 32;
        // For PCM the rate follows from the format: 16 bits * 44100 * 2 channels = 1411200 bits
        // per second.
        info->bitRate = bits * parameters->sample_rate * info->channels;
    } else {
        info->bitRate = static_cast<int>(parameters->bit_rate);
    }
    return true;
}

int CVideoSource::VideoCodecId() {
    std::lock_guard guard(lock);
    return input && videoIndex >= 0 ? input->streams[videoIndex]->codecpar->codec_id : 0;
}

int64_t CVideoSource::DurationUs() {
    std::lock_guard guard(lock);
    return input && input->duration != AV_NOPTS_VALUE && input->duration > 0 ? input->duration : -1;
}

bool CVideoSource::IsSeekable() {
    std::lock_guard guard(lock);
    if (!input || videoIndex < 0) return false;
    // While the file is still streaming, a known duration is not enough: without a seek index the
    // answer is no.
    if (demuxer && demuxer->IsStreaming() && !demuxer->HasSeekIndex()) return false;
    return DurationUs() > 0;
}

bool CVideoSource::DisplayAspect(int* num, int* den) {
    std::lock_guard guard(lock);
    if (!input || videoIndex < 0 || !num || !den) return false;
    const AVStream* stream = input->streams[videoIndex];
    // The container's sample aspect comes first, then the codec's; if both are unset there is no
    // display aspect.
    AVRational sar = stream->sample_aspect_ratio;
    if (sar.num == 0) sar = stream->codecpar->sample_aspect_ratio;
    const int width = stream->codecpar->width, height = stream->codecpar->height;
    if (sar.num == 0 || width == 0) return false;
    // Scales the size by the sample aspect in 64 bits, then reduces it: 720x576 at 16:15 is
    // 11520:8640, which becomes 4:3.
    av_reduce(num, den, static_cast<int64_t>(width) * sar.num, static_cast<int64_t>(height) * sar.den,
              1 << 20);
    return true;
}

// The index selects the line of the properties page; numbers without a case, and values that are
// missing, give an empty text.
std::string CVideoSource::InfoText(int index) {
    std::lock_guard guard(lock);
    if (!input) return {};
    const AVStream* video = videoIndex >= 0 ? input->streams[videoIndex] : nullptr;
    const AVStream* audio = audioIndex >= 0 ? input->streams[audioIndex] : nullptr;
    switch (index) {
        case 0:
            // FFmpeg's short name may be a list, such as "mov,mp4,m4a,3gp,3g2,mj2".
            return input->iformat->name;
        case 1:
            return input->iformat->long_name ? input->iformat->long_name : "";
        case 2:
            return Kbps(input->bit_rate);
        case 3:
            return video ? CodecName(video->codecpar, videoCodec) : "";
        case 4: {
            const AVCodec* decoder = video ? avcodec_find_decoder(video->codecpar->codec_id) : nullptr;
            return decoder && decoder->long_name ? decoder->long_name : "";
        }
        case 7:
            return video ? Kbps(video->codecpar->bit_rate) : "";
        case 8: {
            if (!video) return {};
            int num = 0, den = 0;
            char text[64];
            // Without a sample aspect the plain ratio of the stored size is shown instead:
            // 1920x800 gives "2.400".
            if (DisplayAspect(&num, &den))
                std::snprintf(text, sizeof text, "%d:%d", num, den);
            else if (video->codecpar->height > 0)
                std::snprintf(text, sizeof text, "%.3f",
                              static_cast<double>(video->codecpar->width) / video->codecpar->height);
            else
                return {};
            return text;
        }
        case 11: {
            const char* name =
                video ? av_get_pix_fmt_name(static_cast<AVPixelFormat>(video->codecpar->format)) : nullptr;
            return name ? name : "";
        }
        case 12:
            return audio ? CodecName(audio->codecpar, audioCodec) : "";
        case 13: {
            const AVCodec* decoder = audio ? avcodec_find_decoder(audio->codecpar->codec_id) : nullptr;
            return decoder && decoder->long_name ? decoder->long_name : "";
        }
        case 14: {
            if (!audio) return {};
            char text[100];
            // A negative result means the layout could not be described, and text must not be used
            // then.
            if (av_channel_layout_describe(&audio->codecpar->ch_layout, text, sizeof text) < 0) return {};
            return text;
        }
        default:
            return {};
    }
}
