#include "playback/DShowPlayer.h"

#include "platform/ui/AfxControls.h"

CDShowPlayer::CDShowPlayer(HWND videoWindowIn, HWND notifyWindowIn, IFrameSource* source)
    : CFramePlayer(videoWindowIn, notifyWindowIn, source) {}

CDShowPlayer::~CDShowPlayer() {
    StopBeforeDestruction();
}

// No filter graph exists here: nothing opens, so the pane falls back to the FFmpeg player.
int CDShowPlayer::Open(int) {
    return 0;
}
int CDShowPlayer::Start(bool) {
    return 0;
}
int CDShowPlayer::Pause(bool) {
    return 0;
}
void CDShowPlayer::SeekToStart() {
    Close(true);
}
void CDShowPlayer::SeekToEnd() {}
int CDShowPlayer::Seek(int, bool) {
    return 0;
}
int CDShowPlayer::Close(bool) {
    CWorkerThread::Stop();
    return 1;
}
// The graph cannot step frames: the commands beep.
void CDShowPlayer::StepForward() {
    MessageBeep(MB_OK);
}
void CDShowPlayer::StepBack() {
    MessageBeep(MB_OK);
}
void CDShowPlayer::SetVolume(int v) {
    CFramePlayer::SetVolume(v);
}
int CDShowPlayer::GetLength() {
    return 0;
}
int CDShowPlayer::Paint(RECT*, bool) {
    return 0;
}
void CDShowPlayer::Reopen() {
    Close(false);
    position.store(0);
}
