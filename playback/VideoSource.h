// One open video file read through FFmpeg: its input, the chosen video and audio streams and their decoders,
// the key-frame grab of thumbnails and, for playback, the demultiplexer with its packet queues. Every use
// (an item's thumbnail, a player, the cloud parse job) makes its own source, so one use can never close or
// reposition the input of another; the operations of one source are serialised by its lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "h264/front/VideoDecoder.h"
#include "playback/VideoReadHook.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVStream;
class CDemuxWorker;
class CImgBlock;
class CVideoPlayer;

struct VideoAudioInfo {
    int codecId = 0;
    int bitRate = 0;
    int64_t channelLayout = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    int channels = 0;
};

class CVideoSource {
  public:
    // Channels the playback decoder delivers at most.
    static constexpr int kMaxPlaybackChannels = 2;

    CVideoSource();
    ~CVideoSource();
    CVideoSource(const CVideoSource&) = delete;
    CVideoSource& operator=(const CVideoSource&) = delete;

    // Opens the file (through the hook when given). true when this source now holds `path`: reopening the
    // path it holds succeeds at once; a different path while one is open fails (close first). With grab
    // the decoders are opened for frame grabs at once. The recorder, when given, sees every read of this
    // open (opening included) once it returned bytes.
    bool Open(const std::string& path, bool grab, VideoReadHook hook = {}, VideoReadRecorder recorder = {});
    // Stops the demultiplexer, closes the decoders and the input.
    void Close();
    bool IsOpen() const;
    const std::string& Path() const { return path; }

    bool OpenCodecs(bool grab);
    void CloseCodecs();
    // Opens the decoders for playback and starts the demultiplexer. false when nothing is open.
    bool StartPlayback();
    // The own H.264 decoder refused the stream: FFmpeg's decoder takes the video stream over (the own one is
    // released). false when FFmpeg's cannot be opened either.
    bool FallBackToFfmpegVideoDecoder();

    // The next key frame converted into a 32- or 24-bit block of the video's size.
    bool DecodeKeyFrame(CImgBlock* block);
    // The decoded frame into the block (one side must match the video's size).
    bool ConvertFrame(CImgBlock* block, const AVFrame* frame);

    bool GetFrameSize(int* width, int* height);
    // Frames per second (cached); 0 when unknown.
    bool GetFrameRate(double* fps);
    bool GetAudioInfo(VideoAudioInfo* info);
    // The FFmpeg codec id of the video stream (0 without one).
    int VideoCodecId();
    // Duration in microseconds; -1 when unknown.
    int64_t DurationUs();
    // The video stream exists and the duration is known (in streaming also a seek index).
    bool IsSeekable();
    // Text of the properties page (GetInfoText of the item).
    std::string InfoText(int index);
    // The display aspect reduced (false when the stream has no sample aspect).
    bool DisplayAspect(int* num, int* den);

    // For the player, the demultiplexer and the audio output.
    AVFormatContext* Input() const { return input; }
    AVStream* VideoStream() const { return videoStream; }
    AVStream* AudioStream() const { return audioStream; }
    AVCodecContext* VideoCodec() const { return videoCodec; }
    // The system's own H.264 decoder when it decodes the video (H.264 in an MPEG transport stream, opened
    // for playback); null when FFmpeg's decoder does.
    IVideoDecoder* OwnH264Decoder() const { return h264Decoder.get(); }
    AVCodecContext* AudioCodec() const { return audioCodec; }
    int VideoIndex() const { return videoIndex; }
    int AudioIndex() const { return audioIndex; }
    CDemuxWorker* Demuxer() const { return demuxer.get(); }
    // The byte reader has reached the end of the input (set by the demultiplexer).
    bool AtInputEnd() const { return inputEnd.load(); }
    void SetInputEnd(bool end) { inputEnd.store(end); }
    // The player reported the end of the file.
    bool EndReached() const { return endReached.load(); }
    void SetEndReached(bool end) { endReached.store(end); }
    CVideoPlayer* Player() const { return player.load(); }
    void SetPlayer(CVideoPlayer* value) { player.store(value); }
    std::recursive_mutex& Lock() const { return lock; }

  private:
    class Reader;
    bool OpenInput(const std::string& filePath, const VideoReadHook& hook, const VideoReadRecorder& recorder);
    struct ReleaseDecoder {
        void operator()(IVideoDecoder* decoder) const { decoder->Release(); }
    };
    bool ChooseStreams();
    bool OpenDecoder(int index, bool grab, AVCodecContext** context);

    mutable std::recursive_mutex lock;
    std::string path;
    std::unique_ptr<Reader> reader;
    AVFormatContext* input = nullptr;
    AVCodecContext* videoCodec = nullptr;
    AVCodecContext* audioCodec = nullptr;
    std::unique_ptr<IVideoDecoder, ReleaseDecoder> h264Decoder;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    int videoIndex = -1;
    int audioIndex = -1;
    bool codecsOpen = false;
    double frameRate = 0.0;
    std::atomic<bool> inputEnd{false};
    std::atomic<bool> endReached{false};
    std::atomic<CVideoPlayer*> player{nullptr};
    std::unique_ptr<CDemuxWorker> demuxer;
    struct SwsContext* scaler = nullptr;
};
