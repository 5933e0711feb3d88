/*
 * Plays a ring of equal sound segments from one worker thread. Callers fill segments in the shared
 * buffer; the thread copies out the one at the cursor, blanks it, plays the copy with the lock
 * released, then advances the cursor and signals the boundary. The pace comes from the card's
 * blocking write or, without a card, from sleeping until computed deadlines. Create has to succeed
 * before Play does anything, and it joins the previous thread before replacing what that thread
 * uses. One condition variable serves start, stop, quit and boundary signals, so its waits test a
 * predicate.
 */
#include "platform/av/SoundDevice.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {
constexpr int kSilentFrames = 1024;

// The state moves one way, from kNoFailure through kUntold to kTold, so a failure after the notice
// was taken does not raise it again.
enum NoDeviceNotice { kNoFailure, kUntold, kTold };
std::atomic<int> gNoDeviceNotice{kNoFailure};

// ALSA prints every step of a failed open to the standard error; the device says it once instead.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// The ALSA error handler is global to the process, so installing it once is enough for later
// devices and also silences other users of the library.
void QuietAlsaErrors() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(IgnoreAlsaError); });
}

void NoteNoDevice() {
    int expected = kNoFailure;
    gNoDeviceNotice.compare_exchange_strong(expected, kUntold);
}
}  // namespace

bool CSoundDevice::TakeNoDeviceNotice() {
    // A single atomic exchange decides who gets the notice: of two threads asking at once, one
    // sees kUntold and the other already finds kTold.
    int expected = kUntold;
    return gNoDeviceNotice.compare_exchange_strong(expected, kTold);
}

// The ALSA side: one period per segment; writes block until the card has room, which paces the player.
class CSoundDevice::Backend {
  public:
    ~Backend() {
        if (pcm) snd_pcm_close(pcm);
    }

    bool Open(int sampleRate, int bits, int channels, int segmentFrames) {
        QuietAlsaErrors();
        if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
            // The null handle tells the destructor that there is nothing to close.
            pcm = nullptr;
            return false;
        }
        const snd_pcm_format_t format = bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
        snd_pcm_hw_params_t* params = nullptr;
        snd_pcm_hw_params_alloca(&params);
        snd_pcm_uframes_t period = static_cast<snd_pcm_uframes_t>(segmentFrames);
        // Two periods let about two segments queue ahead: at 48,000 Hz and 25 fps that is 2 x 1920
        // frames, or 80 ms.
        snd_pcm_uframes_t bufferFrames = period * 2;
        unsigned rate = static_cast<unsigned>(sampleRate);
        // The chain stops at the first refusal. The rate must come back exactly as asked, since
        // another rate would change pitch and speed; period and buffer sizes may be adjusted,
        // because Write loops over whatever the card accepts.
        const bool ok = snd_pcm_hw_params_any(pcm, params) >= 0 &&
                        snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
                        snd_pcm_hw_params_set_format(pcm, params, format) >= 0 &&
                        snd_pcm_hw_params_set_channels(pcm, params, static_cast<unsigned>(channels)) >= 0 &&
                        snd_pcm_hw_params_set_rate_near(pcm, params, &rate, nullptr) >= 0 &&
                        rate == static_cast<unsigned>(sampleRate) &&
                        snd_pcm_hw_params_set_period_size_near(pcm, params, &period, nullptr) >= 0 &&
                        snd_pcm_hw_params_set_buffer_size_near(pcm, params, &bufferFrames) >= 0 &&
                        snd_pcm_hw_params(pcm, params) >= 0;
        if (!ok) {
            snd_pcm_close(pcm);
            pcm = nullptr;
        }
        frameBytes = bits / 8 * channels;
        return ok;
    }

    // false when the card failed for good (the device then keeps time silently).
    bool Write(const uint8_t* data, int bytes) {
        snd_pcm_uframes_t left = static_cast<snd_pcm_uframes_t>(bytes / frameBytes);
        while (left > 0) {
            snd_pcm_sframes_t written = snd_pcm_writei(pcm, data, left);
            // A successful recovery returns 0, so nothing is skipped and the loop offers the same
            // frames again; a result still negative means the card cannot go on.
            if (written < 0) written = snd_pcm_recover(pcm, static_cast<int>(written), 1);
            if (written < 0) return false;
            data += written * frameBytes;
            left -= static_cast<snd_pcm_uframes_t>(written);
        }
        return true;
    }

  private:
    snd_pcm_t* pcm = nullptr;
    int frameBytes = 1;
};

