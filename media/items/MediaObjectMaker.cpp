/*
 * Turns a type code and a path into a media object: the code is resolved first, then its family
 * decides between a picture item and the video maker held by the maker object.
 */
#include "media/items/MediaObjectMaker.h"

#include <cassert>
#include <utility>

#include "media/files/Factory.h"
#include "media/items/ImageItem.h"

namespace {

// Bits 8 to 15 of the code, so 0x0102 gives 1 and 0x0005 gives 0.
int TypeFamily(MediaFileType code) {
    return (code >> 8) & 0xFF;
}

}  // namespace

MediaObjectMaker::MediaObjectMaker(VideoMaker video) : m_video(std::move(video)) {
    assert(m_video && "a maker without video is MediaObjectMaker::WithoutVideo()");
}

MediaObjectMaker MediaObjectMaker::WithoutVideo() {
    return MediaObjectMaker();
}

std::unique_ptr<CMediaObject> MediaObjectMaker::CreateMediaObject(MediaFileType code,
                                                                  const char* path) const {
    code = ResolveMediaObjectType(code, path);
    if (code < 0 || TypeFamily(code) != 1) return CreatePictureObject(code, path);
    std::unique_ptr<CMediaObject> video = m_video ? m_video(path) : nullptr;
    // The video maker is given only the path, so the resolved code is stored here.
    if (video) video->fileType = code;
    return video;
}

std::unique_ptr<CMediaObject> CreatePictureObject(MediaFileType code, const char* path) {
    code = ResolveMediaObjectType(code, path);
    if (code < 0 || TypeFamily(code) != 0) return nullptr;
    auto object = std::make_unique<CImageItem>(path);
    object->fileType = code;
    return object;
}
