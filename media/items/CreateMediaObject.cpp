#include "media/items/CreateMediaObject.h"

#include "media/files/Factory.h"
#include "media/items/ImageItem.h"
#include "playback/VideoItem.h"

std::unique_ptr<CMediaObject> CreateMediaObject(MediaFileType code, const char* path) {
    code = ResolveMediaObjectType(code, path);
    if (code < 0) return nullptr;
    std::unique_ptr<CMediaObject> object;
    switch ((code >> 8) & 0xFF) {
        case 0:
            object = std::make_unique<CImageItem>(path);
            break;
        case 1:
            object = std::make_unique<CVideoItem>(path);
            break;
        default:
            return nullptr;
    }
    object->fileType = code;
    return object;
}
