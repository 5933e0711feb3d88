/*
 * Serves a layered document through three separate passes over the file: header, composite image
 * and thumbnail. Open records the path and the header's size; Read and ReadPreview reopen that
 * path, so Open has to come first. Each pass holds its context in a ContextGuard, which frees it
 * on every return. The thumbnail is decoded in memory by CFileJPEG.
 */
#include "media/files/FilePSD.h"

#include <sys/stat.h>

#include <cstring>

#include "core/services/MemStream.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/psd/PsdInternal.h"
#include "media/psd/PsdReader.h"

namespace {

// Releases a reader context when the scope ends.
struct ContextGuard {
    PsdContext* context = nullptr;
    ~ContextGuard() { PsdFree(context); }
};

// Copies row by row because the target's stride is in bytes and may differ from the row size,
// while the composite is indexed in pixels. At a width of 100, each row copies 400 bytes and
// advances 100 composite elements.
void CopyComposite(const PsdContext* context, uint8_t* pixels, int stride) {
    const size_t rowBytes = static_cast<size_t>(context->width) * 4;
    if (context->composite.size() < static_cast<size_t>(context->width) * context->height) return;
    for (int32_t row = 0; row < context->height; ++row) {
        std::memcpy(pixels + static_cast<ptrdiff_t>(row) * stride,
                    context->composite.data() + static_cast<size_t>(row) * context->width, rowBytes);
    }
}

}  // namespace

int CFilePSD::Open(const char* path, int mode, CByteStream* /*stream*/) {
    if (!path) return 0;
    fileName = path;
    struct stat info;
    if (stat(fileName.c_str(), &info) != 0) return 0;
    if (mode != kMediaFileRead) return 1;
    ContextGuard guard;
    if (PsdOpen(fileName.c_str(), &guard.context, PSD_READ_HEADER) != 0) return 0;
    // Callers allocate the picture at the stated size before Read: a file that could not fill even one plane
    // of it, whatever its compression, is refused here.
    const int64_t planeBytes =
        PsdPlaneBytes(guard.context->width, guard.context->height, guard.context->depth);
    // A negative plane size is refused along with one larger than the file's bytes could decode
    // to.
    if (planeBytes < 0 || planeBytes > PsdMaxDecodedBytes(-1, info.st_size)) return 0;
    width = guard.context->width;
    height = guard.context->height;
    // Depth covers all channels together: 8 bits with 4 channels gives 32.
    bitsPerPixel = guard.context->depth * guard.context->channelCount;
    nativeLayout = 0;
    return 1;
}

int CFilePSD::Read(CImgBlock* target) {
    auto* dib = dynamic_cast<CDIB*>(target);
    // The size must match what Open stored, as no scaling happens here.
    if (!dib || target->kind != kBlockDib || target->bitsPerPixel < 24 || target->width != width ||
        target->height != height)
        return 0;
    ContextGuard guard;
    if (PsdOpen(fileName.c_str(), &guard.context, PSD_READ_IMAGE) != 0) return 0;
    if (target->bitsPerPixel == 32) {
        BlockLock lock(target);
        if (!lock) return 0;
        CopyComposite(guard.context, lock.pixels(), target->stride);
    } else if (target->bitsPerPixel == 24) {
        // The composite has four bytes per pixel, so a 24-bit target is filled through a 32-bit
        // copy. The inner scope ends the lock before Convert32To24 uses that copy.
        CDIB temporary(32, width, height, false);
        {
            BlockLock lock(&temporary);
            if (!lock) return 0;
            CopyComposite(guard.context, lock.pixels(), temporary.stride);
        }
        if (!Convert32To24(target, &temporary)) return 0;
    }
    return 1;
}

std::unique_ptr<CImgBlock> CFilePSD::ReadPreview(int boxWidth, int boxHeight, int bitsPerPixelWanted,
                                                 CDDrawDisplay* display) {
    ContextGuard guard;
    if (PsdOpen(fileName.c_str(), &guard.context, PSD_READ_THUMBNAIL) != 0) return nullptr;
    const PsdThumbnail& thumbnail = guard.context->thumbnail;
    if (!guard.context->hasThumbnail || thumbnail.jpeg.empty()) return nullptr;
    // The stated compressed size may not exceed the bytes the resource actually holds.
    const int length = static_cast<int>(
        std::min<size_t>(thumbnail.jpeg.size(), static_cast<size_t>(std::max(0, thumbnail.compressedSize))));
    // A stated size of 5000 with 4000 bytes held gives 4000; a negative one becomes 0 and is
    // refused here.
    if (length <= 0) return nullptr;
    // The stream reads the context's own buffer. The guard is declared first and so is destroyed
    // last, after the reader and the stream.
    CMemStream stream(const_cast<uint8_t*>(thumbnail.jpeg.data()), length);
    CFileJPEG jpeg;
    if (!jpeg.Open(nullptr, kMediaFileRead, &stream)) return nullptr;
    // One side below 1 drops the whole box in favour of the thumbnail's own size.
    if (boxWidth <= 0 || boxHeight <= 0) {
        boxWidth = jpeg.width;
        boxHeight = jpeg.height;
    }
    return ReadMediaFileToBlock(&jpeg, boxWidth, boxHeight, bitsPerPixelWanted, true, display);
}
