#include "playback/DemuxWorker.h"

CDemuxWorker::CDemuxWorker(CVideoSource* sourceIn) : source(sourceIn) {}
CDemuxWorker::~CDemuxWorker() {
    StopBeforeDestruction();
}
int CDemuxWorker::Start(bool) {
    return 0;
}
int CDemuxWorker::Stop() {
    return CWorkerThread::Stop();
}
int CDemuxWorker::Pause(bool pause) {
    return CWorkerThread::Pause(pause);
}
bool CDemuxWorker::Seek(int64_t) {
    return false;
}
int CDemuxWorker::SeekToStart() {
    return -1;
}
int CDemuxWorker::SeekToEnd() {
    return -1;
}
int CDemuxWorker::SeekToTime() {
    return -1;
}
void CDemuxWorker::SetStreaming(DemuxStreaming value) {
    std::lock_guard guard(streamingLock);
    streaming = std::move(value);
    streamingSet = true;
}
bool CDemuxWorker::IsStreaming() const {
    std::lock_guard guard(streamingLock);
    return streamingSet;
}
bool CDemuxWorker::HasSeekIndex() const {
    std::lock_guard guard(streamingLock);
    return !streaming.seekIndex.empty();
}
void CDemuxWorker::Run() {}
