#include "playback/VideoPlayer.h"

#include "playback/DemuxWorker.h"

class CVideoPlayerEngine {};

CVideoPlayer::CVideoPlayer(HWND videoWindowIn, HWND notifyWindowIn, IFrameSource* source)
    : CFramePlayer(videoWindowIn, notifyWindowIn, source) {}
CVideoPlayer::~CVideoPlayer() {
    StopBeforeDestruction();
}
int CVideoPlayer::Start(bool) {
    return 0;
}
int CVideoPlayer::Pause(bool) {
    return 0;
}
void CVideoPlayer::SeekToStart() {}
void CVideoPlayer::SeekToEnd() {}
int CVideoPlayer::Seek(int, bool) {
    return 0;
}
int CVideoPlayer::Close(bool) {
    return 1;
}
void CVideoPlayer::StepForward() {}
void CVideoPlayer::SetVolume(int v) {
    CFramePlayer::SetVolume(v);
}
std::unique_ptr<CImgBlock> CVideoPlayer::GrabFrame() {
    return nullptr;
}
int CVideoPlayer::Paint(RECT*, bool) {
    return 0;
}
bool CVideoPlayer::PrepareSurfaces() {
    return false;
}
int CVideoPlayer::Open(int) {
    return 0;
}
void CVideoPlayer::SetStreaming(bool) {}
bool CVideoPlayer::IsStreaming() const {
    return false;
}
void CVideoPlayer::SetReadHook(VideoReadHook) {}
void CVideoPlayer::SetDemuxStreaming(DemuxStreaming) {}
CDemuxWorker* CVideoPlayer::Demuxer() const {
    return nullptr;
}
bool CVideoPlayer::IsSeekable() const {
    return false;
}
