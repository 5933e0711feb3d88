#include "media/items/MediaObject.h"

#include <cstring>

#include "core/db/MediaDb.h"
#include "core/services/MemStream.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/image/BlockBlit.h"
#include "media/items/ImportProgressHook.h"
#include "media/signature/ColourSignature.h"

int ComputeImageSignature(CImgBlock* block, CMediaObject* object) {
    if (!object) return 0;
    double signature[3];
    if (!ComputeImageSignature(block, signature)) return 0;
    std::memcpy(object->signature, signature, sizeof(signature));
    return 1;
}

namespace {

// The import limits for a medium of this media type, read from the shared library manager.
void MinimumSizeFor(int mediaType, int* width, int* height) {
    MediaDb* db = MediaDb::Acquire();
    const bool picture = mediaType == 0;
    *width = picture ? db->m_minPictureWidth : db->m_minVideoWidth;
    *height = picture ? db->m_minPictureHeight : db->m_minVideoHeight;
    MediaDb::Release();
}

}  // namespace

CMediaObject::CMediaObject(const char* filePath) {
    if (filePath) path = filePath;
}

CMediaObject::~CMediaObject() = default;

AlignedBytes EncodeBlockToJpegBuffer(CImgBlock* block, int quality, int* size) {
    *size = 0;
    if (!block || block->width < 1 || block->height < 1) return nullptr;
    // Room for the raw pixels plus the headers: a JPEG of quality 90 never needs more.
    const int64_t rawBytes = int64_t(block->stride) * block->height;
    const int64_t capacity = rawBytes + 1024;
    if (capacity > INT32_MAX) return nullptr;
    AlignedBytes buffer(static_cast<BYTE*>(AlignedAlloc(size_t(capacity))));
    if (!buffer) return nullptr;
    int written = 0;
    {
        CMemStream stream(buffer.get(), int(capacity));
        if (!WriteBlockAsJpeg(block, nullptr, quality, &stream)) return nullptr;
        written = int(stream.Tell());
    }
    if (written <= 0) return nullptr;
    // Keep only the bytes written; a refused shrink leaves the larger buffer, which is still valid.
    if (void* shrunk = AlignedRealloc(buffer.get(), size_t(written))) {
        (void)buffer.release();
        buffer.reset(static_cast<BYTE*>(shrunk));
    }
    *size = written;
    return buffer;
}

int CMediaObject::EncodeThumbnails() {
    if (!decodedPicture) return 0;
    thumbnail.reset();
    thumbnailSize = 0;
    thumbnail = EncodeBlockToJpegBuffer(decodedPicture.get(), kThumbnailQuality, &thumbnailSize);
    if (!thumbnail) return 0;

    smallThumbnail.reset();
    smallThumbnailSize = 0;
    if (decodedPicture->width > kSmallThumbnailBox || decodedPicture->height > kSmallThumbnailBox) {
        auto small = ResizeBlockToFit(decodedPicture.get(), kSmallThumbnailBox, kSmallThumbnailBox);
        if (small)
            smallThumbnail = EncodeBlockToJpegBuffer(small.get(), kThumbnailQuality, &smallThumbnailSize);
    }
    return 1;
}

void CMediaObject::PrepareThumbnails() {
    if (decodedPicture) {
        // The caller decoded the picture itself and keeps the object: only the signature is added, and the
        // import progress callback is not told (it would take over an object its caller still holds).
        ComputeImageSignature(decodedPicture.get(), this);
        decodedPicture.reset();
        return;
    }
    const ImportProgressCallbackFn callback = ImportProgressCallback.load();
    if (callback) callback(this, kImportProgressStarted);

    int minWidth = 0, minHeight = 0;
    MinimumSizeFor(mediaType, &minWidth, &minHeight);
    bool made =
        LoadThumbnail(kThumbnailBox, kThumbnailBox, TRUE, FALSE, minWidth, minHeight, kMinVideoDuration) != 0;
    if (made) made = ComputeImageSignature(decodedPicture.get(), this) != 0;
    decodedPicture.reset();

    // Last use of the object: the callback owns it from here on.
    if (callback) callback(this, made ? kImportProgressDone : kImportProgressFailed);
}

void CMediaObject::FreeThumbnails() {
    decodedPicture.reset();
    thumbnail.reset();
    smallThumbnail.reset();
    thumbnailSize = 0;
    smallThumbnailSize = 0;
}

MediaThumbnails CMediaObject::Thumbnails() const {
    MediaThumbnails out;
    if (thumbnail) out.large = {thumbnail.get(), size_t(thumbnailSize)};
    if (smallThumbnail) out.small = {smallThumbnail.get(), size_t(smallThumbnailSize)};
    std::memcpy(out.signature, signature, sizeof(signature));
    return out;
}