CSoundDevice::CSoundDevice(Output outputIn) : output(outputIn) {}

CSoundDevice::~CSoundDevice() {
    {
        // Setting quit under the lock keeps the thread from missing it between testing its
        // predicate and falling asleep.
        std::lock_guard guard(lock);
        quit = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
}

int CSoundDevice::SegmentSize(int sampleRate, int bits, double framesPerSecond, int channels) {
    const int blockAlign = bits / 8 * channels;
    if (framesPerSecond <= 0) return blockAlign * kSilentFrames;
    const int samples = static_cast<int>(sampleRate / framesPerSecond);
    // The integer division drops the remainder: 44,100 Hz at 29.97 fps gives 1471 samples, 5884
    // bytes in 16-bit stereo, cut to 5872. Under 16 bytes the result is 0, which Create refuses.
    return bits / 8 * samples * channels / 16 * 16;
}

bool CSoundDevice::Create(int rate, int sampleBits, double framesPerSecond, int channelCount) {
    // A bad format is refused before anything is touched, so an earlier buffer and its thread
    // carry on.
    if (rate <= 0 || (sampleBits != 8 && sampleBits != 16) || channelCount < 1 || channelCount > 8)
        return false;
    const int segment = SegmentSize(rate, sampleBits, framesPerSecond, channelCount);
    if (segment <= 0) return false;
    {
        std::lock_guard guard(lock);
        quit = true;
    }
    wake.notify_all();
    // The join happens without the lock, because the thread must take it to see quit.
    if (thread.joinable()) thread.join();
    backend.reset();

    std::lock_guard guard(lock);
    sampleRate = rate;
    bits = sampleBits;
    channels = channelCount;
    blockAlign = bits / 8 * channels;
    segmentBytes = segment;
    // Silence is 128 for unsigned 8-bit samples and 0 for signed 16-bit ones.
    buffer.assign(static_cast<size_t>(segmentBytes) * kSegments, bits == 8 ? 128 : 0);
    cursorSegment = 0;
    played = 0;
    playing = false;
    notified = false;
    quit = false;
    if (output == Output::Any) {
        auto alsa = std::make_unique<Backend>();
        if (alsa->Open(sampleRate, bits, channels, segmentBytes / blockAlign))
            backend = std::move(alsa);
        else
            NoteNoDevice();
    }
    // The new thread blocks on the lock until Create returns, so it starts with all fields set.
    thread = std::thread([this] { PlayThread(); });
    return true;
}

void CSoundDevice::PlayThread() {
    using Clock = std::chrono::steady_clock;
    const auto segmentTime = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(segmentBytes / blockAlign) / sampleRate));
    std::vector<uint8_t> segment(static_cast<size_t>(segmentBytes));
    Clock::time_point due{};
    bool wasPlaying = false;
    std::unique_lock guard(lock);
    for (;;) {
        wake.wait(guard, [this] { return quit || playing; });
        if (quit) return;
        // Restarting the deadline on each start keeps the time spent stopped from counting as a
        // backlog, which would make segments rush by without sleeping.
        if (!wasPlaying) due = Clock::now();
        wasPlaying = true;
        uint8_t* current = buffer.data() + static_cast<size_t>(cursorSegment) * segmentBytes;
        // Playing from a private copy lets WriteSegment refill this slot for the next lap while
        // the sound is still going out.
        std::memcpy(segment.data(), current, segment.size());
        // A played segment becomes silence: a writer that falls behind leaves a gap, never an echo.
        std::memset(current, bits == 8 ? 128 : 0, segment.size());
        const int gain = volume;
        const bool audible = backend != nullptr;
        guard.unlock();
        if (audible) {
            if (bits == 16 && gain < 100) {
                // The gain is in hundredths of a decibel, hence 2000: volume 50 gives -602 and a
                // factor of about 0.5, while volume 0 gives 0.00001, which rounds every 16-bit
                // sample to 0.
                const double factor = std::pow(10.0, VolumeToHundredthsDb(gain) / 2000.0);
                auto* samples = reinterpret_cast<int16_t*>(segment.data());
                for (size_t i = 0; i < segment.size() / 2; ++i)
                    samples[i] = static_cast<int16_t>(std::lround(samples[i] * factor));
            }
            if (!backend->Write(segment.data(), segmentBytes)) {
                // IsAudible reads the pointer under the lock, so it is dropped under the lock too.
                guard.lock();
                backend.reset();  // the card went away: keep the clock silently
                guard.unlock();
            }
            // Keeping the deadline current lets the silent clock take over from this moment if the
            // card has just failed.
            due = Clock::now();
        } else {
            // Adding to the previous deadline rather than to the present time stops late wake-ups
            // from accumulating: after waking 5 ms late, the next sleep is 5 ms shorter.
            due += segmentTime;
            std::this_thread::sleep_until(due);
        }
        guard.lock();
        // Stop has already put the cursor and count at 0, so the interrupted segment must not
        // advance them.
        if (!playing) {
            wasPlaying = false;
            continue;
        }
        cursorSegment = (cursorSegment + 1) % kSegments;
        ++played;
        notified = true;
        wake.notify_all();
    }
}

