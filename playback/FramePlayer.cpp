/*
 * Plays an item by pulling frames and audio from its IFrameSource on a worker thread, writing the
 * audio to a sound device and painting the pictures in a window. Open prepares the source once,
 * Start places it at the position and launches PlaybackLoop, and a seek stops that thread before
 * it moves the source. In the loop ReadFrame fills the current surface, the wait for the sound
 * device sets the pace, and Paint shows the surface. Position, length and the paint flags are
 * atomics because the loop and its callers share them.
 */
#include "playback/FramePlayer.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "media/display/DDrawDisplay.h"
#include "media/image/BlockDrawing.h"
#include "platform/av/SoundDevice.h"
#include "platform/ui/WinUser.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
// Room for the audio of one frame. ReadFrame is not told this size, so a source has to stay within
// it; 16-bit stereo at 48 kHz and 25 frames a second needs 7680 bytes.
constexpr int kAudioBufferBytes = 32 * 1024;

// The painting guard: a second painter returns at once.
class PaintBusy {
  public:
    explicit PaintBusy(std::atomic<bool>& flagIn) : flag(flagIn), owned(!flagIn.exchange(true)) {}
    ~PaintBusy() {
        // A painter that was turned away must leave the flag alone, or it would open the guard
        // while the owner is still painting.
        if (owned) flag.store(false);
    }
    PaintBusy(const PaintBusy&) = delete;
    PaintBusy& operator=(const PaintBusy&) = delete;
    bool Owned() const { return owned; }

  private:
    std::atomic<bool>& flag;
    bool owned;
};
}  // namespace

CFramePlayer::CFramePlayer(HWND videoWindowIn, HWND notifyWindowIn, IFrameSource* source)
    : frameSource(source), videoWindow(videoWindowIn), notifyWindow(notifyWindowIn) {
    if (videoWindow) {
        try {
            display = std::make_unique<CDDrawDisplay>(videoWindow);
        } catch (...) {
            display.reset();  // pictures are still decoded into memory; nothing is shown
        }
    }
}

CFramePlayer::~CFramePlayer() {
    // The thread goes first because its loop uses the sound, the surfaces and the display. The
    // surfaces go before the display that created them.
    StopBeforeDestruction();
    sound.reset();
    FreeSurfaces();
    display.reset();
}

int CFramePlayer::Open(int flag) {
    if (opened) return 1;
    FreeSurfaces();
    useYuy2 = false;
    pictureRect = {};
    if (!frameSource) return 0;
    frameSource->GetFrameSize(&frameWidth, &frameHeight);
    openFormat = FrameFormat{};
    openFormat.width = frameWidth;
    openFormat.height = frameHeight;
    openFormat.frameRate = 25.0;
    openFormat.outputFormat = kFormatYuy2;
    openFormat.sampleRate = 48000;
    openFormat.bitsPerSample = 16;
    openFormat.channels = 2;
    // Until both source calls succeed, opened stays false, so a later Open repeats the whole
    // preparation.
    if (!frameSource->Open(0, &openFormat, 0, -1, nullptr, nullptr)) return 0;
    if (!frameSource->Start(0, position.load(), 0, 0)) return 0;
    // Must be set before Seek, which calls Open itself: with the flag set, that inner call returns
    // at once instead of recursing.
    opened = true;
    Seek(position.load(), flag != 0);
    return 1;
}

int CFramePlayer::Seek(int pos, bool show) {
    Stop();
    if (!Open(0)) return 0;
    InvalidateBorders();
    const int total = length.load();
    if (total == 0) {
        if (PrepareSurfaces() && show) {
            if (CImgBlock* surface = CurrentSurface()) surface->Clear();
            Paint(nullptr, true);
            PostPosition(0, 0);
        }
        return 0;
    }
    const int step = GetFrameStep();
    if (pos < total) {
        // A seek to exactly the next frame skips the source seek and reads on: from position 1000
        // with a step of 40, that is a target of 1040.
        if (pos != position.load() + step && !frameSource->Seek(pos)) return 0;
        position.store(pos);
    } else {
        position.store(total);
        // One frame before the end there is still a picture to read: with a length of 10000 and a
        // step of 40 the source goes to 9960, while the position becomes 10000.
        frameSource->Seek(total - step);
    }
    if (!show) return 1;
    PrepareSurfaces();
    std::vector<uint8_t> scratch(kAudioBufferBytes);
    int gotPicture = 0, audioBytes = 0, spare = 0, framePosition = 0, doNotDraw = 0, frameDuration = 0;
    frameSource->ReadFrame(CurrentSurface(), &gotPicture, scratch.data(), &audioBytes, &spare, &framePosition,
                           &doNotDraw, &frameDuration);
    Paint(nullptr, true);
    PostPosition(static_cast<WPARAM>(pos), kPlayerDefaultFrameMs);
    return 1;
}

