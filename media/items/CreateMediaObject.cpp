/*
 * Resolves the type code, builds the item its second byte selects and stamps the resolved code on
 * it, since a CImageItem starts with -1.
 */
#include "media/items/CreateMediaObject.h"

#include "media/files/Factory.h"
#include "media/items/ImageItem.h"
#include "media/items/VideoItemFactory.h"

std::unique_ptr<CMediaObject> CreateMediaObject(MediaFileType code, const char* path) {
    code = ResolveMediaObjectType(code, path);
    if (code < 0) return nullptr;
    std::unique_ptr<CMediaObject> object;
    // A code of 0x0102 gives 1 here, a video.
    switch ((code >> 8) & 0xFF) {
        case 0:
            object = std::make_unique<CImageItem>(path);
            break;
        case 1:
            object = CreateVideoItem(path);
            if (!object) return nullptr;
            break;
        default:
            return nullptr;
    }
    object->fileType = code;
    return object;
}
