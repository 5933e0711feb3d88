#include "playback/VideoItem.h"

#include "core/services/WinFileStream.h"
#include "media/items/MediaRecordInfo.h"
#include "media/items/VideoItemFactory.h"
#include "playback/VideoSource.h"

CMpegVideoItem::CMpegVideoItem(const char* filePath) : CMediaObject(filePath) {
    mediaType = 1;
    fileType = -1;
}

CMpegVideoItem::~CMpegVideoItem() = default;

int CMpegVideoItem::GetDuration(int second) {
    return second ? av.duration2 : av.duration;
}

int CMpegVideoItem::FrameDuration() {
    const double rate = format.frameRate < 1.0 ? 25.0 : format.frameRate;
    return static_cast<int>(1000.0 / rate + 0.5);
}

bool CMpegVideoItem::GetFrameSize(int* width, int* height) {
    if (width) *width = format.width;
    if (height) *height = format.height;
    return true;
}

int CMpegVideoItem::GetAspect(int* num, int* den) {
    if (!num || !den) return -2;
    switch (aspectCode) {
        case 1:
            *num = format.width, *den = format.height;
            break;
        case 2:
            *num = 4, *den = 3;
            break;
        case 3:
            *num = 16, *den = 9;
            break;
        case 4:
            *num = 221, *den = 100;
            break;
        default:
            *num = 0, *den = 0;
            break;
    }
    return 0;
}

CVideoItem::CVideoItem(const char* filePath) : CMpegVideoItem(filePath) {
    ffmpegItem = true;
    formatKind = 6;
    openMode = 0;
}

CVideoItem::~CVideoItem() = default;

std::unique_ptr<CImgBlock> CVideoItem::LoadImage(int, int, int, CDDrawDisplay*) {
    return nullptr;
}

int CVideoItem::LoadThumbnail(int, int, BOOL, BOOL, int, int, int) {
    CWinFileStream stream(path.c_str());
    if (!stream.IsOpen()) return 0;
    ReadFileInfo(this, &stream);
    ChoosePictureTime(this);
    return 0;
}

bool CVideoItem::GetFrameSize(int* width, int* height) {
    return source && source->GetFrameSize(width, height);
}

int CVideoItem::GetAspect(int* num, int* den) {
    if (!num || !den) return -2;
    if (!source || !source->DisplayAspect(num, den)) *num = 0, *den = 0;
    return 0;
}

bool CVideoItem::OpenSource(bool) {
    return false;
}

void CVideoItem::CloseSource() {
    source.reset();
    opened = false;
}

bool CVideoItem::StartPlayback(const VideoReadHook&) {
    return false;
}

std::string CVideoItem::GetInfoText(int index) {
    return source ? source->InfoText(index) : std::string();
}

void RegisterVideoItems() {
    RegisterVideoItemFactory(
        [](const char* path) -> std::unique_ptr<CMediaObject> { return std::make_unique<CVideoItem>(path); });
}