void CFramePlayer::SeekToStart() {
    Seek(0, true);
    // Seek can return early without touching the position, for instance at length 0, so it is set
    // here too.
    position.store(0);
}

void CFramePlayer::SeekToEnd() {
    Seek(length.load(), true);
}

void CFramePlayer::StepForward() {
    Seek(std::min(position.load() + GetFrameStep(), length.load()), true);
}

void CFramePlayer::StepBack() {
    const int step = GetFrameStep();
    // Goes back two steps, from 1000 to 920 at 40 ms a frame; nearer to the start than that it
    // goes to 0.
    if (position.load() >= 2 * step) {
        Seek(position.load() - 2 * step, true);
    } else {
        Seek(0, true);
        position.store(0);
    }
}

int CFramePlayer::Start(bool run) {
    if (HasThread()) return 1;
    if (!Open(0) || length.load() == 0) return 0;
    if (position.load() >= length.load()) position.store(0);
    if (!frameSource->Seek(position.load())) return 0;
    return LaunchPlayback(run, [this] { PlaybackLoop(); });
}

int CFramePlayer::LaunchPlayback(bool run, std::function<void()> body) {
    // The hold is set before the launch and released only after the pause request. Otherwise a
    // thread started paused could read and show a frame before the pause reached it.
    holdStart.store(!run);
    if (!LaunchThread(std::move(body))) {
        holdStart.store(false);
        return 0;
    }
    if (!run) CWorkerThread::Pause(true);
    holdStart.store(false);
    return 1;
}

int CFramePlayer::Pause(bool pause) {
    if (!opened) return 0;
    if (!pause && !HasThread()) return Start(true);
    return CWorkerThread::Pause(pause);
}

int CFramePlayer::Close(bool rewind) {
    if (!opened) return 0;
    Stop();
    if (rewind) {
        Seek(0, true);
        position.store(0);
    }
    return 1;
}

void CFramePlayer::Reopen() {
    // The thread has to stop before the source is reset under it. Clearing opened makes the next
    // Open hand the source its format again.
    Close(false);
    if (frameSource) frameSource->Reset();
    opened = false;
}

void CFramePlayer::SetVolume(int value) {
    // Kept even without a device, because PlaybackLoop passes it to each device it creates.
    volume.store(std::clamp(value, 0, 100));
    if (sound) sound->SetVolume(volume.load());
}

std::unique_ptr<CImgBlock> CFramePlayer::GrabFrame() {
    return nullptr;
}

