// The sound device of the players: a streaming buffer of six equal segments played in a loop, with a
// notification at the end of each segment and a play cursor. It plays through ALSA's default device; when
// none opens (no sound card, a headless machine) it plays silently on a real clock, so that the players keep
// their timing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CSoundDevice {
  public:
    static constexpr int kSegments = 6;

    // How the device plays: ALSA when it opens, the silent clocked fallback otherwise, or silent by choice.
    enum class Output { Any, Silent };

    explicit CSoundDevice(Output output = Output::Any);
    ~CSoundDevice();
    CSoundDevice(const CSoundDevice&) = delete;
    CSoundDevice& operator=(const CSoundDevice&) = delete;

    // Bytes of one segment for that format: bits / 8 x trunc(rate / fps) x channels rounded down to a
    // multiple of 16 when fps > 0, else 1024 sample frames.
    static int SegmentSize(int sampleRate, int bits, double framesPerSecond, int channels);

    // Makes the buffer (a previous one is dropped). false on a bad format.
    bool Create(int sampleRate, int bits, double framesPerSecond, int channels);
    // Starts looping from the stopped position (0 after Stop).
    void Play();
    void Stop();
    bool IsPlaying() const;
    // True when a real sound card plays (false for the silent device).
    bool IsAudible() const;
    // True for the first caller after a device of Output::Any found no sound card it could open (the sound
    // then plays silently), once per process: the user is told once. ALSA's own complaints are kept off the
    // standard error.
    static bool TakeNoDeviceNotice();

    // Fills every segment with silence and puts the cursor at 0.
    void Clear();
    // Copies one segment of data into segment `index` (0..5).
    void WriteSegment(const uint8_t* data, int index);
    // 0..100.
    void SetVolume(int volume);
    int Volume() const;

    // Byte offset of the play cursor within the six segments.
    int PlayCursor() const;
    // Waits until a segment boundary has been passed since the last wait (the notification; auto-reset).
    // false when the time ran out or the device does not play.
    bool WaitNotification(std::chrono::milliseconds limit);
    int SegmentBytes() const { return segmentBytes; }
    int BufferBytes() const { return segmentBytes * kSegments; }
    int BlockAlign() const { return blockAlign; }
    int SampleRate() const { return sampleRate; }
    // Segments played since Play started (0 after Stop).
    int64_t SegmentsPlayed() const;

  private:
    class Backend;
    void PlayThread();

    Output output;
    std::unique_ptr<Backend> backend;
    int sampleRate = 0;
    int bits = 16;
    int channels = 0;
    int blockAlign = 0;
    int segmentBytes = 0;
    int volume = 100;
    std::vector<uint8_t> buffer;
    int cursorSegment = 0;
    int64_t played = 0;
    bool playing = false;
    bool notified = false;
    bool quit = false;
    mutable std::mutex lock;
    std::condition_variable wake;
    std::thread thread;
};

// The gain in hundredths of a decibel for a volume 0..100: 100 -> 0, 50 -> about -602, 0 -> -10,000.
int VolumeToHundredthsDb(int volume);