void CSoundDevice::Play() {
    std::lock_guard guard(lock);
    if (segmentBytes == 0 || playing) return;
    playing = true;
    wake.notify_all();
}

// Returns without waiting for the thread, which may still be finishing its current segment;
// waiters in WaitNotification are woken.
void CSoundDevice::Stop() {
    std::lock_guard guard(lock);
    if (!playing) return;
    playing = false;
    cursorSegment = 0;
    played = 0;
    wake.notify_all();
}

bool CSoundDevice::IsPlaying() const {
    std::lock_guard guard(lock);
    return playing;
}

bool CSoundDevice::IsAudible() const {
    std::lock_guard guard(lock);
    return backend != nullptr;
}

void CSoundDevice::Clear() {
    std::lock_guard guard(lock);
    std::fill(buffer.begin(), buffer.end(), bits == 8 ? 128 : 0);
    cursorSegment = 0;
}

// The data must hold a full SegmentBytes() bytes; a null pointer, an index out of range or a
// device without a buffer is ignored.
void CSoundDevice::WriteSegment(const uint8_t* data, int index) {
    std::lock_guard guard(lock);
    if (!data || index < 0 || index >= kSegments || segmentBytes == 0) return;
    std::memcpy(buffer.data() + static_cast<size_t>(index) * segmentBytes, data,
                static_cast<size_t>(segmentBytes));
}

void CSoundDevice::SetVolume(int value) {
    std::lock_guard guard(lock);
    volume = std::clamp(value, 0, 100);
}

int CSoundDevice::Volume() const {
    std::lock_guard guard(lock);
    return volume;
}

int CSoundDevice::PlayCursor() const {
    std::lock_guard guard(lock);
    return cursorSegment * segmentBytes;
}

// Boundaries passed between two calls merge into one true result, so a caller that must count them
// reads SegmentsPlayed.
bool CSoundDevice::WaitNotification(std::chrono::milliseconds limit) {
    std::unique_lock guard(lock);
    const bool got = wake.wait_for(guard, limit, [this] { return notified || quit || !playing; });
    const bool result = got && notified;
    notified = false;
    return result;
}

int64_t CSoundDevice::SegmentsPlayed() const {
    std::lock_guard guard(lock);
    return played;
}

int VolumeToHundredthsDb(int volume) {
    const double v = std::clamp(volume, 0, 100) / 100.0;
    // The small offset keeps the logarithm finite: volume 0 gives log10(0.00001) = -5, hence
    // -10,000, and 50 gives -602.05, truncated to -602.
    return static_cast<int>(2000.0 * std::log10(0.00001 + v * 0.99999));
}