void CFramePlayer::PlaybackLoop() {
    std::vector<uint8_t> audio(kAudioBufferBytes);
    int nextSegment = 0;
    while (GetState() != kStateStop) {
        // While held or paused, the loop looks at the state twice a second, so resuming can take
        // up to half a second.
        if (HeldAtStart() || GetState() == kStatePause) {
            SetActive(false);
            if (sound && sound->IsPlaying()) sound->Stop();
            nextSegment = 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            continue;
        }
        SetActive(true);
        if (sound && !sound->IsPlaying()) sound->Play();
        PrepareSurfaces();
        const auto t0 = std::chrono::steady_clock::now();
        int gotPicture = 0, audioBytes = 0, spare = 0, framePosition = 0, doNotDraw = 0, frameDuration = 0;
        const int result = frameSource->ReadFrame(CurrentSurface(), &gotPicture, audio.data(), &audioBytes,
                                                  &spare, &framePosition, &doNotDraw, &frameDuration);
        // An error, or a frame with neither audio nor a position, ends playback and returns to 0.
        if ((audioBytes == 0 && framePosition == 0) || result < 0) {
            position.store(0);
            Paint(nullptr, true);
            PostPosition(0, 0);
            break;
        }
        const int rate = frameSource->AudioRate();
        if (frameDuration == 0) frameDuration = 1;
        const auto waitFrame = [&] {
            std::this_thread::sleep_until(t0 + std::chrono::milliseconds(frameMs));
        };
        // A device is created for one sample rate and one frame rate, so a change of either needs
        // a new one. A frame duration of 40 ms gives 25 frames a second.
        if (!sound || frameDuration != frameMs || rate != audioRate) {
            if (sound) sound->Stop();
            sound.reset();
            FrameFormat format{};
            frameSource->GetAudioFormat(&format);
            if (rate > 0) {
                auto made = std::make_unique<CSoundDevice>();
                const double fps = frameDuration > 0 ? 1000.0 / frameDuration : 25.0;
                if (made->Create(rate, format.bitsPerSample > 0 ? format.bitsPerSample : 16, fps,
                                 format.channels > 0 ? format.channels : 2)) {
                    made->SetVolume(volume.load());
                    made->Play();
                    sound = std::move(made);
                    nextSegment = 5;
                }
            }
            frameMs = frameDuration > 0 ? frameDuration : 40;
            audioRate = rate;
        } else if (audioBytes > 0 && rate > 0) {
            // This wait paces frames that have sound; the two-second limit keeps a missing
            // notification from blocking the loop for good.
            sound->WaitNotification(std::chrono::seconds(2));
            const int playing = sound->PlayCursor() / std::max(sound->SegmentBytes(), 1);
            int target = nextSegment >= CSoundDevice::kSegments ? 0 : nextSegment;
            // The segment being played must not be overwritten, so the write falls back by one: if
            // 2 is both due and playing, 1 is written and 2 comes next. Segment 0 falls back to
            // the last one.
            if (target == playing) target = target == 0 ? CSoundDevice::kSegments - 1 : target - 1;
            if (audioBytes >= sound->SegmentBytes()) sound->WriteSegment(audio.data(), target);
            nextSegment = target + 1;
        } else {
            // With a device but no audio for this frame, the clock sets the pace: the loop sleeps
            // until frameMs after the read began.
            waitFrame();
        }
        if (framePosition < length.load()) {
            if (gotPicture) {
                position.store(framePosition);
                // A picture that is not to be drawn now stays pending until a Paint succeeds.
                if (doNotDraw)
                    framePending.store(true);
                else
                    Paint(nullptr, false);
                PostPosition(static_cast<WPARAM>(position.load()), frameDuration);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
            // Reaching the length ends playback: the final position is posted, while the stored
            // one returns to 0 for the next Start.
            position.store(0);
            PostPosition(static_cast<WPARAM>(framePosition), frameDuration);
            break;
        }
    }
    if (sound) sound->Stop();
    sound.reset();
    Paint(nullptr, true);
}

bool CFramePlayer::PrepareSurfaces() {
    if (!frameSource) return false;
    int width = 0, height = 0;
    frameSource->GetFrameSize(&width, &height);
    if (width <= 0 || height <= 0) width = 320, height = 240;
    int num = 0, den = 0;
    frameSource->GetAspect(&num, &den);
    // Another aspect moves the picture's edges, so the borders have to be painted again.
    if (num != aspectNum || den != aspectDen) InvalidateBorders();
    aspectNum = num;
    aspectDen = den;
    return PrepareSurfacesFor(width, height);
}

bool CFramePlayer::PrepareSurfacesFor(int width, int height) {
    // The loop comes here for each frame, so a surface of the right size is kept with its picture.
    if (rgbSurface && rgbSurface->width == width && rgbSurface->height == height) return true;
    rgbSurface.reset();
    if (display) rgbSurface = display->CreateSurface(32, width, height, true, kBlockDibSurface);
    // Without a display (or a surface) the picture lives in memory: it can still be grabbed.
    if (!rgbSurface) rgbSurface = std::make_unique<CDIB>(32, width, height, false);
    rgbSurface->Clear();
    pictureRect = RECT{0, 0, width, height};
    InvalidateBorders();
    return true;
}

CImgBlock* CFramePlayer::CurrentSurface() const {
    return rgbSurface.get();
}

void CFramePlayer::FreeSurfaces() {
    rgbSurface.reset();
    yuy2Surface.reset();
}

void CFramePlayer::RestoreSurfaces(bool* restored) {
    if (restored) *restored = false;
    // The kind check guards the cast below: a picture in plain memory is no display surface and
    // cannot be lost.
    if (!display || !rgbSurface || rgbSurface->kind != kBlockDibSurface) return;
    try {
        if (static_cast<CDIBSurface*>(rgbSurface.get())->RestoreSurfaceIfLost() == 1) {
            // A restored surface no longer holds its picture, so the source draws the current
            // frame again unless skipRedraw is on.
            if (!skipRedraw.load() && frameSource) frameSource->Redraw(rgbSurface.get());
            if (restored) *restored = true;
        }
    } catch (...) {
    }
}

int CFramePlayer::Paint(RECT* out, bool) {
    PaintBusy busy(painting);
    if (!busy.Owned() || !HasThread() || !display || !videoWindow) return 0;
    CImgBlock* surface = CurrentSurface();
    if (!surface) return 0;
    try {
        RestoreSurfaces(nullptr);
        RECT client{};
        GetClientRect(videoWindow, &client);
        // A known aspect replaces the pixel size for the fitting, so a 720x576 picture marked 16:9
        // is fitted as 16 by 9.
        const int pictureWidth = aspectNum > 0 && aspectDen > 0 ? aspectNum : surface->width;
        const int pictureHeight = aspectNum > 0 && aspectDen > 0 ? aspectDen : surface->height;
        RECT fitted{};
        display->PresentFitted(surface, 0, 0, client.right - client.left, client.bottom - client.top,
                               pictureWidth, pictureHeight, &fitted);
        if (!bordersPainted.load()) PaintBorders(fitted.left, fitted.top, fitted.right, fitted.bottom);
        if (out) *out = fitted;
    } catch (...) {
        return 0;
    }
    framePending.store(false);
    forceRepaint.store(false);
    return 1;
}

void CFramePlayer::PaintBorders(int left, int top, int right, int bottom) {
    if (!videoWindow) return;
    RECT client{};
    GetClientRect(videoWindow, &client);
    if (HDC dc = GetDC(videoWindow)) {
        const int width = client.right, height = client.bottom;
        // In an 800x600 window with the picture from 0,75 to 800,525, the strips above and below
        // are 75 high and the side strips have no width.
        FillRectOnDC(0, width, dc, 0, 0, top);                         // above
        FillRectOnDC(0, left, dc, 0, top, bottom - top);               // left
        FillRectOnDC(0, width - right, dc, right, top, bottom - top);  // right
        FillRectOnDC(0, width, dc, 0, bottom, height - bottom);        // below
        ReleaseDC(videoWindow, dc);
    }
    bordersPainted.store(true);
}

void CFramePlayer::SetFitMode(bool on) {
    fitMode.store(on);
    forceRepaint.store(true);
    InvalidateBorders();
    if (GetState() != kStateRun) Paint(nullptr, true);
}

void CFramePlayer::GetFrameSize(int* width, int* height) const {
    if (width) *width = frameWidth;
    if (height) *height = frameHeight;
}

int CFramePlayer::GetFrameStep() {
    return frameSource ? frameSource->FrameDuration() : 0;
}

bool IsMpegProgramStream(const std::string& path) {
    if (path.empty()) return false;
    // FFmpeg frees the context itself when the open fails, so only the successful path closes it,
    // after the format name has been read.
    AVFormatContext* context = nullptr;
    // Probing only: the format is detected from the content.
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0) return false;
    const bool mpeg = context->iformat && strcasecmp(context->iformat->name, "mpeg") == 0;
    avformat_close_input(&context);
    return mpeg;
}
