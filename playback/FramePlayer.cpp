#include "playback/FramePlayer.h"

#include "media/display/DDrawDisplay.h"
#include "platform/av/SoundDevice.h"

CFramePlayer::CFramePlayer(HWND videoWindowIn, HWND notifyWindowIn, IFrameSource* source)
    : frameSource(source), videoWindow(videoWindowIn), notifyWindow(notifyWindowIn) {}

CFramePlayer::~CFramePlayer() {
    StopBeforeDestruction();
}

int CFramePlayer::Start(bool) {
    return 0;
}
int CFramePlayer::Pause(bool pause) {
    return CWorkerThread::Pause(pause);
}
void CFramePlayer::SeekToStart() {}
void CFramePlayer::SeekToEnd() {}
int CFramePlayer::Seek(int, bool) {
    return 0;
}
int CFramePlayer::Close(bool) {
    return 0;
}
void CFramePlayer::StepForward() {}
void CFramePlayer::StepBack() {}
void CFramePlayer::SetVolume(int v) {
    volume.store(v < 0 ? 0 : v > 100 ? 100 : v);
}
std::unique_ptr<CImgBlock> CFramePlayer::GrabFrame() {
    return nullptr;
}
int CFramePlayer::Paint(RECT*, bool) {
    return 0;
}
bool CFramePlayer::PrepareSurfaces() {
    return false;
}
void CFramePlayer::RestoreSurfaces(bool* restored) {
    if (restored) *restored = false;
}
void CFramePlayer::PaintBorders(int, int, int, int) {
    bordersPainted.store(true);
}
void CFramePlayer::SetFitMode(bool on) {
    fitMode.store(on);
}
int CFramePlayer::Open(int) {
    return 0;
}
void CFramePlayer::GetFrameSize(int* width, int* height) const {
    if (width) *width = frameWidth;
    if (height) *height = frameHeight;
}
void CFramePlayer::Reopen() {}
int CFramePlayer::GetFrameStep() {
    return frameSource ? frameSource->FrameDuration() : 0;
}
CImgBlock* CFramePlayer::CurrentSurface() const {
    return useYuy2 ? yuy2Surface.get() : rgbSurface.get();
}
void CFramePlayer::FreeSurfaces() {
    rgbSurface.reset();
    yuy2Surface.reset();
}
bool CFramePlayer::PrepareSurfacesFor(int, int) {
    return false;
}
void CFramePlayer::PlaybackLoop() {}

bool IsMpegProgramStream(const std::string&) {
    return false;
}
