#include "playback/VideoItem.h"

#include "core/services/WinFileStream.h"
#include "media/items/MediaRecordInfo.h"
#include "media/items/VideoItemFactory.h"

CMpegVideoItem::CMpegVideoItem(const char* filePath) : CMediaObject(filePath) {
    mediaType = 1;
    fileType = -1;
}

CMpegVideoItem::~CMpegVideoItem() = default;

CVideoItem::CVideoItem(const char* filePath) : CMpegVideoItem(filePath) {}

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

void RegisterVideoItems() {
    RegisterVideoItemFactory(
        [](const char* path) -> std::unique_ptr<CMediaObject> { return std::make_unique<CVideoItem>(path); });
}
