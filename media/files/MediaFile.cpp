#include "media/files/MediaFile.h"

#include "core/services/FileStream.h"

CMediaFile::~CMediaFile() = default;

int CMediaFile::Write(CImgBlock* /*source*/, int /*quality*/) {
    return 0;
}

std::unique_ptr<CImgBlock> CMediaFile::ReadPreview(int /*width*/, int /*height*/, int /*bitsPerPixel*/,
                                                   CDDrawDisplay* /*display*/) {
    return nullptr;
}

bool CMediaFile::AttachStream(const char* path, int mode, CByteStream* given) {
    if (given) {
        ownedStream.reset();
        stream = given;
        return true;
    }
    if (!path) return false;
    auto file = std::make_unique<CFileStream>(path, mode);
    const bool open = file->IsOpen();
    // The stream stays with the reader even when the open failed; the destructor releases it.
    stream = file.get();
    ownedStream = std::move(file);
    return open;
}
