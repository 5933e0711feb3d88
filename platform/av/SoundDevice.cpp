#include "platform/av/SoundDevice.h"

class CSoundDevice::Backend {};

CSoundDevice::CSoundDevice(Output outputIn) : output(outputIn) {}
CSoundDevice::~CSoundDevice() = default;
int CSoundDevice::SegmentSize(int, int, double, int) {
    return 0;
}
bool CSoundDevice::Create(int, int, double, int) {
    return false;
}
void CSoundDevice::Play() {}
void CSoundDevice::Stop() {}
bool CSoundDevice::IsPlaying() const {
    return false;
}
bool CSoundDevice::IsAudible() const {
    return false;
}
void CSoundDevice::Clear() {}
void CSoundDevice::WriteSegment(const uint8_t*, int) {}
void CSoundDevice::SetVolume(int v) {
    volume = v;
}
int CSoundDevice::Volume() const {
    return volume;
}
int CSoundDevice::PlayCursor() const {
    return 0;
}
bool CSoundDevice::WaitNotification(std::chrono::milliseconds) {
    return false;
}
int64_t CSoundDevice::SegmentsPlayed() const {
    return played;
}
void CSoundDevice::PlayThread() {}
int VolumeToHundredthsDb(int) {
    return 0;
}
