#include "playback/VideoSource.h"

#include "playback/DemuxWorker.h"

class CVideoSource::Reader {};

CVideoSource::CVideoSource() = default;
CVideoSource::~CVideoSource() {
    Close();
}
bool CVideoSource::Open(const std::string&, bool, VideoReadHook) {
    return false;
}
void CVideoSource::Close() {}
bool CVideoSource::IsOpen() const {
    return input != nullptr;
}
bool CVideoSource::OpenCodecs(bool) {
    return false;
}
void CVideoSource::CloseCodecs() {}
bool CVideoSource::StartPlayback() {
    return false;
}
bool CVideoSource::DecodeKeyFrame(CImgBlock*) {
    return false;
}
bool CVideoSource::ConvertFrame(CImgBlock*, const AVFrame*) {
    return false;
}
bool CVideoSource::GetFrameSize(int*, int*) {
    return false;
}
bool CVideoSource::GetFrameRate(double*) {
    return false;
}
bool CVideoSource::GetAudioInfo(VideoAudioInfo*) {
    return false;
}
int64_t CVideoSource::DurationUs() {
    return -1;
}
bool CVideoSource::IsSeekable() {
    return false;
}
std::string CVideoSource::InfoText(int) {
    return {};
}
bool CVideoSource::DisplayAspect(int*, int*) {
    return false;
}
