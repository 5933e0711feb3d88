// The sound of the FFmpeg player: a thread takes the demultiplexer's audio packets, decodes them, converts
// them to 16-bit interleaved samples (at most two channels) and streams them into the sound device. Its clock
// is the master clock of the player.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/av/SoundDevice.h"
#include "playback/FfmpegPtr.h"

class CPacketQueue;
class CVideoSource;
struct SwrContext;

class CAudioOutput {
  public:
    // `playerState` tells the thread whether the player runs (0), pauses (1) or stops (2).
    CAudioOutput(CVideoSource* source, std::function<int()> playerState,
                 CSoundDevice::Output output = CSoundDevice::Output::Any);
    ~CAudioOutput();
    CAudioOutput(const CAudioOutput&) = delete;
    CAudioOutput& operator=(const CAudioOutput&) = delete;

    // Starts the thread (it follows the player's state). false when the source has no audio.
    bool Start();
    // Pausing wakes the thread from the queue and waits until it idles; resuming waits until it feeds.
    void Pause(bool pause);
    void Stop();
    // Set once the thread has made (or failed to make) its sound device; false when the time ran out.
    bool WaitReady(std::chrono::milliseconds limit);

    // Seconds: the time of the sound the device plays now.
    double GetClock() const;
    void SetClock(double seconds);
    // No queue, or an empty queue at the end of the input.
    bool HasEnded() const;
    // The player has shown its first picture: the sound may start.
    void Release() { released.store(true); }
    bool IsReleased() const { return released.load(); }
    // Consumes one segment of decoded sound without playing it (frame stepping). false when none is left.
    bool SkipSegment();
    // Decoded sound before `seconds` is dropped (the alignment after a seek).
    void DropUntil(double seconds);
    // Forgets the decoded sound and the device's segments; the sound waits for the next picture again.
    void Reset();
    void SetVolume(int volume);

    // Bytes of one segment written to the device.
    int WriteSize() const { return writeSize; }
    int Channels() const { return outChannels; }
    int SampleRate() const { return sampleRate; }
    // Decodes into the current output: bytes of 16-bit samples, -2 when no packet is there now, -1 at the
    // end.
    int DecodeAudio();
    // The current output's samples not yet consumed.
    const uint8_t* OutputData() const { return output.data() + consumed; }
    void Consume(int bytes) { consumed += bytes; }
    int Available() const { return static_cast<int>(output.size()) - consumed; }

  private:
    void Run();
    // Gathers one segment (silence where no packet is there yet). false at the end or when not running.
    bool FillSegment(uint8_t* segment);
    int Convert(const AVFrame* frame);
    bool Running() const { return playerState() == 0; }

    CVideoSource* source;
    std::function<int()> playerState;
    CSoundDevice::Output deviceOutput;
    std::unique_ptr<CSoundDevice> sound;
    CPacketQueue* queue = nullptr;
    SwrContext* converter = nullptr;
    FramePtr frame;
    PacketPtr pending;
    bool pendingSent = true;
    std::vector<uint8_t> output;
    int consumed = 0;
    int sampleRate = 0;
    int outChannels = 2;
    int writeSize = 0;
    std::atomic<int> volume{100};
    std::atomic<bool> released{false};
    std::atomic<bool> ready{false};
    std::atomic<bool> active{false};
    std::atomic<bool> quit{false};
    std::atomic<bool> resetWanted{false};
    // Guards the decoding state between the audio thread and the seeking UI thread.
    mutable std::mutex decodeLock;
    double clock = 0.0;
    double dropUntil = -1.0;
    std::atomic<int64_t> segmentsWritten{0};
    std::thread thread;
};
